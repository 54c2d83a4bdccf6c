// The detour planner's scheduler and its buffer fills.
#pragma once

#include "layout/layout.h"

namespace kolv {

template <class L>
void run_route_planner_step(CpuState& c);
template <class L>
void fill_marker_rows(CpuState& c);
template <class L>
void clear_route_candidates(CpuState& c);

}  // namespace kolv
