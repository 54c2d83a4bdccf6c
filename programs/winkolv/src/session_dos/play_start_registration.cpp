// The function-table entries of the DOS session body: the level set-up, entering play and the per-side end tests.
#include "function_tables.h"
#include "session_dos/play_start.h"

namespace kolv {

const SubsystemFunctions dos_session_play_start_table{
    "DOS session: the level set-up, entering play and the per-side end tests",
    {},
};

}  // namespace kolv
