// The DOS release's host probes, the multitasking host's time slice, the
// special dates and the launch of other programs.
#pragma once

#include "layout/layout.h"

namespace kolv {

void probe_windows_version(CpuState& c);
void release_time_slice(CpuState& c);
void end_critical_section_dos(CpuState& c);
void special_date_code_dos(CpuState& c);
void run_program_dos(CpuState& c);
void run_program_from_environment_dos(CpuState& c);
void run_program_in_game_folder_dos(CpuState& c);

}  // namespace kolv
