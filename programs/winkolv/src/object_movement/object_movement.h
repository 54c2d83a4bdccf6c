// Object movement and paths: path nodes, straight moves and the move modes.
#pragma once

#include "layout/layout.h"

namespace kolv {

// Declares the movement routines as functions on the emulated machine's state: arguments and
// results travel in guest registers, the carry flag and guest memory rather than in C++
// parameters. The template parameter L supplies the addresses of one release, so a routine is
// instantiated once per release in its source file. In a move the line handlers advance the step
// point, handle_refused_line_step deals with a refusal, and end_object_move finishes a stretch or
// starts the next.
template <class L> void start_object_path(CpuState& c);
template <class L> void release_object_paths(CpuState& c);
template <class L> void release_object_alternate_path(CpuState& c);
template <class L> void release_path_link(CpuState& c);

template <class L> void set_object_substate_4(CpuState& c);
template <class L> void set_object_substate_2(CpuState& c);
// Leaves the move mode alone while the keeps_move_mode bit of flags152 is set.
template <class L> void clear_object_substate_unless_flag(CpuState& c);
// Needs the target's index in DH and the group's record in EBX, and does nothing unless the group
// link is 255. With the object at x 100 and the target at x 60, the new point is at 100 + 20 =
// 120.
template <class L> void back_off_from_target(CpuState& c);

template <class L> void start_move_to_point(CpuState& c);
template <class L> void clamp_step_counter_from_table(CpuState& c);
// The refused step calls this when the step counter has dropped below 0.
template <class L> void set_object_counter_from_table(CpuState& c);
template <class L> void run_object_update_handler(CpuState& c);

// Reports in AL whether a waypoint is left; end_object_move starts the path again when it is not
// 0.
template <class L> void advance_path_waypoint(CpuState& c);
template <class L> void push_point_below_structure_when_above(CpuState& c);
template <class L> void push_point_below_any_structure_when_above(CpuState& c);

template <class L> void run_action_sequence(CpuState& c);
template <class L> void check_object_action_target(CpuState& c);
template <class L> void check_group_action_target(CpuState& c);
template <class L> void same_side_as_object(CpuState& c);
template <class L> void same_side_as_group_leader(CpuState& c);

template <class L> void end_object_move(CpuState& c);
template <class L> void relocate_object_and_reset_actions(CpuState& c);

// These four differ in the major axis and the x direction only; the sign of y is read from the
// object's record.
template <class L> void line_step_x_major_right(CpuState& c);
template <class L> void line_step_y_major_right(CpuState& c);
template <class L> void line_step_x_major_left(CpuState& c);
template <class L> void line_step_y_major_left(CpuState& c);
template <class L> void handle_refused_line_step(CpuState& c);

template <class L> void test_step_y_minus(CpuState& c);
template <class L> void test_step_y_plus(CpuState& c);
template <class L> void test_step_x_plus(CpuState& c);
template <class L> void test_step_x_minus(CpuState& c);
template <class L> void test_step_diagonal_xp_yp(CpuState& c);
template <class L> void test_step_diagonal_xp_ym(CpuState& c);
template <class L> void test_step_diagonal_xm_yp(CpuState& c);
template <class L> void test_step_diagonal_xm_ym(CpuState& c);

template <class L> void run_action_step(CpuState& c);
template <class L> void cancel_member_point_actions(CpuState& c);
template <class L> void check_two_conditions(CpuState& c);
template <class L> void approach_object_action(CpuState& c);
// Takes the routine's descriptor as a reference parameter, so the descriptor must have static
// storage, and each one gets a function of its own.
template <const recomp::Routine& self> void null_action_handler(CpuState& c);

template <class L> void set_target_check_delay(CpuState& c);

template <class L> void run_group_point_action(CpuState& c);
template <class L> void assign_member_group_point_20(CpuState& c);
template <class L> void assign_member_group_point_73(CpuState& c);
template <class L> void assign_member_group_point_74(CpuState& c);
template <class L> void assign_member_group_point_21(CpuState& c);
template <class L> void start_member_state_66(CpuState& c);

template <class L> void start_queued_record_action(CpuState& c);
template <class L> void prepare_queued_record(CpuState& c);
template <class L> void end_queued_record_action(CpuState& c);

template <class L> void set_object_step_class(CpuState& c);
template <class L> void restore_object_kind_and_mode(CpuState& c);
template <class L> void start_new_action(CpuState& c);
template <class L> void cancel_object_action(CpuState& c);

template <class L> void check_arrival_at_saved_point(CpuState& c);
template <class L> void point_within_reach(CpuState& c);

template <class L> void push_point_below_structure(CpuState& c);
template <class L> void push_point_below_any_structure(CpuState& c);
template <class L> void announce_if_point_clear(CpuState& c);

template <class L> void send_side_objects_to_point(CpuState& c);
template <class L> void update_order_side_state(CpuState& c);

// Not templates, so one definition serves both releases.
void clear_side_flags_103_152(CpuState& c);
void set_queued_reference_58(CpuState& c);

}  // namespace kolv
