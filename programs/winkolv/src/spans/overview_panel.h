// The map overview drawn into the side panel each frame: the blanked box
// (Windows, without a structure that allows it), the border, one of four
// image routines by the display options, the object marks, the route, the
// view rectangle and the pointer label; and the small drawing routines it
// uses.
#pragma once

#include "layout/layout.h"

namespace kolv {

template <class L> void draw_overview_panel(CpuState& c);
template <class L> void draw_overview_object_marks(CpuState& c);
template <class L> void draw_overview_route(CpuState& c);
template <class L> void draw_overview_line(CpuState& c);
template <class L> void plot_overview_pixel(CpuState& c);
template <class L> void read_overview_pixel(CpuState& c);

// Object marks keep a panel pixel of this colour.
inline constexpr u8 object_mark_protected_colour = 63;
// A route list entry: a point of two u32.
inline constexpr u32 route_point_size = 8;
inline constexpr u32 object_mark_size = 6;

// Entry `index` of a scale table, the index clamped to its 0..2048.
u32 overview_table_entry(CpuState& c, u32 table, i32 index);

}  // namespace kolv
