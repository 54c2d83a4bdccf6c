// Circles around map positions over both releases: the midpoint steps of
// the octant, the eight points of each in view coordinates, the dotted
// circle's phase, and the view one smaller while the points are plotted.
#include <tuple>

#include "driver_fixture.h"

namespace kolv::testing {
namespace {

// One call of the point plot: the point, the step's offsets of its half
// (SI, DI), the colour in DX and EBP, the view size.
struct Point {
  i16 x, y;
  u16 si, di;
  u16 dx;
  u32 ebp;
  u16 width, height;
};

template <class L>
class CircleTest : public DriverTest<L> {
 protected:
  CircleTest() {
    this->stub_all_slots();
    this->put(L::view_width, 272);
    this->put(L::view_height, 184);
    this->put(L::camera_x, 1000);
    this->put(L::camera_y, 2000);
    this->stub_slot(slot::plot_point, {.body = [this](CpuState& c) {
                                         points.push_back({static_cast<i16>(recomp::ax(c)), static_cast<i16>(recomp::bx(c)),
                                                           recomp::si(c), recomp::di(c), recomp::dx(c), c.ebp,
                                                           recomp::get(c, L::view_width),
                                                           recomp::get(c, L::view_height)});
                                       }});
  }
  void circle(recomp::Routine r, u16 x, u16 y, u16 radius, u32 colour = 0x1234002A) {
    points.clear();
    this->t.c.eax = 0xAAAA0000u | x, this->t.c.ebx = 0xBBBB0000u | y;
    this->t.c.ebp = 0xEEEE0000u | radius, this->t.c.ecx = colour;
    this->run(r);
  }
  // The (x, y) offsets of each plotted step.
  std::vector<std::pair<u16, u16>> steps() const {
    std::vector<std::pair<u16, u16>> out;
    for (std::size_t i = 0; i < points.size(); i += 8) out.emplace_back(points[i].si, points[i].di);
    return out;
  }
  std::vector<Point> points;
};

TYPED_TEST_SUITE(CircleTest, Releases);

using Steps = std::vector<std::pair<u16, u16>>;

TYPED_TEST(CircleTest, TheOctantStepsFollowTheMidpointMethod) {
  using L = TypeParam;
  const std::pair<u16, Steps> cases[] = {
      {0, {{0, 0}}},
      {1, {{1, 0}}},
      {2, {{2, 0}, {2, 1}}},
      {10, {{10, 0}, {10, 1}, {10, 2}, {10, 3}, {9, 4}, {9, 5}, {8, 6}, {7, 7}}},
      {0x8005, {{0x8005, 0}}},  // a negative radius: one step
  };
  for (const auto& [radius, expected] : cases) {
    this->circle(L::draw_circle, 1100, 2050, radius);
    EXPECT_EQ(this->steps(), expected) << radius;
    EXPECT_EQ(this->points.size(), 8 * expected.size());
  }
  EXPECT_EQ(this->slot_calls(slot::begin_direct_drawing).size(), 5u);
}

TYPED_TEST(CircleTest, EachStepGivesItsEightPointsInViewCoordinates) {
  using L = TypeParam;
  this->circle(L::draw_circle, 1100, 2050, 2);
  std::vector<std::pair<i16, i16>> got;
  for (const Point& p : this->points) got.emplace_back(p.x, p.y);
  // Centre (100, 50); steps (2, 0) and (2, 1).
  const std::vector<std::pair<i16, i16>> expected = {
      {102, 50}, {98, 50},  {102, 50}, {98, 50},  {100, 52}, {100, 48}, {100, 48}, {100, 52},
      {102, 51}, {98, 51},  {102, 49}, {98, 49},  {99, 52},  {99, 48},  {101, 48}, {101, 52},
  };
  EXPECT_EQ(got, expected);
  // Radius 0: the centre eight times; radius 1: the axis points twice each.
  this->circle(L::draw_circle, 1000, 2000, 0);
  for (const Point& p : this->points) EXPECT_EQ(std::make_pair(p.x, p.y), (std::pair<i16, i16>{0, 0}));
  this->circle(L::draw_circle, 1000, 2000, 1);
  got.clear();
  for (const Point& p : this->points) got.emplace_back(p.x, p.y);
  EXPECT_EQ(got, (std::vector<std::pair<i16, i16>>{{1, 0}, {-1, 0}, {1, 0}, {-1, 0}, {0, 1}, {0, -1}, {0, -1}, {0, 1}}));
}

TYPED_TEST(CircleTest, TheColourAndTheShiftAndTheSmallerView) {
  using L = TypeParam;
  this->put(L::drawing_x_shift, 3);
  this->circle(L::draw_circle, 1000, 2000, 0, 0x5678ABCD);
  ASSERT_EQ(this->points.size(), 8u);
  for (const Point& p : this->points) {
    EXPECT_EQ(p.x, 3);
    EXPECT_EQ(p.y, 0);
    EXPECT_EQ(p.dx, 0xABCD);
    EXPECT_EQ(p.ebp, 0x5678ABCDu);
    EXPECT_EQ(p.width, 271);
    EXPECT_EQ(p.height, 183);
  }
  EXPECT_EQ(this->get(L::view_width), 272);
  EXPECT_EQ(this->get(L::view_height), 184);
  EXPECT_EQ(this->t.c.ebp, 0x5678ABCDu) << "the radius is not kept";
  EXPECT_EQ(recomp::si(this->t.c), 1003);
  EXPECT_EQ(recomp::di(this->t.c), 2000);
}

TYPED_TEST(CircleTest, TheDottedCirclePlotsOneStepInTwentyThreeFromItsPhase) {
  using L = TypeParam;
  struct Case {
    u16 radius;
    u8 phase;
    Steps steps;
  };
  const Case cases[] = {
      {40, 0, {{40, 0}, {33, 23}}},
      {40, 5, {{40, 5}, {29, 28}}},
      {10, 0, {{10, 0}}},
      {10, 22, {}},
  };
  for (const Case& k : cases) {
    this->put(L::circle_dot_phase, k.phase);
    this->t.c.ebx = 0x77000000u;
    this->circle(L::draw_dotted_circle, 1100, 2050, k.radius);
    EXPECT_EQ(this->steps(), k.steps) << k.radius << " " << int{k.phase};
    EXPECT_EQ(this->get(L::circle_dot_phase), k.phase);
  }
}

}  // namespace
}  // namespace kolv::testing
