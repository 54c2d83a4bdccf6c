// Zone route planning over the level's route-zone graph.
#pragma once

#include "layout/layout.h"

namespace kolv {

template <class L>
void find_route_zone_at_point(CpuState &c);
template <class L>
void plan_route_step(CpuState &c);
template <class L>
void release_planned_nodes(CpuState &c);  // Windows only

}  // namespace kolv
