// The translated routines of object orders and target checks, by release.
#include "core_services/empty_routine.h"
#include "function_tables.h"
#include "object_orders/engage_handlers.h"
#include "object_orders/pointer_orders.h"
#include "object_orders/order_steps.h"
#include "object_orders/target_checks.h"
#include "object_orders/target_references.h"

namespace kolv {
namespace {

// One list serves both releases: the template is instantiated with `Dos` and `Win`, and each
// instance takes the guest addresses of its own layout. A routine may therefore stand here only if
// both layouts name it and its template is instantiated for both; otherwise the build fails. Three
// names, among them the `order_finish_hook` that `end_selection` calls, share `empty_routine`,
// each instantiated with its own name. The walk and span steps are one template per family, with
// the step number 0 to 7 as its second argument.
template <class L>
constexpr recomp::FunctionEntry both_releases[] = {
    {L::resolve_target_reference_position.address, &resolve_target_reference_position<L>},
    {L::make_target_reference_value.address, &make_target_reference_value<L>},
    {L::order_finish_hook.address, &empty_routine<L::order_finish_hook>},
    {L::record_order_marker.address, &record_order_marker<L>},
    {L::give_attack_order.address, &give_attack_order<L>},
    {L::compare_group_strengths.address, &compare_group_strengths<L>},
    {L::give_target_order.address, &give_target_order<L>},
    {L::give_move_order.address, &give_move_order<L>},
    {L::give_move_order_to_point.address, &give_move_order_to_point<L>},
    {L::draw_pointer_for_current_object.address, &draw_pointer_for_current_object<L>},
    {L::draw_pointer_image.address, &draw_pointer_image<L>},
    {L::return_only_handler.address, &empty_routine<L::return_only_handler>},
    {L::call_return_only_routine.address, &call_return_only_routine<L>},
    {L::return_only_routine.address, &empty_routine<L::return_only_routine>},
    {L::test_object_direction.address, &test_object_direction<L>},
    {L::is_enemy_target.address, &is_enemy_target<L>},
    {L::move_object_towards_point.address, &move_object_towards_point<L>},
    {L::validate_target_and_retarget.address, &validate_target_and_retarget<L>},
    {L::check_goal_in_range_and_sight.address, &check_goal_in_range_and_sight<L>},
    {L::drop_target_out_of_reach.address, &drop_target_out_of_reach<L>},
    {L::halt_object_in_state_8.address, &halt_object_in_state_8<L>},
    {L::face_saved_point_in_state_49.address, &face_saved_point_in_state_49<L>},
    {L::find_group_member_by_state.address, &find_group_member_by_state<L>},
    {L::find_first_group_member.address, &find_first_group_member<L>},
    {L::hand_group_order_to_members.address, &hand_group_order_to_members<L>},
    {L::run_object_order.address, &run_object_order<L>},
    {L::turn_to_target_object.address, &turn_to_target_object<L>},
    {L::check_target_in_range.address, &check_target_in_range<L>},
    {L::set_group_timer_75.address, &set_group_timer_75<L>},
    {L::compute_direction_to_object.address, &compute_direction_to_object<L>},
    {L::engage_enemy_object.address, &engage_enemy_object<L>},
    {L::engage_cycle_alternating.address, &engage_cycle_alternating<L>},
    {L::engage_cycle_fourth_frame.address, &engage_cycle_fourth_frame<L>},
    {L::approach_after_sight_checks.address, &approach_after_sight_checks<L>},
    {L::engage_cycle_second_frame.address, &engage_cycle_second_frame<L>},
    {L::engage_cycle_timed.address, &engage_cycle_timed<L>},
    {L::approach_object.address, &approach_object<L>},
    {L::pick_random_group_member.address, &pick_random_group_member<L>},
    {L::lead_moving_target.address, &lead_moving_target<L>},
    {L::lead_walk_step_0.address, &lead_walk_step<L, 0>},
    {L::lead_walk_step_1.address, &lead_walk_step<L, 1>},
    {L::lead_walk_step_2.address, &lead_walk_step<L, 2>},
    {L::lead_walk_step_3.address, &lead_walk_step<L, 3>},
    {L::lead_walk_step_4.address, &lead_walk_step<L, 4>},
    {L::lead_walk_step_5.address, &lead_walk_step<L, 5>},
    {L::lead_walk_step_6.address, &lead_walk_step<L, 6>},
    {L::lead_walk_step_7.address, &lead_walk_step<L, 7>},
    {L::lead_span_step_0.address, &lead_span_step<L, 0>},
    {L::lead_span_step_1.address, &lead_span_step<L, 1>},
    {L::lead_span_step_2.address, &lead_span_step<L, 2>},
    {L::lead_span_step_3.address, &lead_span_step<L, 3>},
    {L::lead_span_step_4.address, &lead_span_step<L, 4>},
    {L::lead_span_step_5.address, &lead_span_step<L, 5>},
    {L::lead_span_step_6.address, &lead_span_step<L, 6>},
    {L::lead_span_step_7.address, &lead_span_step<L, 7>},
};

// These routines are plain functions written against the `Dos` layout, so they cannot go into the
// template list above. `is_group_targeting_group` reaches `resolve_group_target` through a guest
// call, which is why that helper has an entry of its own here as well.
constexpr recomp::FunctionEntry dos_only[] = {
    {Dos::give_point_order.address, &give_point_order},
    {Dos::last_ordered_object_record.address, &last_ordered_object_record},
    {Dos::pointer_distance_lookup.address, &pointer_distance_lookup},
    {Dos::discard_argument_handler.address, &discard_argument_handler},
    {Dos::run_level_routine_with_table.address, &run_level_routine_with_table},
    {Dos::resolve_group_target.address, &resolve_group_target},
    {Dos::is_group_targeting_group.address, &is_group_targeting_group},
};

// `submit_from_pointer` calls this routine in the Windows release only; its DOS form calls
// `submit_order` instead, so there is no counterpart in the DOS list.
constexpr recomp::FunctionEntry windows_only[] = {
    {Win::submit_pointer_order.address, &submit_pointer_order},
};

}  // namespace

// After the name come the DOS lists and then the Windows lists, each made of the shared table
// followed by the release's own. Keep that order when adding to it: an entry in the wrong list
// would pair a routine with an address from the other release's layout.
const SubsystemFunctions object_orders_table{
    "object_orders",
    {both_releases<Dos>, dos_only},
    {both_releases<Win>, windows_only},
};

}  // namespace kolv
