// The steps of a plan and the giving up of a plan.
#pragma once

#include "layout/layout.h"

namespace kolv {

template <class L>
void start_route_plan(CpuState& c);
template <class L>
void route_plan_clear_2(CpuState& c);
template <class L>
void route_plan_clear_3(CpuState& c);
template <class L>
void route_plan_mark_goal(CpuState& c);
template <class L>
void finish_small_walks(CpuState& c);
template <class L>
void finish_large_walks(CpuState& c);
template <class L>
void set_route_start_cell(CpuState& c);
template <class L>
void abandon_route_plan(CpuState& c);

}  // namespace kolv
