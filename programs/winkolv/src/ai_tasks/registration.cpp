// The translated routines of the computer player's unit tasks and event log,
// by release.
#include "ai_tasks/region_census.h"
#include "function_tables.h"

namespace kolv {

// The census of the sides' strengths and the worth of the territories.
template <class L>
static constexpr recomp::FunctionEntry census_functions[] = {
    {L::clear_region_strengths.address, &clear_region_strengths<L>},
    {L::scan_side_units_by_kind.address, &scan_side_units_by_kind<L>},
    {L::run_ai_region_steps.address, &run_ai_region_steps<L>},
    {L::start_region_worth.address, &start_region_worth<L>},
    {L::add_region_bonus_worth.address, &add_region_bonus_worth<L>},
    {L::add_map_item_worth.address, &add_map_item_worth<L>},
    {L::add_structure_worth.address, &add_structure_worth<L>},
    {L::compute_map_item_strength.address, &compute_map_item_strength<L>},
};

// The reinforcement of undermanned territories, the recruiting searches and
// the recheck of start-zone units.
template <class L>
static constexpr recomp::FunctionEntry reinforcement_functions[] = {
    {L::find_undermanned_region.address, &find_undermanned_region<L>},
    {L::send_region_reinforcement.address, &send_region_reinforcement<L>},
    {L::find_least_valuable_region_task.address, &find_least_valuable_region_task<L>},
    {L::recheck_start_zone_region_units.address, &recheck_start_zone_region_units<L>},
    {L::unit_bound_for_start_zone.address, &unit_bound_for_start_zone<L>},
};

static constexpr recomp::FunctionEntry reinforcement_functions_dos[] = {
    {Dos::find_nearest_mode_2_unit.address, &find_nearest_mode_2_unit},
};

const SubsystemFunctions ai_tasks_census_table{
    "ai_tasks (strength census, territory worth, reinforcement, recruiting searches)",
    {census_functions<Dos>, reinforcement_functions<Dos>, reinforcement_functions_dos},
    {census_functions<Win>, reinforcement_functions<Win>},
};

}  // namespace kolv
