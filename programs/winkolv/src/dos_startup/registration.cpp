// The translated routines of the DOS release's start-up, files and memory.
#include "dos_startup/fault_handlers.h"
#include "dos_startup/main_routine.h"
#include "dos_startup/text_screen_return.h"
#include "function_tables.h"

namespace kolv {

// The main routine, the fault machinery and the text-screen mode.
static constexpr recomp::FunctionEntry dos_startup_main_functions[] = {
    {Dos::dos_program_main.address, &dos_program_main},
    {Dos::quit_to_dos.address, &quit_to_dos},
    {Dos::print_start_help.address, &print_start_help},
    {Dos::install_fault_handlers.address, &install_fault_handlers},
    {Dos::install_signal_handlers.address, &install_signal_handlers},
    {Dos::set_fault_return_point.address, &set_fault_return_point},
    {fault_return_point_resume_address, &fault_return_point_resume},
    {Dos::jump_to_fault_point.address, &jump_to_fault_point},
    {Dos::set_text_screen_mode.address, &set_text_screen_mode},
};

const SubsystemFunctions dos_startup_main_table{
    "DOS start-up: main routine and faults",
    {dos_startup_main_functions},
    {},
};

}  // namespace kolv
