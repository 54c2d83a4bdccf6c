// The DOS release's main routine and its way out to DOS.
#pragma once

#include "layout/layout.h"

namespace kolv {

void dos_program_main(CpuState& c);
void quit_to_dos(CpuState& c);
void print_start_help(CpuState& c);

}  // namespace kolv
