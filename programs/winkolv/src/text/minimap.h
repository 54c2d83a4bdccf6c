// The minimap: its image, the DOS release's copy of it to the planar page,
// and the DOS release's overlay.
#pragma once

#include "layout/layout.h"

namespace kolv {

template <class L> void build_minimap_image(CpuState& c);
void draw_minimap_image(CpuState& c);  // DOS only; the Windows routine only returns

// The overlay (DOS only).
void draw_minimap_overlay(CpuState& c);
void draw_side_marks(CpuState& c);
void draw_minimap_side_mark(CpuState& c);
void draw_object_orders_on_minimap(CpuState& c);
void mark_object_target_on_minimap(CpuState& c);
void draw_queued_point_circle(CpuState& c);
void get_current_queued_point(CpuState& c);
void draw_minimap_cross(CpuState& c);

}  // namespace kolv
