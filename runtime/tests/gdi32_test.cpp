/*
 * Checks GetDeviceCaps against a table in which only indices 12 and 14 give a value other than 0,
 * and other device contexts, even 0, get the same answers.
 */
#include <gtest/gtest.h>

#include "host/gdi32/gdi32_names.h"
#include "user32_test_support.h"

namespace recomp {
namespace {

TEST(Gdi32DeviceCaps, DescribesTheFixedScreen) {
  struct Case {
    u32 device_context, index, expected;
  };
  const Case cases[] = {
      {32, 12, 16},  // BITSPIXEL
      {32, 14, 1},   // PLANES
      {0, 12, 16},  {0xDEADBEEFu, 14, 1},
      {32, 8, 0},   // HORZRES
      {32, 10, 0},  // VERTRES
      {32, 24, 0},  // NUMCOLORS
      {32, 13, 0}, {32, 0x10C, 0}, {32, 0xFFFFFFFFu, 0},
  };
  // One harness serves all the cases.
  testing::GuestHarness t;
  for (const Case& k : cases)
    EXPECT_EQ(testing::call_handler(t, match_gdi32_name("GetDeviceCaps"), {k.device_context, k.index}), k.expected)
        << k.index;
}

}  // namespace
}  // namespace recomp
