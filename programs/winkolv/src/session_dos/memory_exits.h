// The DOS session code's memory blocks, its start-up memory check, its fatal
// messages, the exit to DOS and the check of the disc folder's drive.
#pragma once

#include "layout/layout.h"

namespace kolv {

void allocate_memory_block_dos(CpuState& c);
void allocate_main_block_dos(CpuState& c);
void check_and_allocate_memory(CpuState& c);
void report_memory_error(CpuState& c);
void report_fatal_message(CpuState& c);
void leave_on_data_error_dos(CpuState& c);
void exit_to_dos(CpuState& c);
void check_disk_space(CpuState& c);

}  // namespace kolv
