// The function-table entries of the DOS session body: the front end's picture, slot-list and link set-up screens and the link handshakes.
#include "function_tables.h"
#include "session_dos/link_screens.h"

namespace kolv {

const SubsystemFunctions dos_session_link_screens_table{
    "DOS session: the front end's picture, slot-list and link set-up screens and the link handshakes",
    {},
};

}  // namespace kolv
