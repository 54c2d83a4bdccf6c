// The function-table entries of the DOS session body: the in-game menus, the pause and quit screens and the level end.
#include "function_tables.h"
#include "session_dos/menus_end.h"

namespace kolv {

const SubsystemFunctions dos_session_menus_end_table{
    "DOS session: the in-game menus, the pause and quit screens and the level end",
    {},
};

}  // namespace kolv
