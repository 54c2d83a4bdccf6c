// The translated routines of the DOS session core.
#include "cpu/interpreter.h"
#include "front_end_screens/link_rows.h"
#include "function_tables.h"
#include "session_dos/data_check.h"
#include "session_dos/frame_flip.h"
#include "session_dos/key_poll.h"
#include "session_dos/memory_exits.h"
#include "session_dos/network_join.h"
#include "session_dos/order_executor.h"
#include "session_win/object_routines.h"

namespace kolv {

// The key poll, the title screen's quit requests (with the low resolution's
// stretch of the game's own code and the end of the count after it), the
// link set-up screen's escape step and the pending direction of an object.
static constexpr recomp::FunctionEntry dos_session_key_routines[] = {
    {Dos::poll_key.address, &poll_key},
    {Dos::quit_request.address, &quit_request},
    {Dos::quit_request_alt.address, &quit_request_alt},
    recomp::game_code_entry<Dos::quit_in_low_resolution>(),
    {Dos::quit_request_end.address, &quit_request_end},
    {Dos::link_setup_escape.address, &press_reply_button<Dos>},
    {Dos::set_object_state_3.address, &apply_pending_direction_for<Dos>},
};

const SubsystemFunctions dos_session_keys_table{
    "DOS session: key poll and small session pieces",
    {dos_session_key_routines},
    {},
};

// The objects' order completion and engage handler, the second entry of the
// order completion, and the data archive check.
static constexpr recomp::FunctionEntry object_tail_routines[] = {
    {Dos::finish_object_order.address, &run_move_action<Dos>},
    {Dos::call_move_action.address, &call_move_action<Dos>},
    {Dos::engage_target_handler.address, &run_target_action<Dos>},
    {Dos::check_data_file.address, &check_data_file},
};

const SubsystemFunctions dos_session_object_tail_table{
    "DOS session: object tail and data check",
    {object_tail_routines},
    {},
};

// Object moves: the target approach, the two move steps and the route after
// a step (one body with the Windows release's).
static constexpr recomp::FunctionEntry dos_session_object_moves[] = {
    {Dos::approach_target_handler.address, &run_saved_point_order<Dos>},
    {Dos::object_move_step.address, &run_object_move_step<Dos>},
    {Dos::object_move_step_b.address, &step_moving_object<Dos>},
    {Dos::object_arrival_tail.address, &continue_object_route<Dos>},
};

const SubsystemFunctions dos_session_object_moves_table{
    "DOS session core: object moves",
    {dos_session_object_moves},
    {},
};

// The translated routines of the DOS release's session code that run as
// plain routines of their own.

// The order executor, with its special order codes.
static constexpr recomp::FunctionEntry dos_session_orders_routines[] = {
    {Dos::execute_order.address, &execute_order_dos},
};

const SubsystemFunctions dos_session_orders_table{
    "DOS session: order executor",
    {dos_session_orders_routines},
    {},
};

// The translated routines of the DOS release's game session.

// The frame's end on the page-flipped display: flip, panning and tick wait.
static constexpr recomp::FunctionEntry dos_session_frame_flip[] = {
    {Dos::flip_and_wait_frame.address, &flip_and_wait_frame},
};

const SubsystemFunctions dos_session_frame_flip_table{
    "DOS session: frame flip and tick wait",
    {dos_session_frame_flip},
    {},
};

// The translated routines of the DOS release's session code.

// Memory blocks, the start-up memory check, the fatal messages, the exit to
// DOS and the check of the disc folder's drive.
static constexpr recomp::FunctionEntry dos_session_memory_routines[] = {
    {Dos::allocate_memory_block.address, &allocate_memory_block_dos},
    {Dos::allocate_main_block.address, &allocate_main_block_dos},
    {Dos::check_and_allocate_memory.address, &check_and_allocate_memory},
    {Dos::leave_on_data_error.address, &leave_on_data_error_dos},
    {Dos::report_memory_error.address, &report_memory_error},
    {Dos::report_fatal_message.address, &report_fatal_message},
    {Dos::exit_to_dos.address, &exit_to_dos},
    {Dos::check_disk_space.address, &check_disk_space},
};

const SubsystemFunctions dos_session_memory_table{
    "DOS session memory and exits",
    {dos_session_memory_routines},
    {},
};

// The translated routines of the DOS release's session code.

// The join of a network game.
static constexpr recomp::FunctionEntry network_join_routines[] = {
    {Dos::join_network_session_dos.address, &join_network_session_dos},
};

const SubsystemFunctions dos_session_network_join_table{
    "DOS session: network join",
    {network_join_routines},
    {},
};

}  // namespace kolv
