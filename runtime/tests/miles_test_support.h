// Calling the Miles entry points the way the DOS release's code does: the
// arguments stay on the stack for the caller, the result comes in EAX.
#pragma once

#include <gtest/gtest.h>

#include <vector>

#include "guest_harness.h"
#include "host/miles/miles.h"

namespace recomp::testing {

inline constexpr u32 miles_return_address = 0x7E57C000u;

inline u32 call_miles(GuestHarness& t, HostFunction entry, const std::vector<u32>& arguments) {
  for (auto word = arguments.rbegin(); word != arguments.rend(); ++word) push32(t.c, *word);
  push32(t.c, miles_return_address);
  const u32 esp = t.c.esp;
  entry(t.c);
  EXPECT_EQ(t.c.return_check, miles_return_address);
  EXPECT_EQ(t.c.esp, esp + 4);  // the caller removes the arguments
  t.c.esp += 4 * static_cast<u32>(arguments.size());
  return t.c.eax;
}

}  // namespace recomp::testing
