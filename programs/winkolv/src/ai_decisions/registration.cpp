// The translated routines of the computer player's per-tick decisions, by
// release.
#include "ai_decisions/region_holding.h"
#include "function_tables.h"
#include "text/entry_traps.h"

namespace kolv {

// Holding side 1's territories, routing units onto territory targets, the
// bordering territories and the job list.
template <class L>
static constexpr recomp::FunctionEntry holding_functions[] = {
    {L::percent_share.address, &percent_share<L>},
    {L::sum_region_holder_strength.address, &sum_region_holder_strength<L>},
    {L::order_group_to_hold_region.address, &order_group_to_hold_region<L>},
    {L::dispatch_region_holders.address, &dispatch_region_holders<L>},
    {L::review_held_regions.address, &review_held_regions<L>},
    {L::unit_order_blocked.address, &unit_order_blocked<L>},
    {L::route_unit_to_region_target.address, &route_unit_to_region_target<L>},
    {L::submit_region_target_order.address, &submit_region_target_order<L>},
    {L::ai_release_unit.address, &ai_release_unit<L>},
    {L::match_unit_regions.address, &match_unit_regions<L>},
    {L::add_ai_job_entry.address, &add_ai_job_entry<L>},
    {L::find_ai_job_entry.address, &find_ai_job_entry<L>},
    {L::ai_entry_value.address, &ai_entry_value<L>},
    {L::region_weight_zero_test.address, &region_weight_zero_test<L>},
    {L::scan_ai_jobs.address, &scan_ai_jobs<L>},
    {L::compute_ai_job_distances.address, &compute_ai_job_distances<L>},
};

static constexpr recomp::FunctionEntry holding_functions_dos[] = {
    {Dos::percent_share_tail.address, &percent_share_tail},
    {Dos::dispatch_region_holders_from_budget.address, &dispatch_region_holders_from_budget},
};

static constexpr recomp::FunctionEntry holding_functions_windows[] = {
    {Win::submit_region_target_order_from_third_word.address, &submit_region_target_order_from_third_word},
    {Win::submit_region_target_order_from_x.address, &submit_region_target_order_from_x},
    // Inside the target order's instructions and inside the border test:
    // nothing enters there.
    {Win::submit_region_target_order_inside_244.address, &entry_inside_code<Win::submit_region_target_order_inside_244>},
    {Win::submit_region_target_order_inside_249.address, &entry_inside_code<Win::submit_region_target_order_inside_249>},
    {Win::match_unit_regions_inside_4e.address, &entry_inside_code<Win::match_unit_regions_inside_4e>},
    {Win::match_unit_regions_inside_4f.address, &entry_inside_code<Win::match_unit_regions_inside_4f>},
    {Win::match_unit_regions_inside_50.address, &entry_inside_code<Win::match_unit_regions_inside_50>},
    {Win::match_unit_regions_inside_51.address, &entry_inside_code<Win::match_unit_regions_inside_51>},
    {Win::match_unit_regions_inside_52.address, &entry_inside_code<Win::match_unit_regions_inside_52>},
    {Win::match_unit_regions_inside_53.address, &entry_inside_code<Win::match_unit_regions_inside_53>},
    {Win::match_unit_regions_inside_54.address, &entry_inside_code<Win::match_unit_regions_inside_54>},
    {Win::match_unit_regions_inside_55.address, &entry_inside_code<Win::match_unit_regions_inside_55>},
    {Win::match_unit_regions_inside_56.address, &entry_inside_code<Win::match_unit_regions_inside_56>},
    {Win::match_unit_regions_inside_58.address, &entry_inside_code<Win::match_unit_regions_inside_58>},
};

const SubsystemFunctions ai_decisions_holding_table{
    "ai_decisions (territory holding, target routes, bordering territories, job list)",
    {holding_functions<Dos>, holding_functions_dos},
    {holding_functions<Win>, holding_functions_windows},
};

}  // namespace kolv
