// The translated routines of the DOS release's session code.
#include "function_tables.h"
#include "session_dos/memory_exits.h"

namespace kolv {

// Memory blocks, the start-up memory check, the fatal messages and the exit
// to DOS.
static constexpr recomp::FunctionEntry dos_session_memory_routines[] = {
    {Dos::allocate_memory_block.address, &allocate_memory_block_dos},
    {Dos::allocate_main_block.address, &allocate_main_block_dos},
    {Dos::check_and_allocate_memory.address, &check_and_allocate_memory},
    {Dos::leave_on_data_error.address, &leave_on_data_error_dos},
    {Dos::report_memory_error.address, &report_memory_error},
    {Dos::report_fatal_message.address, &report_fatal_message},
    {Dos::exit_to_dos.address, &exit_to_dos},
};

const SubsystemFunctions dos_session_memory_table{
    "DOS session memory and exits",
    {dos_session_memory_routines},
    {},
};

}  // namespace kolv
