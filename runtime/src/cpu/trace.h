// Which traces `RECOMP_TRACE` turns on.
#pragma once

#include "cpu/cpu_state.h"

namespace recomp {

// The whole trace is on (`import_trace` without a filter): the machine's own
// lines (interrupts, devices, file opens) are printed only then, since a
// filter picks imports by name or one special trace.
inline bool tracing_everything(const CpuState& c) { return c.import_trace && !c.import_trace_filter; }

}  // namespace recomp
