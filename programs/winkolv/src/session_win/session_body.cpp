// The labels of the Windows session body and the pieces that run from them.
#include "session_win/session_body.h"

namespace kolv {
namespace {

using namespace session;

// Ties each guest label to the piece that starts there. A piece returns the address of the label
// to run next, so a new label that a piece returns needs its entry here. Three entries are bare
// label addresses without a Routine of their own.
constexpr recomp::BodyLabel labels[] = {
    {L::run_game_session_body.address, &session_entry},
    {L::return_to_front_end.address, &front_end_return},
    {L::return_to_front_end_second.address, &front_end_return_second},
    {L::finish_session_pass.address, &finish_session_pass},
    {L::start_level_sequence.address, &start_level_sequence},
    {L::load_session_level.address, &load_session_level},
    {L::level_startup_after_load_label, &level_startup_after_load},
    {L::start_level_in_session.address, &start_level_in_session},
    {L::game_loop_top.address, &game_loop_top},
    {L::frame_sequence_label, &frame_sequence},
    {L::end_of_frame_label, &end_of_frame_checks},
    {L::run_game_key_commands.address, &game_key_commands},
    {L::chat_escape_to_loop.address, &chat_escape_to_loop},
    {L::m_command.address, &m_command},
    {L::pause_key.address, &pause_key},
    {L::ctrl_r_command.address, &ctrl_r_command},
    {L::ctrl_r_order.address, &ctrl_r_order},
    {L::delete_command.address, &delete_command},
    {L::load_screen.address, &load_screen},
    {L::save_screen.address, &save_screen},
    {L::restart_question.address, &restart_question},
    {L::end_mission.address, &end_mission},
    {L::report_fatal_error.address, &report_fatal_error},
};

}  // namespace

// The extern declaration in session_body.h gives this object external linkage; a const at
// namespace scope would otherwise stay private to this source file.
const recomp::Body windows_session_body{"Windows session body", labels};

}  // namespace kolv
