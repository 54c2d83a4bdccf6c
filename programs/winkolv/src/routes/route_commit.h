// The choice and the commit of a route at the end of a plan.
#pragma once

#include "layout/layout.h"

namespace kolv {

template <class L>
void choose_and_commit_route(CpuState& c);
template <class L>
void append_open_goal_cell(CpuState& c);
template <class L>
void copy_refined_route_to_nodes(CpuState& c);
template <class L>
void check_goal_footprint_blocked(CpuState& c);

}  // namespace kolv
