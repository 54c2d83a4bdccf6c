// The translated routines of the computer player's per-tick decisions, by
// release.
#include "ai_decisions/job_groups.h"
#include "function_tables.h"
#include "text/entry_traps.h"

namespace kolv {

// Job groups: the candidates for a territory, the dispatch of the chosen
// groups, the gathered-strength check, the region pass of a group, the
// structure orders in contested claims and the DOS release's push of a unit
// into the next territory.
template <class L>
static constexpr recomp::FunctionEntry job_group_functions[] = {
    {L::check_ai_job_units.address, &check_ai_job_units<L>},
    {L::dispatch_ai_jobs.address, &dispatch_ai_jobs<L>},
    {L::call_neighbour_units_to_region.address, &call_neighbour_units_to_region<L>},
    {L::gathered_strength_sufficient.address, &gathered_strength_sufficient<L>},
    {L::computer_player_region_pass.address, &computer_player_region_pass<L>},
    {L::send_units_to_region_structures.address, &send_units_to_region_structures<L>},
    {L::send_unit_to_structure.address, &send_unit_to_structure<L>},
};
static constexpr recomp::FunctionEntry job_group_functions_dos[] = {
    {Dos::advance_unit_to_next_region.address, &advance_unit_to_next_region},
    {Dos::find_nearest_open_region.address, &find_nearest_open_region},
    {Dos::get_region_worth.address, &get_region_worth},
};
static constexpr recomp::FunctionEntry job_group_functions_windows[] = {
    {Win::send_unit_to_structure_any_size.address, &send_unit_to_structure_any_size},
    // Entries inside instructions: nothing enters there.
    {Win::gathered_strength_sufficient_inside_44.address,
     &entry_inside_code<Win::gathered_strength_sufficient_inside_44>},
    {Win::gathered_strength_sufficient_inside_48.address,
     &entry_inside_code<Win::gathered_strength_sufficient_inside_48>},
    {Win::computer_player_region_pass_inside_55.address,
     &entry_inside_code<Win::computer_player_region_pass_inside_55>},
};

const SubsystemFunctions ai_decisions_job_groups_table{
    "ai_decisions (job groups)",
    {job_group_functions<Dos>, job_group_functions_dos},
    {job_group_functions<Win>, job_group_functions_windows},
};

}  // namespace kolv
