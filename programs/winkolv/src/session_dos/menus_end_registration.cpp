// The function-table entries of the DOS session body: the in-game menus, the pause and quit screens and the level end.
#include "function_tables.h"
#include "session_dos/menus_end.h"

namespace kolv {
namespace {

using namespace dos_session;
using L = MenusEndLayout;

// The order executor calls the in-game menu and the pause screen; the pause
// screen's second entry and the level end's two entries are jumped to (the
// level end from the side tests, any number of calls deep).
static constexpr recomp::FunctionEntry menu_entries[] = {
    called_label<L::in_game_menu_dos.address>(),
    called_label<L::pause_screen_dos.address>(),
    jumped_label<L::pause_screen_after_set_up.address>(),
    jumped_label<L::level_end_point.address>(),
    jumped_label<L::level_end_short_entry.address>(),
};

}  // namespace

const SubsystemFunctions dos_session_menus_end_table{
    "DOS session: the in-game menus, the pause and quit screens and the level end",
    {menu_entries},
    {},
};

}  // namespace kolv
