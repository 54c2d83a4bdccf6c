// The DOS release's bearing between two points.
#include <cmath>
#include <numbers>

#include "platform_layer_fixture.h"

namespace kolv::testing {
namespace {

class AngleBetweenPointsDosTest : public DosPlatformLayerTest {
 protected:
  AngleBetweenPointsDosTest() {
    // A different factor per quadrant shows which one a bearing used.
    recomp::store_guest_double(t.c, Dos::angle_factor_right_up, degrees);
    // Halving the factor from one quadrant to the next makes a wrong pick visible in the result,
    // since equal factors would hide it.
    recomp::store_guest_double(t.c, Dos::angle_factor_right_down, degrees * 0.5);
    recomp::store_guest_double(t.c, Dos::angle_factor_left_down, degrees * 0.25);
    recomp::store_guest_double(t.c, Dos::angle_factor_left_up, degrees * 0.125);
    stub(Dos::truncate_toward_zero, {.body = [](CpuState& c) { recomp::st(c, 0) = std::trunc(recomp::st(c, 0)); }});
  }
  static constexpr double degrees = 180.0 / std::numbers::pi;

  u32 bearing(recomp::i32 x1, recomp::i32 y1, recomp::i32 x2, recomp::i32 y2) {
    t.c.eax = static_cast<u32>(x1), t.c.ebx = static_cast<u32>(y1);
    t.c.ecx = static_cast<u32>(x2), t.c.edx = static_cast<u32>(y2);
    // Arbitrary marks in registers that carry no argument, so a routine that uses one without
    // restoring it is caught below.
    t.c.esi = 0x51, t.c.edi = 0xD1, t.c.ebp = 0xB9;
    const unsigned top = t.c.fpu_top;
    const u16 control = t.c.fpu_control;
    run(Dos::angle_between_points);
    EXPECT_EQ(t.c.ebx, static_cast<u32>(y1));
    EXPECT_EQ(t.c.ecx, static_cast<u32>(x2));
    EXPECT_EQ(t.c.edx, static_cast<u32>(y2));
    EXPECT_EQ(t.c.esi, 0x51u);
    EXPECT_EQ(t.c.edi, 0xD1u);
    EXPECT_EQ(t.c.ebp, 0xB9u);
    EXPECT_EQ(t.c.fpu_top, top);
    EXPECT_EQ(t.c.fpu_control, control);
    return t.c.eax;
  }
};

TEST_F(AngleBetweenPointsDosTest, AxesNeedNoArcTangent) {
  struct Case {
    recomp::i32 x1, y1, x2, y2;
    u32 degrees;
  };
  const Case cases[] = {
      {100, 100, 100, 100, 0},  // equal points
      {100, 100, 100, 40, 0},   // straight up
      {100, 100, 100, 160, 180},
      {100, 100, 160, 100, 90},
      {100, 100, 40, 100, 270},
      {0, 0, 65535, 0, 90},
      {65535, 0, 0, 0, 270},
  };
  for (const Case& k : cases) {
    EXPECT_EQ(bearing(k.x1, k.y1, k.x2, k.y2), k.degrees) << k.x1 << "," << k.y1 << " to " << k.x2 << "," << k.y2;
  }
  // Points on a shared axis, and equal points, must be answered before the ratio is formed, where
  // a zero divisor could otherwise arise.
  EXPECT_TRUE(calls_of(Dos::truncate_toward_zero).empty());
}

TEST_F(AngleBetweenPointsDosTest, EachQuadrantTakesItsRatioFactorAndOffset) {
  struct Case {
    recomp::i32 dx, dy;
    u32 degrees;
  };
  // The ratio is taken from the axis that opens the quadrant, so it flips between neighbours.
  // Offset (1, 10) gives 10/1: atan is 84.29 degrees, halved to 42.14, so 90 + 42 = 132. Offset
  // (-1, 10) gives 1/10: 5.71 times 0.25 is 1.43, so 181.
  const Case cases[] = {
      {1, -10, static_cast<u32>(std::trunc(std::atan(0.1) * degrees))},
      {1, 10, 90 + static_cast<u32>(std::trunc(std::atan(10.0) * degrees * 0.5))},
      {-1, 10, 180 + static_cast<u32>(std::trunc(std::atan(0.1) * degrees * 0.25))},
      {-10, -1, 270 + static_cast<u32>(std::trunc(std::atan(0.1) * degrees * 0.125))},
  };
  for (const Case& k : cases) {
    EXPECT_EQ(bearing(500, 500, 500 + k.dx, 500 + k.dy), k.degrees) << k.dx << "," << k.dy;
  }
  EXPECT_EQ(calls_of(Dos::truncate_toward_zero).size(), std::size(cases));
}

TEST_F(AngleBetweenPointsDosTest, RoundsTowardZeroNeverToNearest) {
  // atan(0.5) is 26.57 degrees: 26, not 27.
  EXPECT_EQ(bearing(0, 20, 10, 0), 26u);
  // atan(2) is 63.43 degrees, halved by the second quadrant's factor: 31.7.
  EXPECT_EQ(bearing(0, 0, 10, 20), 90u + 31u);
}

}  // namespace
}  // namespace kolv::testing
