// Calling kernel32 handlers the way the game's code does, and reading and
// writing guest bytes around them.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <string_view>
#include <vector>

#include "guest_harness.h"
#include "host/kernel32/kernel32_names.h"

namespace recomp::testing {

inline constexpr u32 kernel32_return_address = 0x7E57A000u;

// Calls a kernel32 function through the name table with its stdcall
// arguments (the first nearest the return address), checks the import-handler
// rule (the return address into `return_check`, the return address and all
// the given arguments removed) and gives EAX.
inline u32 call_kernel32(GuestHarness& t, std::string_view name, const std::vector<u32>& arguments) {
  const HostFunction handler = match_kernel32_name(name);
  if (!handler) {
    ADD_FAILURE() << "no handler for " << name;
    return 0;
  }
  for (auto word = arguments.rbegin(); word != arguments.rend(); ++word) push32(t.c, *word);
  push32(t.c, kernel32_return_address);
  const u32 esp = t.c.esp;
  handler(t.c);
  EXPECT_EQ(t.c.return_check, kernel32_return_address) << name;
  EXPECT_EQ(t.c.esp, esp + 4 + 4 * arguments.size()) << name;
  return t.c.eax;
}

inline void put_bytes(GuestHarness& t, u32 address, const std::vector<u8>& bytes) {
  std::memcpy(t.c.memory + address, bytes.data(), bytes.size());
}

inline std::vector<u8> get_bytes(GuestHarness& t, u32 address, std::size_t count) {
  return std::vector<u8>(t.c.memory + address, t.c.memory + address + count);
}

inline std::vector<u16> get_units(GuestHarness& t, u32 address, std::size_t count) {
  std::vector<u16> units(count);
  std::memcpy(units.data(), t.c.memory + address, 2 * count);
  return units;
}

// Whether the host bytes past the 4 GiB guest space are still untouched.
inline bool guard_untouched(GuestHarness& t) {
  for (u64 i = 0; i < guest_space_guard; ++i)
    if (t.c.memory[guest_space_size + i] != 0) return false;
  return true;
}

}  // namespace recomp::testing
