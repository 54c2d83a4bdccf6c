// The recompiled-function table: guest address -> host function.
//
// An open-addressing hash map with linear probing over a power-of-two array,
// kept at most half full. Every indirect call, every jump out of a translated
// function and every call by name looks an address up here, so a lookup is a
// multiply, a shift and (almost always) one compare. The array is never
// empty and its mask is kept beside it, so a lookup reads nothing else.
#pragma once

#include <vector>

#include "cpu/types.h"

namespace recomp {

struct CpuState;
using HostFunction = void (*)(CpuState&);

// One entry of a build's table of translated functions.
struct FunctionEntry {
  u64 address;  // only the low 32 bits are used
  HostFunction function;
};

struct FunctionSlot {
  u32 address = 0;
  HostFunction function = nullptr;  // nullptr marks an empty slot
};

struct RecompiledFunctionTable {
  std::vector<FunctionSlot> slots = std::vector<FunctionSlot>(2);  // size is a power of two, at least 2
  u32 mask = 1;    // slots.size() - 1
  u32 shift = 31;  // 32 - log2(slots.size())
  std::size_t count = 0;
};

// Makes room for `entries` functions without rehashing.
void reserve_functions(RecompiledFunctionTable& table, std::size_t entries);

// Adds the function at `address`, replacing one already there. A null
// function is ignored.
void insert_function(RecompiledFunctionTable& table, u32 address, HostFunction function);

inline HostFunction find_function(const RecompiledFunctionTable& table, u32 address) {
  const FunctionSlot* slots = table.slots.data();
  u32 i = (address * 0x9E3779B1u) >> table.shift;
  for (;;) {
    const FunctionSlot& slot = slots[i];
    // An empty slot holds address 0 and no function, so a hit on one (when
    // looking up 0) gives "none" as well.
    if (slot.address == address) return slot.function;
    if (!slot.function) return nullptr;
    i = (i + 1) & table.mask;
  }
}

}  // namespace recomp
