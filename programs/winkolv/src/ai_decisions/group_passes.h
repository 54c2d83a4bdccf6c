// A group's passes over its claim and its territory: the order pass, the
// decision to route the group's lead unit onto the target of the territory
// it stands in with its two tests, and the staffing of a territory from the
// job list.
#pragma once

#include "layout/layout.h"

namespace kolv {

template <class L> void computer_player_order_pass(CpuState& c);
template <class L> void try_route_unit_to_region_target(CpuState& c);
template <class L> void unit_far_from_region_target(CpuState& c);
template <class L> void group_has_ai_mover(CpuState& c);

template <class L> void computer_player_order_helper(CpuState& c);
template <class L> void staff_region_job(CpuState& c);
void recruit_unit_for_region(CpuState& c);
void nudge_job_unit(CpuState& c);
void computer_player_order_helper_inside_49(CpuState& c);
void staff_region_job_inside_52(CpuState& c);
void staff_region_job_inside_54(CpuState& c);

}  // namespace kolv
