// The processor and memory speed probes of the DOS release (far routines).
#pragma once

#include "layout/layout.h"

namespace kolv {

// The processor as the probes see it: the flags dword of PUSHFD and POPFD
// and the answers of CPUID. The defaults are the execution core's; tests
// put older processors in.
struct ProcessorModel {
  u32 (*push_flags)(const CpuState& c);
  void (*pop_flags)(CpuState& c, u32 value);
  void (*cpuid)(CpuState& c);
};
ProcessorModel& processor_model();

void detect_cpu_type(CpuState& c);
void measure_cpu_speed(CpuState& c);
void rate_video_memory_speed(CpuState& c);

}  // namespace kolv
