// The computer player's task forces: strength balancing, the release of a
// member, the launch of an assembled force, and the unit tasks' upkeep steps.
#pragma once

#include "layout/layout.h"

namespace kolv {

template <class L> void balance_task_forces(CpuState& c);
template <class L> void task_force_short_test(CpuState& c);
template <class L> void trim_task_force_surplus(CpuState& c);
template <class L> void sum_task_force_strength(CpuState& c);
template <class L> void set_task_force_waiting(CpuState& c);
template <class L> void disband_task_force(CpuState& c);
template <class L> void release_task_unit(CpuState& c);
template <class L> void unit_should_hold_position(CpuState& c);
template <class L> void launch_task_force(CpuState& c);
template <class L> void run_unit_task_routines(CpuState& c);
template <class L> void check_item_guard_tasks(CpuState& c);
template <class L> void release_stuck_task_units(CpuState& c);
template <class L> void send_idle_units_to_map_items(CpuState& c);

}  // namespace kolv
