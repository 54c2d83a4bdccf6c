/*
 * Runs the DOS routine that starts a straight move from (1000, 1000) and checks the line fields it
 * writes into the object. The fixture turns an offset into a target point, checks the registers
 * that must survive, and returns the carry flag. Carry set means the object already stands on the
 * target, so nothing is started.
 */
#include <gtest/gtest.h>

#include "handler_world.h"

namespace kolv::testing {
namespace {

class StraightMove : public HandlerWorld<Dos> {
 public:
  StraightMove() {
    stub(Dos::set_object_counter_from_table);
    set_word(object + 44, 1000);
    set_word(object + 46, 1000);
  }
  bool move(i16 dx, i16 dy) {
    t.c.eax = 0xAAAA0000u | static_cast<u16>(1000 + dx);
    t.c.ebx = 0xBBBB0000u | static_cast<u16>(1000 + dy);
    t.c.edx = 0xDDDDDD00u;
    t.c.esi = 0x5151;
    run_on_object(Dos::start_straight_move_to_point);
    EXPECT_EQ(t.c.eax >> 16, 0xAAAAu);
    // DL is left out of this check, so the routine may change it, but the upper 24 bits must
    // survive.
    EXPECT_EQ(t.c.edx & 0xFFFFFF00u, 0xDDDDDD00u);
    EXPECT_EQ(t.c.esi, 0x5151u);
    return t.c.cf;
  }
};

TEST_F(StraightMove, TheTargetItselfIsNoMove) {
  set_byte(object + 50, 7);
  EXPECT_TRUE(move(0, 0));
  EXPECT_EQ(byte(object + 50), 7);
  EXPECT_TRUE(calls().empty());
}

TEST_F(StraightMove, TheLineFieldsAndTheFacing) {
  struct Case {
    i16 dx, dy;
    u8 handler, step, direction;
    u16 major, minor;
  };
  // Half the longer distance separates an axis facing from a diagonal one, and a tie depends on
  // the octant: (10, -5) stays at 2 while (-10, -5) turns to 7. For (0, 1) the half is 0, so a
  // minor distance of 0 is already a tie and gives 5.
  const Case cases[] = {
      {10, 0, 0, 1, 2, 10, 0},   {10, -5, 0, 255, 2, 10, 5}, {10, -6, 0, 255, 1, 10, 6},
      {10, 6, 0, 1, 3, 10, 6},   {-10, -5, 4, 255, 7, 10, 5}, {-10, -4, 4, 255, 6, 10, 4},
      {-10, 5, 4, 1, 5, 10, 5},  {0, -8, 6, 255, 0, 8, 0},   {0, 1, 6, 1, 5, 1, 0},
      {0, 2, 6, 1, 4, 2, 0},     {-1, 0, 4, 1, 5, 1, 0},     {3, 7, 2, 1, 3, 7, 3},
      {4, -7, 2, 255, 1, 7, 4},  {2, -7, 2, 255, 0, 7, 2},   {-4, -7, 6, 255, 7, 7, 4},
      {-3, -7, 6, 255, 0, 7, 3},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(::testing::Message() << k.dx << "," << k.dy);
    set_byte(object + 111, 0xFF);
    set_byte(object + 50, 9);
    EXPECT_FALSE(move(k.dx, k.dy));
    EXPECT_EQ(byte(object + 126), k.handler);
    EXPECT_EQ(byte(object + 64), k.step);
    EXPECT_EQ(byte(object + 57), k.direction);
    EXPECT_EQ(word(object + 72), k.major);
    EXPECT_EQ(word(object + 74), k.major);
    EXPECT_EQ(word(object + 76), k.major / 2);
    EXPECT_EQ(word(object + 78), k.minor);
    // Only bit 2 is cleared; the other bits of the byte must stay.
    EXPECT_EQ(byte(object + 111), 0xFB);
    EXPECT_EQ(byte(object + 50), 0);
  }
  EXPECT_EQ(calls_of(Dos::set_object_counter_from_table).size(), std::size(cases));
}

}  // namespace
}  // namespace kolv::testing
