// kernel32's memory functions. Every Global and Heap function is served by
// the one guest heap (a global handle is the block's address, every heap
// handle stands for that heap); VirtualAlloc hands out 64 KiB-aligned regions
// from a bump pointer at 0x60000000, below the guest stack.
#pragma once

#include "cpu/cpu_state.h"

namespace recomp {

// The first address that VirtualAlloc never hands out: the guest stack and
// everything above it.
inline constexpr u32 virtual_region_limit = 0x6FC00000u;

namespace kernel32 {

void GlobalAlloc(CpuState& c);
void GlobalReAlloc(CpuState& c);
void GlobalFree(CpuState& c);
void GlobalMemoryStatus(CpuState& c);
void HeapAlloc(CpuState& c);
void HeapReAlloc(CpuState& c);
void HeapFree(CpuState& c);
void HeapSize(CpuState& c);
void VirtualAlloc(CpuState& c);

}  // namespace kernel32
}  // namespace recomp
