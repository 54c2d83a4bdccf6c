// Halting in place, dropping waypoints near a second object, and the group
// member step with the direction restore.
#pragma once

#include "layout/layout.h"

namespace kolv {

template <class L> void halt_object_in_place(CpuState& c);
template <class L> void halt_object_if_group_moving(CpuState& c);
template <class L> void drop_waypoints_near_object(CpuState& c);
template <class L> void step_group_member(CpuState& c);
template <class L> void load_grade_from_queued_record(CpuState& c);
template <class L> void count_down_direction_restore(CpuState& c);

}  // namespace kolv
