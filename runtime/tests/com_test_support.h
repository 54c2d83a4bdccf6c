// Calling a guest COM object's method the way the game's code does: the
// arguments and the object on the guest stack, a call through the vtable slot.
#pragma once

#include <gtest/gtest.h>

#include <vector>

#include "cpu/calls.h"
#include "guest_harness.h"

namespace recomp::testing {

inline constexpr u32 com_return_address = 0x7E57C000u;

// Calls the method at `offset` of the object's vtable with the arguments after
// `this`, checks that it popped them all and gives EAX.
inline u32 call_method(GuestHarness& t, u32 object, u32 offset, const std::vector<u32>& arguments = {}) {
  for (auto word = arguments.rbegin(); word != arguments.rend(); ++word) push32(t.c, *word);
  push32(t.c, object);
  push32(t.c, com_return_address);
  const u32 esp = t.c.esp;
  call_guest_address(t.c, rd32(t.c, rd32(t.c, object) + offset));
  EXPECT_EQ(t.c.return_check, com_return_address) << "method 0x" << std::hex << offset;
  EXPECT_EQ(t.c.esp, esp + 8 + 4 * arguments.size()) << "method 0x" << std::hex << offset;
  return t.c.eax;
}

// An import handler called with its stdcall arguments.
inline u32 call_entry(GuestHarness& t, HostFunction handler, const std::vector<u32>& arguments) {
  EXPECT_NE(handler, nullptr);
  if (!handler) return 0;
  for (auto word = arguments.rbegin(); word != arguments.rend(); ++word) push32(t.c, *word);
  push32(t.c, com_return_address);
  const u32 esp = t.c.esp;
  handler(t.c);
  EXPECT_EQ(t.c.return_check, com_return_address);
  EXPECT_EQ(t.c.esp, esp + 4 + 4 * arguments.size());
  return t.c.eax;
}

}  // namespace recomp::testing
