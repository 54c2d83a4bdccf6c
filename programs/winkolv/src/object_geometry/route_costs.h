// The terrain cost of a route: a polyline of map points walked tile by tile.
#pragma once

#include "layout/layout.h"

namespace kolv {

template <class L>
void sum_route_polyline_cost(CpuState& c);
template <class L>
void walk_segment_terrain_cost(CpuState& c);
template <class L>
void set_up_cost_line(CpuState& c);
template <class L>
void step_cost_line_x_major(CpuState& c);
template <class L>
void step_cost_line_y_major(CpuState& c);
template <class L>
void step_cost_line_z_major(CpuState& c);

}  // namespace kolv
