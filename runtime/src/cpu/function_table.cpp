/*
 * Fills and grows the hash table that `find_function` probes. Insertion reserves room first and
 * then places the entry, which keeps an empty slot available to end every probe.
 */
#include "cpu/function_table.h"

#include <bit>

namespace recomp {
namespace {

// The top bits of the product form the index: 16 slots give shift 28 and indices 0 to 15.
std::size_t home(const RecompiledFunctionTable& table, u32 address) { return (address * 0x9E3779B1u) >> table.shift; }

void place(RecompiledFunctionTable& table, u32 address, HostFunction function) {
  for (std::size_t i = home(table, address);; i = (i + 1) & table.mask) {
    FunctionSlot& slot = table.slots[i];
    // Tested before the address, because an empty slot also holds address 0.
    if (!slot.function) {
      slot = {address, function};
      ++table.count;
      return;
    }
    if (slot.address == address) {
      slot.function = function;
      return;
    }
  }
}

void rehash(RecompiledFunctionTable& table, std::size_t capacity) {
  std::vector<FunctionSlot> old = std::move(table.slots);
  table.slots.assign(capacity, FunctionSlot{});
  table.mask = static_cast<u32>(capacity - 1);
  table.shift = 32 - static_cast<u32>(std::countr_zero(capacity));
  // `place` counts each entry again.
  table.count = 0;
  for (const FunctionSlot& slot : old)
    if (slot.function) place(table, slot.address, slot.function);
}

}  // namespace

void reserve_functions(RecompiledFunctionTable& table, std::size_t entries) {
  // Doubling keeps the table at most half full: 8 entries need 16 slots, 9 need 32.
  std::size_t capacity = std::bit_ceil(entries * 2 < 16 ? std::size_t{16} : entries * 2);
  if (capacity > table.slots.size()) rehash(table, capacity);
}

void insert_function(RecompiledFunctionTable& table, u32 address, HostFunction function) {
  if (!function) return;
  reserve_functions(table, table.count + 1);
  place(table, address, function);
}

}  // namespace recomp
