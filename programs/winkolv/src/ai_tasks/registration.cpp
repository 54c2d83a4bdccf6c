// The translated routines of the computer player's unit tasks and event log,
// by release.
#include "ai_tasks/deferred_orders.h"
#include "ai_tasks/event_log.h"
#include "ai_tasks/region_census.h"
#include "ai_tasks/region_sums.h"
#include "ai_tasks/task_forces.h"
#include "ai_tasks/type_rating.h"
#include "ai_tasks/unit_strength.h"
#include "ai_tasks/unit_task_pipeline.h"
#include "function_tables.h"

namespace kolv {

// The translated routines of the computer player's unit tasks and the event
// log, by release.

// The translated routines of the computer player's unit tasks and the event
// log, by release.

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

// Task forces: balancing, release, launch and the unit tasks' upkeep steps.
template <class L>
static constexpr recomp::FunctionEntry task_force_functions[] = {
    {L::balance_task_forces.address, &balance_task_forces<L>},
    {L::task_force_short_test.address, &task_force_short_test<L>},
    {L::trim_task_force_surplus.address, &trim_task_force_surplus<L>},
    {L::sum_task_force_strength.address, &sum_task_force_strength<L>},
    {L::set_task_force_waiting.address, &set_task_force_waiting<L>},
    {L::disband_task_force.address, &disband_task_force<L>},
    {L::release_task_unit.address, &release_task_unit<L>},
    {L::unit_should_hold_position.address, &unit_should_hold_position<L>},
    {L::launch_task_force.address, &launch_task_force<L>},
    {L::run_unit_task_routines.address, &run_unit_task_routines<L>},
    {L::check_item_guard_tasks.address, &check_item_guard_tasks<L>},
    {L::release_stuck_task_units.address, &release_stuck_task_units<L>},
    {L::send_idle_units_to_map_items.address, &send_idle_units_to_map_items<L>},
};

const SubsystemFunctions ai_tasks_task_forces_table{
    "ai_tasks (task forces, unit task upkeep)",
    {task_force_functions<Dos>},
    {task_force_functions<Win>},
};

// Deferred computer orders, unit strength and the reaction-rate jitter, the
// unit task pipeline and its frontier advance step.
template <class L>
static constexpr recomp::FunctionEntry unit_task_functions[] = {
    {L::defer_computer_order.address, &defer_computer_order<L>},
    {L::claim_deferred_order_entry.address, &claim_deferred_order_entry<L>},
    {L::count_down_deferred_orders.address, &count_down_deferred_orders<L>},
    {L::issue_deferred_order.address, &issue_deferred_order<L>},
    {L::group_record_of_object.address, &group_record_of_object<L>},
    {L::release_deferred_order.address, &release_deferred_order<L>},
    {L::group_has_deferred_order.address, &group_has_deferred_order<L>},
    {L::clear_deferred_orders.address, &clear_deferred_orders<L>},
    {L::raise_deferred_order_error.address, &raise_deferred_order_error<L>},
    {L::refresh_unit_record.address, &refresh_unit_record<L>},
    {L::compute_unit_strength.address, &compute_unit_strength<L>},
    {L::jitter_by_reaction_rate.address, &jitter_by_reaction_rate<L>},
    {L::jitter_outside_exempt_region.address, &jitter_outside_exempt_region<L>},
    {L::run_unit_task_pipeline.address, &run_unit_task_pipeline<L>},
    {L::advance_idle_units_to_frontier.address, &advance_idle_units_to_frontier<L>},
    {L::order_unit_to_frontier_region.address, &order_unit_to_frontier_region<L>},
};

const SubsystemFunctions ai_tasks_unit_tasks_table{
    "ai_tasks (deferred orders, unit strength, jitter, unit task pipeline)",
    {unit_task_functions<Dos>},
    {unit_task_functions<Win>},
};

// The event log: its recording routines, the playback step and the
// playback director; the territory strength sums; the object type rating.
template <class L>
static constexpr recomp::FunctionEntry event_log_functions[] = {
    {L::log_structure_selection.address, &log_structure_selection<L>},
    {L::log_event_code126.address, &log_event_code126<L>},
    {L::log_event_code125.address, &log_event_code125<L>},
    {L::log_event_code124.address, &log_event_code124<L>},
    {L::replay_due_log_entries.address, &replay_due_log_entries<L>},
    {L::run_playback_director.address, &run_playback_director<L>},
    {L::empty_marked_point_table.address, &empty_marked_point_table<L>},
    {L::cycle_director_collectors.address, &cycle_director_collectors<L>},
    {L::check_playback_end_delay.address, &check_playback_end_delay<L>},
    {L::sum_region_values_percent.address, &sum_region_values_percent<L>},
    {L::weigh_flagged_regions.address, &weigh_flagged_regions<L>},
    {L::collect_flagged_regions.address, &collect_flagged_regions<L>},
    {L::rate_object_type.address, &rate_object_type<L>},
};

static constexpr recomp::FunctionEntry event_log_functions_dos[] = {
    {Dos::run_playback_director_pending_group.address, &run_playback_director_pending_group},
    {Dos::rate_object_type_by_index.address, &rate_object_type_by_index},
};

const SubsystemFunctions ai_tasks_event_log_table{
    "ai_tasks (event log and playback, territory strength sums, object type rating)",
    {event_log_functions<Dos>, event_log_functions_dos},
    {event_log_functions<Win>},
};

}  // namespace kolv
