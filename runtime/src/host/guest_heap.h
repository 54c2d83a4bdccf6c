// The guest heap: memory inside the guest address space that host services
// hand to the game (COM objects, command lines, HeapAlloc and the like).
//
// Blocks carry a 16-byte header: the rounded size at +0 and the size last
// asked for at +4. Freed blocks serve later requests of the same rounded size;
// there is no coalescing and no splitting.
#pragma once

#include <unordered_map>
#include <vector>

#include "cpu/types.h"

namespace recomp {

struct CpuState;

inline constexpr u32 guest_heap_start = 0x20000000u;
inline constexpr u32 guest_heap_limit = 0x60000000u;
inline constexpr u32 guest_heap_header_size = 16;

struct GuestHeap {
  u32 heap_top = guest_heap_start;
  std::unordered_map<u32, std::vector<u32>> free_lists;  // rounded size -> addresses, newest last
  // Blocks handed out and not yet freed, with their rounded sizes. A free of
  // anything else (a second free, a pointer the heap never returned) is
  // ignored, and the rounded size never comes from the guest-writable header.
  std::unordered_map<u32, u32> live_blocks;
};

// A block of at least `size` bytes, 16-byte aligned; stops the game with
// "the game's heap is full" when the heap has no room for it.
u32 guest_heap_alloc(CpuState& c, u32 size);
// Returns a block to the free list of its rounded size; 0 and addresses that
// are not live blocks are ignored.
void guest_heap_free(CpuState& c, u32 address);

}  // namespace recomp
