// The computer player's region steps of its step sequence and the services
// they share: the attack on a territory's marked target, the claims of
// uncontested territories, the home territories of the groups at level
// start, the redeploy of units out of foreign territories, the territories'
// countdowns, the sweep of the units' task flags and the spare-group test.
#pragma once

#include "layout/layout.h"

namespace kolv {

template <class L> void attack_region_marked_target(CpuState& c);
template <class L> void claim_uncontested_regions(CpuState& c);
template <class L> void send_group_to_claim_region(CpuState& c);
template <class L> void set_group_home_regions(CpuState& c);
template <class L> void redeploy_units_from_foreign_regions(CpuState& c);
template <class L> void find_nearest_side_region(CpuState& c);
template <class L> void count_down_region_timers(CpuState& c);
template <class L> void sweep_ai_unit_flags(CpuState& c);
template <class L> void clear_idle_unit_flag(CpuState& c);
template <class L> void group_can_leave_region(CpuState& c);
template <class L> void pick_spare_group(CpuState& c);

}  // namespace kolv
