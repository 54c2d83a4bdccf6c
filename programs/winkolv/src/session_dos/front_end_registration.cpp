// The function-table entries of the DOS session body: the front-end controller and the level start.
#include "cpu/interpreter.h"
#include "function_tables.h"
#include "session_dos/front_end.h"

namespace kolv {
namespace {

using namespace dos_session;
using FL = FrontEndLayout;

// The level start's two guest routines are called; the other labels are
// reached by jumps.
static constexpr recomp::FunctionEntry dos_functions[] = {
    called_label<FL::exchange_link_setting.address>(),
    called_label<FL::load_level_for_session.address>(),
    jumped_label<FL::front_end_restart.address>(),
    // The restart's two paths through the game's own bytes, and the labels
    // where they join it again.
    recomp::game_code_entry<FL::front_end_slot_path>(),
    jumped_label<FL::front_end_screen_switch.address>(),
    recomp::game_code_entry<FL::front_end_high_resolution_path>(),
    jumped_label<FL::front_end_resolution_chosen.address>(),
    jumped_label<FL::front_end_menu_loop.address>(),
    jumped_label<FL::start_game_from_front_end.address>(),
    jumped_label<FL::link_game_start.address>(),
    jumped_label<FL::link_game_start_answer.address>(),
    jumped_label<FL::link_level_sync_received.address>(),
    jumped_label<FL::enter_level.address>(),
};

}  // namespace

const SubsystemFunctions dos_session_front_end_table{
    "DOS session: the front-end controller and the level start",
    {dos_functions},
    {},
};

}  // namespace kolv
