// The fatal-error entries of the Windows session, one per error code. None
// returns: each records the registers and its code and goes on at the error
// report on the session's stack.
#pragma once

#include "layout/layout.h"

namespace kolv {

void fatal_error_exit_13(CpuState& c);
void fatal_error_exit_14(CpuState& c);
void fatal_error_exit_15(CpuState& c);
void fatal_error_exit_16(CpuState& c);
void fatal_error_exit_17(CpuState& c);
void fatal_error_exit_20(CpuState& c);

}  // namespace kolv
