// The translated routines of the computer player's unit tasks and the event
// log, by release.
#include "ai_tasks/deferred_orders.h"
#include "ai_tasks/unit_strength.h"
#include "ai_tasks/unit_task_pipeline.h"
#include "function_tables.h"

namespace kolv {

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

}  // namespace kolv
