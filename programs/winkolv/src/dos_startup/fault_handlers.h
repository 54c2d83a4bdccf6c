// The DOS release's fault machinery: the signal handlers, the processor
// exception handlers and the fault return point.
#pragma once

#include "layout/layout.h"

namespace kolv {

void install_fault_handlers(CpuState& c);
void install_signal_handlers(CpuState& c);
void set_fault_return_point(CpuState& c);
// Where a long jump to the fault return point's buffer goes on: right after
// the set-jump of `set_fault_return_point`.
void fault_return_point_resume(CpuState& c);
inline constexpr u32 fault_return_point_resume_address = recomp::return_point(Dos::set_fault_return_point, 1);
void jump_to_fault_point(CpuState& c);
void null_code_trap(CpuState& c);
void null_code_trap_jump(CpuState& c);

}  // namespace kolv
