// The function-table entries of the DOS session body: the processor-exception exits, the overlay sequences and the effects viewer.
#include "function_tables.h"
#include "session_dos/fault_exits.h"
#include "text/entry_traps.h"

namespace kolv {
namespace {

using L = dos_session::FaultExitsLayout;
using dos_session::called_label;
using dos_session::jumped_label;

// The exits are entered by jumps, by calls that never come back and by the
// DPMI host; each goes on in the outermost activation of the body. The
// session wrapper calls its return point.
static constexpr recomp::FunctionEntry fault_exit_entries[] = {
    jumped_label<L::invalid_opcode_handler.address>(),
    jumped_label<L::divide_error_handler.address>(),
    jumped_label<L::page_fault_handler.address>(),
    jumped_label<L::general_protection_handler.address>(),
    jumped_label<L::fatal_error_exit_13.address>(),
    jumped_label<L::fatal_error_exit_14.address>(),
    jumped_label<L::fatal_error_exit_15.address>(),
    jumped_label<L::fatal_error_exit_16.address>(),
    jumped_label<L::fatal_error_exit_17.address>(),
    jumped_label<L::fatal_error_exit_18.address>(),
    jumped_label<L::fatal_error_exit_20.address>(),
    jumped_label<L::fatal_error_exit_21.address>(),
    jumped_label<L::fault_recovery_path.address>(),
    called_label<L::fault_exit.address>(),
    jumped_label<L::effects_viewer_screen.address>(),
    {L::run_overlay_sequences.address, &run_overlay_sequences},
};

// Addresses inside the session code's instructions.
static constexpr recomp::FunctionEntry inside_code_traps[] = {
    {L::body_inside_code_1002700.address, &entry_inside_code<L::body_inside_code_1002700>},
    {L::body_inside_code_100394b.address, &entry_inside_code<L::body_inside_code_100394b>},
    {L::body_inside_code_1003c44.address, &entry_inside_code<L::body_inside_code_1003c44>},
    {L::body_inside_code_1003d51.address, &entry_inside_code<L::body_inside_code_1003d51>},
    {L::body_inside_code_1003f40.address, &entry_inside_code<L::body_inside_code_1003f40>},
    {L::body_inside_code_1004200.address, &entry_inside_code<L::body_inside_code_1004200>},
    {L::body_inside_code_1004201.address, &entry_inside_code<L::body_inside_code_1004201>},
    {L::body_inside_code_1004245.address, &entry_inside_code<L::body_inside_code_1004245>},
    {L::body_inside_code_100435a.address, &entry_inside_code<L::body_inside_code_100435a>},
    {L::body_inside_code_1004453.address, &entry_inside_code<L::body_inside_code_1004453>},
    {L::body_inside_code_100474f.address, &entry_inside_code<L::body_inside_code_100474f>},
    {L::body_inside_code_100475b.address, &entry_inside_code<L::body_inside_code_100475b>},
    {L::body_inside_code_100493e.address, &entry_inside_code<L::body_inside_code_100493e>},
    {L::body_inside_code_1004d5c.address, &entry_inside_code<L::body_inside_code_1004d5c>},
    {L::body_inside_code_100504e.address, &entry_inside_code<L::body_inside_code_100504e>},
    {L::body_inside_code_100504f.address, &entry_inside_code<L::body_inside_code_100504f>},
    {L::body_inside_code_1005158.address, &entry_inside_code<L::body_inside_code_1005158>},
    {L::body_inside_code_1005656.address, &entry_inside_code<L::body_inside_code_1005656>},
    {L::body_inside_code_1005859.address, &entry_inside_code<L::body_inside_code_1005859>},
    {L::body_inside_code_1005900.address, &entry_inside_code<L::body_inside_code_1005900>},
    {L::body_inside_code_1005a3d.address, &entry_inside_code<L::body_inside_code_1005a3d>},
    {L::body_inside_code_1005a3f.address, &entry_inside_code<L::body_inside_code_1005a3f>},
    {L::body_inside_code_1005a55.address, &entry_inside_code<L::body_inside_code_1005a55>},
    {L::body_inside_code_1006450.address, &entry_inside_code<L::body_inside_code_1006450>},
    {L::body_inside_code_1006c54.address, &entry_inside_code<L::body_inside_code_1006c54>},
    {L::body_inside_code_1007100.address, &entry_inside_code<L::body_inside_code_1007100>},
    {L::body_inside_code_1007300.address, &entry_inside_code<L::body_inside_code_1007300>},
    {L::body_inside_code_1007365.address, &entry_inside_code<L::body_inside_code_1007365>},
    {L::body_inside_code_1007700.address, &entry_inside_code<L::body_inside_code_1007700>},
};

}  // namespace

// Joins the two arrays above into one record: the entries that run session code, and the traps for
// addresses that fall within an instruction. An entry added to either array is picked up here with
// no further change, but a new array has to be named in the inner braces or this table will not
// carry it. run_overlay_sequences is the one entry paired directly with a plain function; its jump
// to fatal_error_exit_14, taken at 40 or more items, names an address that is also listed here.
// Being const at namespace scope, the table is visible to other source files only through an
// earlier extern declaration.
const SubsystemFunctions dos_session_fault_exits_table{
    "DOS session: the processor-exception exits, the overlay sequences and the effects viewer",
    {fault_exit_entries, inside_code_traps},
    {},
};

}  // namespace kolv
