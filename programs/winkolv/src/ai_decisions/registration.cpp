// The translated routines of the computer player's per-tick decisions, by
// release.
#include "ai_decisions/upkeep.h"
#include "core_services/empty_routine.h"
#include "ai_decisions/job_groups.h"
#include "ai_decisions/group_passes.h"
#include "ai_decisions/region_holding.h"
#include "ai_decisions/ai_rate.h"
#include "ai_decisions/ai_tick.h"
#include "ai_decisions/group_budget.h"
#include "ai_decisions/group_scans.h"
#include "ai_decisions/region_marks.h"
#include "ai_decisions/region_errands.h"
#include "function_tables.h"
#include "text/entry_traps.h"

namespace kolv {

// Route upkeep and staffing of ranked regions, item errands, the searches
// over territories and tiles, the level-start reset, and the small services
// other code calls (side comparison, start-area test, reminder notice).
template <class L>
static constexpr recomp::FunctionEntry upkeep_functions[] = {
    {L::staff_scored_regions.address, &staff_scored_regions<L>},
    {L::end_ai_moves_in_side_one_regions.address, &end_ai_moves_in_side_one_regions<L>},
    {L::reroute_unit_to_group_point.address, &reroute_unit_to_group_point<L>},
    {L::send_unit_to_nearest_item.address, &send_unit_to_nearest_item<L>},
    {L::compare_object_sides.address, &compare_object_sides<L>},
    {L::empty_ai_hook.address, &empty_routine<L::empty_ai_hook>},
    {L::clear_map_item_marks_in_region.address, &clear_map_item_marks_in_region<L>},
    {L::find_terrain_tile_in_region.address, &find_terrain_tile_in_region<L>},
    {L::reset_kind_table_and_scan.address, &reset_kind_table_and_scan<L>},
    {L::post_reminder_notice.address, &post_reminder_notice<L>},
    {L::point_in_live_start_area.address, &point_in_live_start_area<L>},
};

static constexpr recomp::FunctionEntry upkeep_functions_dos[] = {
    {Dos::find_nearest_neighbour_region.address, &find_nearest_neighbour_region},
    // The terrain search's second entry, inside its row step.
    {Dos::find_terrain_tile_row_step.address, &find_terrain_tile_row_step},
};

static constexpr recomp::FunctionEntry upkeep_functions_windows[] = {
    {Win::end_ai_moves_reroute_entry.address, &end_ai_moves_reroute_entry},
    {Win::reset_kind_table_copy_entry.address, &reset_kind_table_copy_entry},
    {Win::empty_call_target.address, &empty_routine<Win::empty_call_target>},
    // The jump after the item errand's descriptor comparison: nothing enters there.
    {Win::send_unit_to_nearest_item_inside_jump.address, &entry_inside_code<Win::send_unit_to_nearest_item_inside_jump>},
};

const SubsystemFunctions ai_decisions_upkeep_table{
    "ai_decisions (route upkeep, item errands, searches, side services)",
    {upkeep_functions<Dos>, upkeep_functions_dos},
    {upkeep_functions<Win>, upkeep_functions_windows},
};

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

// A group's order pass and its routing onto its territory's target, and
// the staffing of a territory from the job list. In the DOS release the
// order pass is the second entry of the region pass's code, and the recruit
// the second entry of the staffing code.
template <class L>
static constexpr recomp::FunctionEntry group_pass_functions[] = {
    {L::computer_player_order_pass.address, &computer_player_order_pass<L>},
    {L::try_route_unit_to_region_target.address, &try_route_unit_to_region_target<L>},
    {L::unit_far_from_region_target.address, &unit_far_from_region_target<L>},
    {L::group_has_ai_mover.address, &group_has_ai_mover<L>},
    {L::computer_player_order_helper.address, &computer_player_order_helper<L>},
    {L::staff_region_job.address, &staff_region_job<L>},
};
static constexpr recomp::FunctionEntry group_pass_functions_dos[] = {
    // Reached only through its code address in the game's data.
    {Dos::recruit_unit_for_region.address, &recruit_unit_for_region},
    {Dos::nudge_job_unit.address, &nudge_job_unit},
    // Inside the order pass's instructions: nothing enters there.
    {Dos::computer_player_order_pass_inside_80.address,
     &entry_inside_code<Dos::computer_player_order_pass_inside_80>},
    // The nearest-group search's second entry, inside its body: nothing
    // enters there either.
    {Dos::find_nearest_mode_two_group_second_entry.address,
     &entry_inside_code<Dos::find_nearest_mode_two_group_second_entry>},
};
static constexpr recomp::FunctionEntry group_pass_functions_windows[] = {
    {Win::computer_player_order_pass_inside_47.address,
     &entry_inside_code<Win::computer_player_order_pass_inside_47>},
    // Inside the order helper's and the staffing code's instructions: each
    // runs the bytes found there.
    {Win::computer_player_order_helper_inside_49.address, &computer_player_order_helper_inside_49},
    {Win::computer_player_order_helper_inside_4b.address,
     &empty_routine<Win::computer_player_order_helper_inside_4b>},
    {Win::staff_region_job_inside_52.address, &staff_region_job_inside_52},
    {Win::staff_region_job_inside_54.address, &staff_region_job_inside_54},
};

const SubsystemFunctions ai_decisions_job_groups_table{
    "ai_decisions (job groups, group passes, staffing)",
    {job_group_functions<Dos>, job_group_functions_dos, group_pass_functions<Dos>, group_pass_functions_dos},
    {job_group_functions<Win>, job_group_functions_windows, group_pass_functions<Win>,
     group_pass_functions_windows},
};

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


// Errands to map items and structures: the territory search, the item
// errand with the structure handler call, and the structure orders.
template <class L>
static constexpr recomp::FunctionEntry errand_functions[] = {
    {L::find_structure_or_item_in_region.address, &find_structure_or_item_in_region<L>},
    {L::send_unit_to_region_item.address, &send_unit_to_region_item<L>},
    {L::choose_structure_order_0.address, &choose_structure_order_0<L>},
    {L::choose_structure_order_1.address, &choose_structure_order_1<L>},
    {L::choose_structure_order_2.address, &choose_structure_order_2<L>},
    {L::choose_structure_order_3.address, &choose_structure_order_3<L>},
    {L::choose_structure_order_4.address, &choose_structure_order_4<L>},
    {L::refuse_structure_order.address, &refuse_structure_order<L>},
    {L::order_unit_to_structure_approach.address, &order_unit_to_structure_approach<L>},
};

static constexpr recomp::FunctionEntry errand_dos_only[] = {
    // Reached only through code addresses in the game's data.
    {Dos::run_structure_order_handler.address, &run_structure_order_handler},
    {Dos::assign_groups_in_own_regions.address, &assign_groups_in_own_regions},
    // Inside the territory search's jump after its comparison with 525.
    {Dos::structure_or_item_inside_jump.address, &entry_inside_code<Dos::structure_or_item_inside_jump>},
};

// The ranking of candidate territories.
template <class L>
static constexpr recomp::FunctionEntry ranking_functions[] = {
    {L::rank_candidate_regions.address, &rank_candidate_regions<L>},
    {L::clear_candidate_score_low_bits.address, &clear_candidate_score_low_bits<L>},
    {L::sort_candidate_regions.address, &sort_candidate_regions<L>},
    {L::apply_region_distance_falloff.address, &apply_region_distance_falloff<L>},
    {L::collect_candidate_regions.address, &collect_candidate_regions<L>},
    {L::region_has_group_task.address, &region_has_group_task<L>},
};

static constexpr recomp::FunctionEntry ranking_dos_only[] = {
    // Reached only through its code address in the game's data.
    {Dos::pick_random_top_candidate.address, &pick_random_top_candidate},
};

const SubsystemFunctions ai_decisions_errands_table{
    "ai_decisions (item and structure errands, territory ranking)",
    {errand_functions<Dos>, errand_dos_only, ranking_functions<Dos>, ranking_dos_only},
    {errand_functions<Win>, ranking_functions<Win>},
};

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
