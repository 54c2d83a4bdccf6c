// Calling user32 and gdi32 handlers the way the game's code does.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <optional>
#include <string_view>
#include <vector>

#include "guest_harness.h"
#include "kernel32_test_support.h"  // guard_untouched

namespace recomp::testing {

inline constexpr u32 user32_return_address = 0x7E57B000u;

// Calls a handler with its stdcall arguments (the first nearest the return
// address), checks the import-handler rule (the return address into
// `return_check`; the return address and `pops` arguments removed, all of
// them unless said) and gives EAX.
inline u32 call_handler(GuestHarness& t, HostFunction handler, const std::vector<u32>& arguments,
                        std::optional<unsigned> pops = std::nullopt) {
  if (!handler) {
    ADD_FAILURE() << "no handler";
    return 0;
  }
  for (auto word = arguments.rbegin(); word != arguments.rend(); ++word) push32(t.c, *word);
  push32(t.c, user32_return_address);
  const u32 esp = t.c.esp;
  handler(t.c);
  EXPECT_EQ(t.c.return_check, user32_return_address);
  EXPECT_EQ(t.c.esp, esp + 4 + 4 * pops.value_or(static_cast<unsigned>(arguments.size())));
  return t.c.eax;
}

// Writes the bytes and, unless told not to, a zero byte after them.
inline void put_text(GuestHarness& t, u32 address, std::string_view bytes, bool terminated = true) {
  std::memcpy(t.c.memory + address, bytes.data(), bytes.size());
  if (terminated) t.c.memory[address + bytes.size()] = 0;
}

inline std::string get_text(GuestHarness& t, u32 address, std::size_t count) {
  return std::string(reinterpret_cast<const char*>(t.c.memory + address), count);
}

}  // namespace recomp::testing
