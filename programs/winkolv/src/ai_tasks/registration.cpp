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

const SubsystemFunctions ai_tasks_census_table{
    "ai_tasks (strength census, territory worth)",
    {census_functions<Dos>},
    {census_functions<Win>},
};

}  // namespace kolv
