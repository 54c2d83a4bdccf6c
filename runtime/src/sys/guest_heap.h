// The guest heap: memory inside the guest address space that host services
// hand to the game (COM objects, command lines, HeapAlloc and the like).
//
// Blocks carry a 16-byte header: the rounded size at +0 and the size last
// asked for at +4. Freed blocks serve later requests of the same rounded size.
#pragma once

#include <unordered_map>
#include <vector>

#include "cpu/types.h"

namespace recomp {

struct CpuState;

inline constexpr u32 guest_heap_start = 0x20000000u;
inline constexpr u32 guest_heap_limit = 0x60000000u;

struct GuestHeap {
  u32 heap_top = guest_heap_start;
  std::unordered_map<u32, std::vector<u32>> free_lists;  // rounded size -> addresses, newest last
};

u32 guest_heap_alloc(CpuState& c, u32 size);
void guest_heap_free(CpuState& c, u32 address);

}  // namespace recomp
