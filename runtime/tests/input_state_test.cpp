/*
 * Checks that moving the guest's pointer stores the position with each coordinate capped on its
 * own to the last pixel of a 640 by 480 screen, so (1000, 480) ends at (639, 479).
 */
#include "host/video/input_state.h"

#include <gtest/gtest.h>

#include "host/machine_state.h"

namespace recomp {
namespace {

TEST(WarpGuestPointer, MovesThePointerCappedToTheScreen) {
  struct Case {
    u32 x, y, expected_x, expected_y;
  };
  const Case cases[] = {
      {304, 184, 304, 184},     {0, 0, 0, 0}, {639, 479, 639, 479}, {1000, 480, 639, 479},
      {0xFFFFFFFBu, 7, 639, 7},  // unsigned: a negative value lands on the far edge
  };
  for (const Case& k : cases) {
    MachineState m;
    warp_guest_pointer(m, k.x, k.y);
    EXPECT_EQ(m.window.pointer_x, k.expected_x) << k.x;
    EXPECT_EQ(m.window.pointer_y, k.expected_y) << k.y;
  }
}

}  // namespace
}  // namespace recomp
