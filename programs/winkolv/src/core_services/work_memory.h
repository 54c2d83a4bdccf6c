// Work memory: budget, layout, the shared memory block, and the Windows
// release's allocators.
#pragma once

#include "layout/layout.h"

namespace kolv {

template <class L>
void check_memory_budget(CpuState& c);
template <class L>
void plan_work_memory(CpuState& c);
template <class L>
void lay_out_work_buffers(CpuState& c);
template <class L>
void lay_out_view_buffers(CpuState& c);
template <class L>
void release_memory_block(CpuState& c);

}  // namespace kolv
