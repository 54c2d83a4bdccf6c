/*
 * Checks how the difference between two points becomes one of eight direction codes, counted
 * clockwise from 0 for up, and which registers or register halves survive the run.
 */
#include "shots/shot_direction.h"

#include "shot_fixture.h"

namespace kolv::testing {
namespace {

template <class L>
class DirectionFromDelta : public ShotHarness<L> {};
TYPED_TEST_SUITE(DirectionFromDelta, Releases);

TYPED_TEST(DirectionFromDelta, EightWaysWithTheirUnevenBoundaries) {
  using L = TypeParam;
  struct Case {
    i16 dx, dy;
    u8 code;
  };
  // The boundaries lie near a slope of 2 to 1 but differ by side: (4, -2) is still 2 while (-4,
  // -2) is already 7, and (3, -7) is 0 while (3, 7) stays 3.
  const Case cases[] = {
      {0, 0, 5},   {1, 0, 2},   {-1, 0, 5},  {-2, 0, 6},  {0, -1, 0},   {0, 1, 5},    {0, 2, 4},
      {1, 1, 3},   {1, -1, 1},  {-1, -1, 7}, {-1, 1, 5},  {2, 1, 2},    {1, 2, 3},    {4, -2, 2},
      {4, -3, 1},  {-4, -2, 7}, {-4, -3, 7}, {4, 3, 3},   {-4, 2, 5},   {3, -6, 1},   {3, -7, 0},
      {-3, -7, 0}, {3, 7, 3},   {-3, 7, 5},  {100, 0, 2}, {-100, 0, 6}, {0, -100, 0}, {0, 100, 4},
  };
  // The same deltas from two places, one of them across the 16-bit wrap.
  const std::pair<u16, u16> origins[] = {{1000, 2000}, {65533, 2}};
  for (const auto& [x1, y1] : origins) {
    for (const Case& k : cases) {
      this->t.poison_registers();
      this->t.c.eax = 0x12340000u | x1, this->t.c.ebx = 0x56780000u | y1;
      // From x = 65533 a dx of 4 ends at x = 1, so the code comes out right only if the difference
      // is taken as a signed 16-bit value.
      this->t.c.ecx = 0x9ABC0000u | static_cast<u16>(x1 + k.dx);
      this->t.c.edx = 0xDEF00000u | static_cast<u16>(y1 + k.dy);
      const CpuState before = this->t.c;
      this->run(L::direction_from_delta);
      EXPECT_EQ(this->t.c.eax & 0xFF, k.code) << k.dx << "," << k.dy;
      EXPECT_EQ(this->t.c.eax >> 16, 0x1234u);
      EXPECT_EQ(this->t.c.ebx, 0x56780000u | static_cast<u16>(k.dy < 0 ? -k.dy : k.dy));
      EXPECT_EQ(this->t.c.ecx >> 16, 0x9ABCu);
      EXPECT_EQ(this->t.c.esi, (before.esi & 0xFFFF0000u) | x1);
      EXPECT_EQ(this->t.c.edi, (before.edi & 0xFFFF0000u) | y1);
      EXPECT_EQ(this->t.c.edx, before.edx);
      EXPECT_EQ(this->t.c.ebp, before.ebp);
    }
  }
}

}  // namespace
}  // namespace kolv::testing
