// The translated routines of the computer player's further decisions and
// shared routines, by release.
#include "ai_shared/region_steps.h"
#include "function_tables.h"

namespace kolv {

// The region steps: the attack on a territory's marked target, the claims of
// uncontested territories, the groups' home territories, the redeploy out of
// foreign territories, the countdowns, the flag sweep and the spare-group
// test.
template <class L>
static constexpr recomp::FunctionEntry region_step_functions[] = {
    {L::attack_region_marked_target.address, &attack_region_marked_target<L>},
    {L::claim_uncontested_regions.address, &claim_uncontested_regions<L>},
    {L::send_group_to_claim_region.address, &send_group_to_claim_region<L>},
    {L::set_group_home_regions.address, &set_group_home_regions<L>},
    {L::redeploy_units_from_foreign_regions.address, &redeploy_units_from_foreign_regions<L>},
    {L::find_nearest_side_region.address, &find_nearest_side_region<L>},
    {L::count_down_region_timers.address, &count_down_region_timers<L>},
    {L::sweep_ai_unit_flags.address, &sweep_ai_unit_flags<L>},
    {L::clear_idle_unit_flag.address, &clear_idle_unit_flag<L>},
    {L::group_can_leave_region.address, &group_can_leave_region<L>},
    {L::pick_spare_group.address, &pick_spare_group<L>},
};

const SubsystemFunctions ai_shared_region_steps_table{
    "ai_shared (region steps, flag sweep, spare groups)",
    {region_step_functions<Dos>},
    {region_step_functions<Win>},
};

}  // namespace kolv
