// The function-table entries of the DOS session body: the processor-exception exits, the overlay sequences and the effects viewer.
#include "function_tables.h"
#include "session_dos/fault_exits.h"

namespace kolv {

const SubsystemFunctions dos_session_fault_exits_table{
    "DOS session: the processor-exception exits, the overlay sequences and the effects viewer",
    {},
};

}  // namespace kolv
