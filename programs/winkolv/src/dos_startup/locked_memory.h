// Locked memory over DPMI, the allocation hooks and DOS memory blocks: the
// memory module of the DOS release.
#pragma once

#include "layout/layout.h"

namespace kolv {

void lock_linear_range(CpuState& c);
void unlock_linear_range(CpuState& c);
void call_dpmi_entry_one(CpuState& c);
void call_dpmi_entry_two(CpuState& c);
void lock_memory_block(CpuState& c);
void unlock_memory_block(CpuState& c);
void set_allocation_hook(CpuState& c);
void allocate_locked_block(CpuState& c);
void free_locked_block(CpuState& c);
void allocate_dos_memory_block_dos(CpuState& c);
void free_dos_memory_block_dos(CpuState& c);

}  // namespace kolv
