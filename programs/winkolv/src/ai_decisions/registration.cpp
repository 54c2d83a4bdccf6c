// The translated routines of the computer player's per-tick decisions, by
// release.
#include "ai_decisions/ai_rate.h"
#include "ai_decisions/group_budget.h"
#include "ai_decisions/group_scans.h"
#include "ai_decisions/region_marks.h"
#include "function_tables.h"
#include "text/entry_traps.h"

namespace kolv {


// Group scans, the rate, the committed-group budget with the rally
// territory, and the region steps of the tick: near units onto their
// region's target tile, the marks around side 1's structures.
template <class L>
static constexpr recomp::FunctionEntry ai_tick_step_functions[] = {
    {L::scan_ai_unit_records.address, &scan_ai_unit_records<L>},
    {L::find_ai_group_by_state.address, &find_ai_group_by_state<L>},
    {L::ai_repeat_step.address, &ai_repeat_step<L>},
    {L::side_one_region_percent.address, &side_one_region_percent<L>},
    {L::set_ai_rate.address, &set_ai_rate<L>},
    {L::balance_committed_groups.address, &balance_committed_groups<L>},
    {L::send_ai_group_to_rally_region.address, &send_ai_group_to_rally_region<L>},
    {L::move_near_units_onto_region_targets.address, &move_near_units_onto_region_targets<L>},
    {L::mark_regions_near_structures.address, &mark_regions_near_structures<L>},
    {L::mark_regions_in_radius.address, &mark_regions_in_radius<L>},
    {L::clear_region_marks.address, &clear_region_marks<L>},
};

static constexpr recomp::FunctionEntry ai_tick_step_dos_only[] = {
    // The divisor test inside the share routine: nothing enters there.
    {Dos::side_one_region_percent_inside_divisor_test.address,
     &entry_inside_code<Dos::side_one_region_percent_inside_divisor_test>},
};

const SubsystemFunctions ai_decisions_tick_steps_table{
    "ai_decisions (group scans, rate, budget, region steps)",
    {ai_tick_step_functions<Dos>, ai_tick_step_dos_only},
    {ai_tick_step_functions<Win>},
};

}  // namespace kolv
