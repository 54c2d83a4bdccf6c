// Line of sight over the terrain heights, and the straight-line test of the
// route finding.
#pragma once

#include "layout/layout.h"

namespace kolv {

template <class L>
void check_sight_between_points(CpuState& c);
template <class L>
void check_sight_to_map_item(CpuState& c);
template <class L>
void check_sight_to_mover(CpuState& c);
template <class L>
void check_sight_between_records(CpuState& c);
template <class L>
void check_sight_between_objects(CpuState& c);
template <class L>
void set_up_sight_line(CpuState& c);
template <class L>
void step_sight_line_x_major(CpuState& c);
template <class L>
void step_sight_line_y_major(CpuState& c);
template <class L>
void step_sight_line_z_major(CpuState& c);
template <class L>
void get_object_point_with_terrain(CpuState& c);
template <class L>
void mark_sight_line_cell(CpuState& c);
template <class L>
void is_straight_line_walkable(CpuState& c);

}  // namespace kolv
