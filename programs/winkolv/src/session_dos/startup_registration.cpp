// The function-table entries of the DOS session body: the start-up, the timing run, the restart point and the intro.
#include "function_tables.h"
#include "session_dos/startup.h"

namespace kolv {

const SubsystemFunctions dos_session_startup_table{
    "DOS session: the start-up, the timing run, the restart point and the intro",
    {},
};

}  // namespace kolv
