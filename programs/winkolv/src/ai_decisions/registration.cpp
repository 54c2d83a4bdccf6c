// The translated routines of the computer player's per-tick decisions, by
// release.
#include "ai_decisions/ai_tick.h"
#include "function_tables.h"

namespace kolv {

// The tick sequence and its own steps: re-sending committed groups, the
// attack on the first intruder and the structure task check.
template <class L>
static constexpr recomp::FunctionEntry tick_sequence_functions[] = {
    {L::run_computer_player_tick.address, &run_computer_player_tick<L>},
    {L::reroute_committed_groups.address, &reroute_committed_groups<L>},
    {L::check_structure_task_groups.address, &check_structure_task_groups<L>},
    {L::attack_first_intruder.address, &attack_first_intruder<L>},
};

static constexpr recomp::FunctionEntry tick_sequence_windows_only[] = {
    {Win::attack_first_intruder_group_check.address, &attack_first_intruder_group_check},
};

const SubsystemFunctions ai_decisions_tick_table{
    "ai_decisions (tick sequence)",
    {tick_sequence_functions<Dos>},
    {tick_sequence_functions<Win>, tick_sequence_windows_only},
};

}  // namespace kolv
