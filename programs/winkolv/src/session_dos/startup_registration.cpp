// The function-table entries of the DOS session body: the start-up, the timing run, the restart point and the intro.
#include "function_tables.h"
#include "session_dos/startup.h"

namespace kolv {
namespace {

using namespace dos_session;
using L = StartupLayout;

// The DOS main routine calls the start-up; every way that abandons the
// session's work jumps to one of the restart entries, and the title wait's
// loop jumps back to its own top.
constexpr recomp::FunctionEntry startup_entries[] = {
    called_label<L::game_session_dos.address>(),
    jumped_label<L::session_restart_point.address>(),
    jumped_label<L::session_restart_second.address>(),
    jumped_label<L::title_wait_loop.address>(),
};

}  // namespace

const SubsystemFunctions dos_session_startup_table{
    "DOS session: the start-up, the timing run, the restart point and the intro",
    {startup_entries},
    {},
};

}  // namespace kolv
