// The DOS front end's hot-spot rectangles: the 320 x 200 set copied into the
// lists, and the sound dialog's list made relative to the panel origin; the
// Windows release's copy of its 320 x 200 lists.
#pragma once

#include "layout/layout.h"

namespace kolv {

// The rectangles of each source table, in copy order.
inline constexpr u32 hotspot_rectangle_count = 58;

void set_low_resolution_hotspot_rectangles(CpuState& c);
void low_resolution_rectangles_store_y2_18(CpuState& c);
void low_resolution_rectangles_store_x2_49(CpuState& c);
void copy_low_resolution_hotspot_lists(CpuState& c);
void make_sound_dialog_hotspots_relative(CpuState& c);
void sound_dialog_relative_inside_y1_7(CpuState& c);

}  // namespace kolv
