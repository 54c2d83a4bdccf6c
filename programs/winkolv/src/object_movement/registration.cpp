// The translated routines of object movement and paths, by release.
#include "function_tables.h"
#include "core_services/empty_routine.h"
#include "object_movement/object_movement.h"

namespace kolv {
namespace {

// Lists the routines of this subsystem as pairs of guest address and translated function, and
// gathers them by release. The variable template is instantiated once with Dos and once with Win,
// so one line yields an entry in each table, with the address taken from the release's own
// constants. The DOS table is joined by a short list of routines that only it has. A line names
// its routine twice, and because the functions share one signature, a mismatched pair would still
// compile; keep both names the same when adding or copying a line.
template <class L>
constexpr recomp::FunctionEntry both_releases[] = {
    {L::start_object_path.address, &start_object_path<L>},
    {L::release_object_paths.address, &release_object_paths<L>},
    {L::release_object_alternate_path.address, &release_object_alternate_path<L>},
    {L::release_path_link.address, &release_path_link<L>},
    {L::set_object_substate_4.address, &set_object_substate_4<L>},
    {L::set_object_substate_2.address, &set_object_substate_2<L>},
    {L::clear_object_substate_unless_flag.address, &clear_object_substate_unless_flag<L>},
    {L::back_off_from_target.address, &back_off_from_target<L>},
    {L::start_move_to_point.address, &start_move_to_point<L>},
    {L::clamp_step_counter_from_table.address, &clamp_step_counter_from_table<L>},
    {L::set_object_counter_from_table.address, &set_object_counter_from_table<L>},
    {L::run_object_update_handler.address, &run_object_update_handler<L>},
    {L::advance_path_waypoint.address, &advance_path_waypoint<L>},
    {L::push_point_below_structure_when_above.address, &push_point_below_structure_when_above<L>},
    {L::push_point_below_any_structure_when_above.address, &push_point_below_any_structure_when_above<L>},
    {L::run_action_sequence.address, &run_action_sequence<L>},
    {L::check_object_action_target.address, &check_object_action_target<L>},
    {L::check_group_action_target.address, &check_group_action_target<L>},
    {L::same_side_as_object.address, &same_side_as_object<L>},
    {L::same_side_as_group_leader.address, &same_side_as_group_leader<L>},
    {L::end_object_move.address, &end_object_move<L>},
    {L::relocate_object_and_reset_actions.address, &relocate_object_and_reset_actions<L>},
    {L::line_step_x_major_right.address, &line_step_x_major_right<L>},
    {L::line_step_y_major_right.address, &line_step_y_major_right<L>},
    {L::line_step_x_major_left.address, &line_step_x_major_left<L>},
    {L::line_step_y_major_left.address, &line_step_y_major_left<L>},
    {L::handle_refused_line_step.address, &handle_refused_line_step<L>},
    {L::test_step_y_minus.address, &test_step_y_minus<L>},
    {L::test_step_y_plus.address, &test_step_y_plus<L>},
    {L::test_step_x_plus.address, &test_step_x_plus<L>},
    {L::test_step_x_minus.address, &test_step_x_minus<L>},
    {L::test_step_diagonal_xp_yp.address, &test_step_diagonal_xp_yp<L>},
    {L::test_step_diagonal_xp_ym.address, &test_step_diagonal_xp_ym<L>},
    {L::test_step_diagonal_xm_yp.address, &test_step_diagonal_xm_yp<L>},
    {L::test_step_diagonal_xm_ym.address, &test_step_diagonal_xm_ym<L>},
    {L::run_action_step.address, &run_action_step<L>},
    {L::cancel_member_point_actions.address, &cancel_member_point_actions<L>},
    {L::check_two_conditions.address, &check_two_conditions<L>},
    {L::approach_object_action.address, &approach_object_action<L>},
    {L::null_action_handler_1.address, &null_action_handler<L::null_action_handler_1>},
    {L::null_action_handler_2.address, &null_action_handler<L::null_action_handler_2>},
    {L::null_action_handler_3.address, &null_action_handler<L::null_action_handler_3>},
    {L::null_routine_1.address, &empty_routine<L::null_routine_1>},
    {L::null_routine_2.address, &empty_routine<L::null_routine_2>},
    {L::null_routine_3.address, &empty_routine<L::null_routine_3>},
    {L::set_target_check_delay.address, &set_target_check_delay<L>},
    {L::run_group_point_action.address, &run_group_point_action<L>},
    {L::assign_member_group_point_20.address, &assign_member_group_point_20<L>},
    {L::assign_member_group_point_73.address, &assign_member_group_point_73<L>},
    {L::assign_member_group_point_74.address, &assign_member_group_point_74<L>},
    {L::assign_member_group_point_21.address, &assign_member_group_point_21<L>},
    {L::start_member_state_66.address, &start_member_state_66<L>},
    {L::start_queued_record_action.address, &start_queued_record_action<L>},
    {L::prepare_queued_record.address, &prepare_queued_record<L>},
    {L::end_queued_record_action.address, &end_queued_record_action<L>},
    {L::keep_state_action.address, &null_action_handler<L::keep_state_action>},
    {L::set_object_step_class.address, &set_object_step_class<L>},
    {L::restore_object_kind_and_mode.address, &restore_object_kind_and_mode<L>},
    {L::start_new_action.address, &start_new_action<L>},
    {L::cancel_object_action.address, &cancel_object_action<L>},
    {L::check_arrival_at_saved_point.address, &check_arrival_at_saved_point<L>},
    {L::point_within_reach.address, &point_within_reach<L>},
    {L::push_point_below_structure.address, &push_point_below_structure<L>},
    {L::push_point_below_any_structure.address, &push_point_below_any_structure<L>},
    {L::announce_if_point_clear.address, &announce_if_point_clear<L>},
    {L::send_side_objects_to_point.address, &send_side_objects_to_point<L>},
    {L::update_order_side_state.address, &update_order_side_state<L>},
};

// These two are plain functions rather than templates over a release, and their addresses come
// straight from Dos. They are kept apart because a line in both_releases has to resolve for Win as
// well: instantiating both_releases<Win> looks up the name in Win and needs a function for that
// release. A routine that exists for DOS alone therefore belongs here, and one that both releases
// have belongs in the template above, where a single line serves the two of them.
constexpr recomp::FunctionEntry dos_only[] = {
    {Dos::clear_side_flags_103_152.address, &clear_side_flags_103_152},
    {Dos::set_queued_reference_58.address, &set_queued_reference_58},
};

}  // namespace

// The first inner list is what the DOS release gets, the second what the Windows release gets. DOS
// takes two arrays, its instance of the common table and dos_only, while Windows takes its
// instance of the common table alone. Both instances have the same number of entries in the same
// order, but their addresses and function pointers are separate. A new line in either array needs
// no change here, since the array sizes follow from the initialisers.
const SubsystemFunctions object_movement_table{
    "object movement and paths",
    {both_releases<Dos>, dos_only},
    {both_releases<Win>},
};

}  // namespace kolv
