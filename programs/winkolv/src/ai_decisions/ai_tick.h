// The computer player's tick and the steps of its long pass that lie in this
// module: re-sending committed groups, the attack on the first intruder in a
// territory of side 1, and the check of the groups on structure tasks.
#pragma once

#include "ai_decisions/region_errands.h"
#include "layout/layout.h"

namespace kolv {

// The group and territory records' layouts are in ai_records.h, job_groups.h
// and region_errands.h; the territory fields only the tick reads:
namespace Region {
inline constexpr u32 threat = 9;        // compared with 32 by the intruder attack
inline constexpr u32 side_0_strength = 10;  // u16
inline constexpr u32 hold_timer = 22;   // u16
}  // namespace Region

template <class L> void run_computer_player_tick(CpuState& c);
template <class L> void reroute_committed_groups(CpuState& c);
template <class L> void check_structure_task_groups(CpuState& c);
template <class L> void attack_first_intruder(CpuState& c);
void attack_first_intruder_group_check(CpuState& c);

}  // namespace kolv
