// The function-table entries of the DOS session body: the front end's picture, slot-list and link set-up screens and the link handshakes.
#include "cpu/interpreter.h"
#include "function_tables.h"
#include "session_dos/link_screens.h"

namespace kolv {
namespace {

using dos_session::called_label;
using L = dos_session::LinkScreensLayout;
using namespace dos_session::link_screens;

// The handshakes are called and return (or leave the session); the link
// set-up screen is a label that the front end calls.
static constexpr recomp::FunctionEntry link_screen_routines[] = {
    {L::send_link_message_and_wait.address, &send_link_message_and_wait},
    {L::link_pause_wait.address, &link_pause_wait},
    recomp::game_code_entry<L::pause_wait_abort_under_way>(),
    {L::pause_wait_quit_answer.address, &pause_wait_quit_answer},
    {L::check_peer_quit.address, &check_peer_quit},
    {L::check_link_alive.address, &check_link_alive},
    {L::answer_peer_quit.address, &answer_peer_quit},
    {L::answer_peer_abort.address, &answer_peer_abort},
    {L::send_link_quit.address, &send_link_quit},
    {L::send_link_abort.address, &send_link_abort},
    {L::sync_link_level_start.address, &sync_link_level_start},
    called_label<L::link_setup_screen.address>(),
};

}  // namespace

const SubsystemFunctions dos_session_link_screens_table{
    "DOS session: the front end's picture, slot-list and link set-up screens and the link handshakes",
    {link_screen_routines},
    {},
};

}  // namespace kolv
