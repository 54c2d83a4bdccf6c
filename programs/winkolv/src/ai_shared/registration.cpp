// The translated routines of the computer player's further decisions and
// shared routines, by release.
#include "ai_shared/unit_jobs.h"
#include "function_tables.h"

namespace kolv {

// The work units' jobs at type-0 structures, inactive structures, map areas
// and map point 0, and the reinforcement of threatened territories.
template <class L>
static constexpr recomp::FunctionEntry unit_job_functions[] = {
    {L::list_below_half_units.address, &list_below_half_units<L>},
    {L::list_type0_structures.address, &list_type0_structures<L>},
    {L::send_units_to_type0_structures.address, &send_units_to_type0_structures<L>},
    {L::order_unit_to_structure_point.address, &order_unit_to_structure_point<L>},
    {L::send_kind36_38_units_to_map_point.address, &send_kind36_38_units_to_map_point<L>},
    {L::list_free_kind36_units.address, &list_free_kind36_units<L>},
    {L::send_units_to_inactive_structures.address, &send_units_to_inactive_structures<L>},
    {L::order_unit_to_structure.address, &order_unit_to_structure<L>},
    {L::send_units_to_map_areas.address, &send_units_to_map_areas<L>},
    {L::order_unit_to_map_area.address, &order_unit_to_map_area<L>},
    {L::send_spare_group.address, &send_spare_group<L>},
    {L::withdraw_region_groups.address, &withdraw_region_groups<L>},
    {L::reinforce_intruded_regions.address, &reinforce_intruded_regions<L>},
    {L::reinforce_region.address, &reinforce_region<L>},
    {L::reinforce_from_any_region.address, &reinforce_from_any_region<L>},
};

const SubsystemFunctions ai_shared_unit_jobs_table{
    "ai_shared (work unit jobs, reinforcement)",
    {unit_job_functions<Dos>},
    {unit_job_functions<Win>},
};

}  // namespace kolv
