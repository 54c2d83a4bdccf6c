#include "host/kernel32/memory.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "cpu/guest_memory.h"
#include "cpu/import_rule.h"
#include "host/guest_heap.h"
#include "host/machine_state.h"

namespace recomp {
namespace {

constexpr u32 heap_zero_memory = 0x8;
constexpr u32 error_not_enough_memory = 8;
constexpr u32 error_invalid_address = 487;

// The bytes of a block that a reallocation may carry over: the size asked
// for, from its header, but never more than the block really holds. An
// address the heap never handed out carries nothing over: its "header" is
// whatever lies before it.
u32 carried_size(CpuState& c, u32 block) {
  const auto live = c.machine->heap.live_blocks.find(block);
  if (live == c.machine->heap.live_blocks.end()) return 0;
  return std::min(rd32(c, block - 12), live->second);
}

// A new block of `size` bytes holding the old block's first bytes; the old
// block is freed.
u32 reallocate(CpuState& c, u32 old_block, u32 size, bool zeroed) {
  const u32 block = guest_heap_alloc(c, size);
  if (zeroed) fill_guest(c, block, 0, size);
  if (old_block != 0) {
    move_within_guest(c, block, old_block, std::min(size, carried_size(c, old_block)));
    guest_heap_free(c, old_block);
  }
  return block;
}

}  // namespace

namespace kernel32 {

void GlobalAlloc(CpuState& c) {
  // Zeroed whatever the flags: the game relies on it.
  const u32 size = stdcall_argument(c, 2);
  const u32 block = guest_heap_alloc(c, size);
  fill_guest(c, block, 0, size);
  finish_import(c, 2, block);
}

void GlobalReAlloc(CpuState& c) {
  finish_import(c, 3, reallocate(c, stdcall_argument(c, 1), stdcall_argument(c, 2), true));
}

void GlobalFree(CpuState& c) {
  guest_heap_free(c, stdcall_argument(c, 1));
  finish_import(c, 1, 0);
}

void GlobalMemoryStatus(CpuState& c) {
  // A machine with 64 MiB, half of it in use.
  std::array<u32, 8> record = {32, 50, 0x4000000, 0x4000000, 0x4000000, 0x4000000, 0x4000000, 0x4000000};
  copy_to_guest(c, stdcall_argument(c, 1), record.data(), sizeof record);
  finish_import(c, 1, 0);
}

void HeapAlloc(CpuState& c) {
  const u32 size = stdcall_argument(c, 3);
  const u32 block = guest_heap_alloc(c, size);
  if (stdcall_argument(c, 2) & heap_zero_memory) fill_guest(c, block, 0, size);
  finish_import(c, 3, block);
}

void HeapReAlloc(CpuState& c) {
  const bool zeroed = stdcall_argument(c, 2) & heap_zero_memory;
  finish_import(c, 4, reallocate(c, stdcall_argument(c, 3), stdcall_argument(c, 4), zeroed));
}

void HeapFree(CpuState& c) {
  guest_heap_free(c, stdcall_argument(c, 3));
  finish_import(c, 3, 1);
}

void HeapSize(CpuState& c) { finish_import(c, 3, rd32(c, stdcall_argument(c, 3) - 12)); }

void VirtualAlloc(CpuState& c) {
  Kernel32State& k = c.machine->kernel32;
  const u32 address = stdcall_argument(c, 1);
  const u32 size = stdcall_argument(c, 2);
  // The memory needs no commit: the guest space is reserved whole and reads
  // as zeros where nothing was written. A region may never reach the guest
  // stack.
  if (address != 0) {
    if (address >= virtual_region_limit || u64{address} + size > virtual_region_limit) {
      k.last_error = error_invalid_address;
      return finish_import(c, 4, 0);
    }
    return finish_import(c, 4, address);
  }
  const u32 region = k.next_virtual_address;
  const u64 end = u64{region} + size;
  if (region >= virtual_region_limit || end > virtual_region_limit) {
    k.last_error = error_not_enough_memory;
    return finish_import(c, 4, 0);
  }
  k.next_virtual_address = static_cast<u32>((end + 0xFFFF) & ~u64{0xFFFF});
  finish_import(c, 4, region);
}

}  // namespace kernel32
}  // namespace recomp
