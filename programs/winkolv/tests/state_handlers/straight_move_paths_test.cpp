// The straight move's facings that only one side of each compare reaches,
// and the registers the set-up leaves alone.
#include <gtest/gtest.h>

#include "handler_world.h"

namespace kolv::testing {
namespace {

class HandlersPathsStraightMove : public HandlerWorld<Dos> {
 public:
  HandlersPathsStraightMove() {
    stub(Dos::set_object_counter_from_table);
    set_word(object + 44, 1000);
    set_word(object + 46, 1000);
  }
};

TEST_F(HandlersPathsStraightMove, TheOtherSideOfEachFacingCompare) {
  struct Case {
    i16 dx, dy;
    u8 handler, direction;
  };
  const Case cases[] = {
      {2, 7, 2, 4},     // right, y-major, below: 2 < 3
      {10, 5, 0, 2},    // right, x-major, below: 5 is not above half of 10
      {-10, 4, 4, 6},   // left, x-major, below: 5 > 4
      {-3, 7, 6, 5},    // left, y-major, below: 3 is not below 3
      {-2, 7, 6, 4},    // left, y-major, below: 2 < 3
      {1, -1, 0, 1},    // right, x-major at the diagonal: 1 > half of 1
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(::testing::Message() << k.dx << "," << k.dy);
    t.c.eax = 0xAAAA0000u | static_cast<u16>(1000 + k.dx);
    t.c.ebx = 0xBBBB0000u | static_cast<u16>(1000 + k.dy);
    t.c.ecx = 0xCCCC0000u;
    t.c.edx = 0xDDDDDD00u;
    t.c.edi = 0xE0E0E0E0u;
    run_on_object(Dos::start_straight_move_to_point);
    EXPECT_FALSE(t.c.cf);
    EXPECT_EQ(byte(object + 126), k.handler);
    EXPECT_EQ(byte(object + 57), k.direction);
    EXPECT_EQ(t.c.eax >> 16, 0xAAAAu);
    EXPECT_EQ(t.c.ebx >> 16, 0xBBBBu);
    EXPECT_EQ(t.c.ecx >> 16, 0xCCCCu);
    EXPECT_EQ(t.c.edx >> 8, 0xDDDDDDu);
    EXPECT_EQ(t.c.edi, 0xE0E0E0E0u);
    EXPECT_EQ(t.c.ebp, object);
  }
}

// Only both coordinates equal are no move: the same x alone or the same y
// alone still sets the line up.
TEST_F(HandlersPathsStraightMove, OneEqualCoordinateIsStillAMove) {
  for (auto [x, y] : {std::pair<u16, u16>{1000, 1003}, std::pair<u16, u16>{997, 1000}}) {
    SCOPED_TRACE(::testing::Message() << x << "," << y);
    set_byte(object + 50, 9);
    t.c.eax = x;
    t.c.ebx = y;
    run_on_object(Dos::start_straight_move_to_point);
    EXPECT_FALSE(t.c.cf);
    EXPECT_EQ(byte(object + 50), 0);
    EXPECT_EQ(word(object + 72), 3);
  }
}

}  // namespace
}  // namespace kolv::testing
