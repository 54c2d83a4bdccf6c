/*
 * Checks three small guest routines: a code for special calendar dates, the angle between two
 * points, and the thinning of a chain of points. Each test puts its input into guest memory or on
 * the guest stack, runs the translated routine through the fixture's call, and compares the
 * result. Leftover register values count as part of the result too, so a rewrite that returns the
 * right number but leaves other registers behind fails here.
 */
#include <cmath>

#include "shell_fixture.h"

namespace kolv::testing {
namespace {

TEST_F(ShellTest, SpecialDatesOfTheCalendar) {
  u32 month = 0, day = 0;
  stub_import(L::import_GetLocalTime, "GetLocalTime", 1, [&](CpuState& c) {
    const u32 record = recomp::stack_argument(c, 1);
    // Month and day sit at offsets 2 and 6 of the SYSTEMTIME record, with the weekday between
    // them. The swapped cases 25/12 and 17/9 would give a code if the two were read the wrong way
    // round.
    wr16(c, record + 2, month);
    wr16(c, record + 6, day);
  });
  const std::tuple<u32, u32, u32> cases[] = {{12, 25, 1}, {9, 17, 2}, {4, 1, 3},   {12, 24, 0},
                                             {1, 1, 0},   {5, 1, 0},  {25, 12, 0}, {17, 9, 0}};
  for (const auto& [m, d, code] : cases) {
    month = m, day = d;
    call(L::special_date_code);
    EXPECT_EQ(recomp::al(t.c), code) << m << "/" << d;
    EXPECT_EQ(recomp::ah(t.c), 0);
    EXPECT_EQ(recomp::cx(t.c), d);
  }
}

class BearingTest : public ShellTest {
 protected:
  BearingTest() {
    recomp::store_guest_float(t.c, L::bearing_zero, 0.0);
    recomp::store_guest_double(t.c, L::bearing_first_quadrant_factor, 180 / M_PI);
    recomp::store_guest_double(t.c, L::bearing_factor, -180 / M_PI);
  }
  u32 bearing(i32 x1, i32 y1, i32 x2, i32 y2) {
    // The x87 stack top must come back unchanged, or repeated calls would fill its eight
    // registers.
    const unsigned top = t.c.fpu_top;
    const u32 result = call(L::angle_between_points,
                            {static_cast<u32>(x1), static_cast<u32>(y1), static_cast<u32>(x2), static_cast<u32>(y2)});
    EXPECT_EQ(t.c.fpu_top, top);
    return result;
  }
};

TEST_F(BearingTest, AxesNeedNoArcTangent) {
  // Angles run clockwise from straight up, with y growing downward: (0, -5) is 0 and (5, 0) is 90.
  // ECX is left with the y difference and EDX with the x difference.
  const std::tuple<i32, i32, u32, u32, u32> cases[] = {{0, 0, 0, 0, 0},
                                                       {0, 5, 180, 5, 0},
                                                       {0, -5, 0, static_cast<u32>(-5), 0},
                                                       {5, 0, 90, 0, 5},
                                                       {-5, 0, 270, 0, static_cast<u32>(-5)}};
  for (const auto& [x2, y2, degrees, ecx, edx] : cases) {
    EXPECT_EQ(bearing(0, 0, x2, y2), degrees) << x2 << "," << y2;
    EXPECT_EQ(t.c.ecx, ecx);
    EXPECT_EQ(t.c.edx, edx);
  }
  EXPECT_TRUE(t.calls().empty());
}

TEST_F(BearingTest, QuadrantsAreCutTowardZero) {
  const double deg = 180 / M_PI;
  // atan(0.1) is 5.71 degrees and atan(10) is 84.29, so the first four cases give 5, 174, 185 and
  // 354; rounding would turn the 5 into 6.
  const std::tuple<i32, i32, u32> cases[] = {
      {1, -10, static_cast<u32>(std::trunc(std::atan(0.1) * deg))},
      {1, 10, 90 + static_cast<u32>(std::trunc(std::atan(10.0) * deg))},
      {-1, 10, 180 + static_cast<u32>(std::trunc(std::atan(0.1) * deg))},
      {-1, -10, 270 + static_cast<u32>(std::trunc(std::atan(10.0) * deg))},
      {65535, 1, 90},
  };
  for (const auto& [dx, dy, degrees] : cases) {
    EXPECT_EQ(bearing(100, 100, 100 + dx, 100 + dy), degrees) << dx << "," << dy;
    EXPECT_EQ(t.c.ecx, t.c.eax);
  }
}

TEST_F(ShellTest, CollinearPointsAreRemovedFromTheChain) {
  const u32 chain = 0x100000, records = 0x110000;
  const auto lay_out = [&](const std::vector<std::pair<i16, i16>>& points) {
    for (u32 i = 0; i < points.size(); ++i) {
      const u32 r = records + 8 * i;
      wr16(t.c, r, static_cast<u16>(points[i].first));
      wr16(t.c, r + 2, static_cast<u16>(points[i].second));
      wr32(t.c, r + 4, i + 1 < points.size() ? r + 8 : 0);
      wr32(t.c, chain + 4 * i, r);
    }
    wr32(t.c, chain + 4 * static_cast<u32>(points.size()), 0);
  };
  lay_out({{0, 0}, {0, 1}, {0, 2}, {1, 2}, {2, 2}});
  EXPECT_EQ(call(L::remove_collinear_points, {chain, 5}), 3u);
  EXPECT_EQ(rd32(t.c, records + 4), records + 16);
  EXPECT_EQ(rd32(t.c, records + 16 + 4), records + 32);
  // Points 1 and 3 lie inside straight runs; both dwords of their records are overwritten with
  // ones, while point 2 is a corner and stays.
  for (u32 removed : {1u, 3u}) {
    EXPECT_EQ(rd32(t.c, records + 8 * removed), 0xFFFFFFFFu);
    EXPECT_EQ(rd32(t.c, records + 8 * removed + 4), 0xFFFFFFFFu);
  }
  lay_out({{4, 0}, {4, 3}, {4, 7}, {4, 9}});
  EXPECT_EQ(call(L::remove_collinear_points, {chain, 4}), 2u);
  EXPECT_EQ(rd32(t.c, records + 4), records + 24);
  // Three points in line are laid out, but with a count below three the middle record must keep
  // its value.
  for (u32 count : {0u, 1u, 2u}) {
    lay_out({{0, 0}, {0, 1}, {0, 2}});
    EXPECT_EQ(call(L::remove_collinear_points, {chain, count}), count);
    EXPECT_EQ(rd32(t.c, records + 8), 1u << 16);
  }
  lay_out({{0, 0}, {1, 1}, {2, 0}, {3, 1}});
  EXPECT_EQ(call(L::remove_collinear_points, {chain, 4}), 4u);
}

}  // namespace
}  // namespace kolv::testing
