/*
 * Hands out blocks of guest memory, first from the free list of the same rounded size, else from a
 * top that only rises. Both functions work on the heap state in the machine. An allocation enters
 * its block in live_blocks, and a free moves it from there to a free list.
 */
#include "host/guest_heap.h"

#include "cpu/guest_memory.h"
#include "host/machine_state.h"
#include "base/panic.h"

namespace recomp {

u32 guest_heap_alloc(CpuState& c, u32 size) {
  GuestHeap& heap = c.machine->heap;
  // In 64 bits so that sizes near 4 GiB can't wrap into a small block.
  const u64 rounded = size == 0 ? 16 : (u64{size} + 15) & ~u64{15};

  u32 block = 0;
  if (rounded <= 0xFFFFFFF0u) {
    auto list = heap.free_lists.find(static_cast<u32>(rounded));
    if (list != heap.free_lists.end() && !list->second.empty()) {
      block = list->second.back();
      list->second.pop_back();
    }
  }
  // Block 0 can mean "none found" because the heap starts far above address 0.
  if (block == 0) {
    const u64 new_top = u64{heap.heap_top} + rounded + guest_heap_header_size;
    if (new_top >= guest_heap_limit) panic("the game's heap is full");
    wr32(c, heap.heap_top, static_cast<u32>(rounded));
    block = heap.heap_top + guest_heap_header_size;
    heap.heap_top = static_cast<u32>(new_top);
  }
  heap.live_blocks.emplace(block, static_cast<u32>(rounded));
  // Written on reuse too: requests of 20 and 30 bytes share the rounded size 32.
  wr32(c, block - 12, size);
  return block;
}

void guest_heap_free(CpuState& c, u32 address) {
  if (address == 0) return;
  GuestHeap& heap = c.machine->heap;
  auto live = heap.live_blocks.find(address);
  if (live == heap.live_blocks.end()) return;  // freed already, or never a block
  const u32 rounded = live->second;
  heap.live_blocks.erase(live);
  heap.free_lists[rounded].push_back(address);
}

}  // namespace recomp
