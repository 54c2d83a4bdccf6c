// Where a blocked object is heading, and the goal line towards it.
#pragma once

#include "layout/layout.h"

namespace kolv {

template <class L>
void find_object_goal_point(CpuState& c);
template <class L>
void set_up_goal_line(CpuState& c);
template <class L>
void mark_goal_line(CpuState& c);

}  // namespace kolv
