// The translated routines of the Windows session core, and the routines of
// both releases that it holds.
#include "function_tables.h"
#include "session_win/chat_line.h"
#include "session_win/fatal.h"
#include "session_win/images.h"
#include "session_win/link_games.h"
#include "session_win/menus.h"
#include "session_win/node_chain.h"
#include "session_win/object_routines.h"
#include "session_win/order_execution.h"
#include "session_win/sequences.h"
#include "session_win/session_body.h"

namespace kolv {

namespace {

using L = Win;
using recomp::body_call_entry;
using recomp::body_jump_entry;

// The label's address serves twice: as the entry's key and as the template argument of its
// handler. Each label thus gets its own instance of the entry into the shared
// windows_session_body, which tells the body where to begin. The address must be a compile-time
// constant for this.
template <u32 label>
constexpr recomp::FunctionEntry jump_label() {
  return {label, &body_jump_entry<windows_session_body, label>};
}

// Routines of both releases that the session code holds.
template <class R>
constexpr recomp::FunctionEntry both_releases[] = {
    {R::ensure_image_loaded.address, &ensure_image_loaded<R>},
    {R::load_image_run.address, &load_image_run<R>},
    {R::advance_object_node_chain.address, &advance_object_node_chain<R>},
    {R::return_groups_to_regions.address, &return_groups_to_regions<R>},
};

// The first entry calls the session body, the jump_label entries lead to points inside it, and the
// rest name functions of their own. Each pairs an address from the layout with a function, and
// since the functions share one signature, a wrong pair still compiles. Guest code reaches a
// routine by its address: give_up, for instance, enters drop_saved_point_order that way and not by
// a C++ call, so a routine used like this needs its entry here.
constexpr recomp::FunctionEntry windows_only[] = {
    {L::run_game_session_body.address, &body_call_entry<windows_session_body, L::run_game_session_body.address>},
    jump_label<L::return_to_front_end.address>(),
    jump_label<L::return_to_front_end_second.address>(),
    jump_label<L::finish_session_pass.address>(),
    jump_label<L::start_level_sequence.address>(),
    jump_label<L::load_session_level.address>(),
    jump_label<L::start_level_in_session.address>(),
    jump_label<L::game_loop_top.address>(),
    jump_label<L::run_game_key_commands.address>(),
    jump_label<L::chat_escape_to_loop.address>(),
    jump_label<L::m_command.address>(),
    jump_label<L::load_screen.address>(),
    jump_label<L::save_screen.address>(),
    jump_label<L::pause_key.address>(),
    jump_label<L::ctrl_r_command.address>(),
    jump_label<L::ctrl_r_order.address>(),
    jump_label<L::restart_question.address>(),
    jump_label<L::delete_command.address>(),
    jump_label<L::end_mission.address>(),
    jump_label<L::report_fatal_error.address>(),
    {L::show_link_menu.address, &show_link_menu},
    {L::pause_game.address, &pause_game},
    {L::execute_order.address, &execute_order},
    {L::run_move_action.address, &run_move_action<L>},
    {L::run_target_action.address, &run_target_action<L>},
    {L::switch_to_move_action.address, &switch_to_move_action},
    {L::call_move_action.address, &call_move_action<L>},
    {L::run_saved_point_order.address, &run_saved_point_order<L>},
    {L::call_set_object_waiting.address, &call_set_object_waiting},
    {L::drop_saved_point_order.address, &drop_saved_point_order},
    {L::run_object_move_step.address, &run_object_move_step<L>},
    {L::apply_pending_direction.address, &apply_pending_direction},
    {L::step_moving_object.address, &step_moving_object<L>},
    {L::continue_object_route.address, &continue_object_route<L>},
    {L::run_structure_sequences.address, &run_structure_sequences},
    {L::run_side_event_sequences.address, &run_side_event_sequences},
    {L::wait_for_other_side.address, &wait_for_other_side},
    {L::check_link_leave_or_quit.address, &check_link_leave_or_quit},
    {L::check_quit_and_link.address, &check_quit_and_link},
    {L::send_leave_reply_and_end.address, &send_leave_reply_and_end},
    {L::send_leave_reply.address, &send_leave_reply},
    {L::send_quit_reply.address, &send_quit_reply},
    {L::leave_linked_game.address, &leave_linked_game},
    {L::quit_linked_game.address, &quit_linked_game},
    {L::sync_linked_game_start.address, &sync_linked_game_start},
    {L::wait_frames_and_sync_link_start.address, &wait_frames_and_sync_link_start},
    {L::agree_link_level_data.address, &agree_link_level_data},
    {L::read_checked_block.address, &read_checked_block},
    {L::handle_chat_line_key.address, &handle_chat_line_key},
    {L::draw_hidden_message_step.address, &draw_hidden_message_step},
    {L::fatal_error_exit_13.address, &fatal_error_exit_13},
    {L::fatal_error_exit_14.address, &fatal_error_exit_14},
    {L::fatal_error_exit_15.address, &fatal_error_exit_15},
    {L::fatal_error_exit_16.address, &fatal_error_exit_16},
    {L::fatal_error_exit_17.address, &fatal_error_exit_17},
    {L::fatal_error_exit_20.address, &fatal_error_exit_20},
};

}  // namespace

// The DOS release takes only the shared list, the Windows release the same list in its own
// instance plus windows_only. A routine added to both_releases must therefore exist as a template
// for both layouts, while one without a DOS entry here belongs in windows_only. The lists are
// constants with static lifetime, so the table can refer to them for the whole run.
const SubsystemFunctions session_win_table{
    "Windows session core",
    {both_releases<Dos>},
    {both_releases<Win>, windows_only},
};

}  // namespace kolv
