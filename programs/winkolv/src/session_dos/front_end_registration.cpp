// The function-table entries of the DOS session body: the front-end controller and the level start.
#include "function_tables.h"
#include "session_dos/front_end.h"

namespace kolv {

const SubsystemFunctions dos_session_front_end_table{
    "DOS session: the front-end controller and the level start",
    {},
};

}  // namespace kolv
