// The map areas' frame step with its countdown formatting and damage
// drawing, and the moves of target points onto an area.
#pragma once

#include "layout/layout.h"

namespace kolv {

template <class L>
void area_frame_step(CpuState& c);
template <class L>
void format_area_countdown(CpuState& c);
template <class L>
void draw_area_damage(CpuState& c);
template <class L>
void area_damage_tile_count(CpuState& c);
template <class L>
void snap_to_area_axis(CpuState& c);
template <class L>
void snap_order_target_to_area(CpuState& c);

}  // namespace kolv
