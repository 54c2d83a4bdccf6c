// The computer player's tick and the steps of its long pass that lie in this
// module: re-sending committed groups, the attack on the first intruder in a
// territory of side 1, and the check of the groups on structure tasks.
#pragma once

#include "ai_decisions/region_errands.h"
#include "layout/layout.h"

namespace kolv {


template <class L> void run_computer_player_tick(CpuState& c);
template <class L> void reroute_committed_groups(CpuState& c);
template <class L> void check_structure_task_groups(CpuState& c);
template <class L> void attack_first_intruder(CpuState& c);
void attack_first_intruder_group_check(CpuState& c);

}  // namespace kolv
