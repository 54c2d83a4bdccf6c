// The computer player's unit task pipeline and its frontier advance step.
#pragma once

#include "layout/layout.h"

namespace kolv {

template <class L> void run_unit_task_pipeline(CpuState& c);
template <class L> void advance_idle_units_to_frontier(CpuState& c);
template <class L> void order_unit_to_frontier_region(CpuState& c);

}  // namespace kolv
