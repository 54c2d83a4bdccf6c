/*
 * Checks the routine that draws the marker of an order and counts it down. A run picks an image
 * from the marker's kind and the animation counter, takes the position from the target object or
 * from the stored point, subtracts the camera and calls the driver's draw_image, where a stub
 * records the draw. When the current object is the one set as excluded, the marker ends early, and
 * the Windows release has exceptions to that. The last test enters the routine part way, with the
 * image on the stack.
 */
#include <vector>

#include "../core_services/core_services_fixture.h"
#include "display_driver/driver.h"

namespace kolv {
namespace {

namespace kept = recomp::testing::kept_registers;

// The marker of an order, with a draw_image stub in slot 0 of the render
// driver table that records the image and view point of every draw.
template <class L>
class OrderTargetMarker : public ReleaseHarness<L> {
 public:
  void TestBody() override {}
  // The address just has to be one where the stub can sit; it is reached through the driver table,
  // not by a direct call.
  static constexpr u32 draw_image_stub = L::is_dos ? 0x1fff000 : 0x4fff00;
  // Image numbers in the non-DOS release are 11 higher for the images that the tests add this to.
  static constexpr u16 plus = L::is_dos ? 0 : 11;
  OrderTargetMarker() {
    this->set_dword(L::render_driver_table + 4 * slot::draw_image, draw_image_stub);
    // A draw passes the image in ECX and the view point in EAX and EBX. The low words are kept, so
    // a negative coordinate appears wrapped.
    this->t.stub(draw_image_stub, {.body = [this](CpuState&) {
                                     const auto& k = this->t.calls().back();
                                     draws.push_back({static_cast<u16>(k.ecx), static_cast<u16>(k.eax),
                                                      static_cast<u16>(k.ebx)});
                                   },
                                   .kept = kept::none});
    this->stub(L::current_object_record, {.body = [this](CpuState& c) {
                                            c.ebp = c.eax = this->record(this->get(L::current_object_id));
                                          },
                                          .kept = kept::none});
    this->put(L::order_marker_countdown, 23);
    // All ones means that no object is the target, and the marker stands at the stored point.
    this->put(L::order_marker_target, 0xFFFFFFFFu);
    this->put(L::order_marker_x, 500);
    this->put(L::order_marker_y, 600);
    this->put(L::camera_x, 100);
    this->put(L::camera_y, 200);
    // The tests make object 9 current to end the marker and another object to leave it alone.
    this->put(L::marker_excluded_object, this->record(9));
  }
  struct Draw {
    u16 image, x, y;
    bool operator==(const Draw&) const = default;
  };
  std::vector<Draw> draws;
};

TYPED_TEST_SUITE(OrderTargetMarker, Releases);

TYPED_TEST(OrderTargetMarker, DrawnOncePerFrameUntilTheCountdownEnds) {
  using L = TypeParam;
  this->put(L::order_marker_shape, 3);
  this->put(L::marker_animation_counter, 5);
  // Two frames more than the countdown of 23, to show that drawing stops and the count stays at 0.
  for (int frame = 0; frame < 25; ++frame) this->run(L::draw_order_target_marker);
  ASSERT_EQ(this->draws.size(), 23u);
  // Counter 5 adds 5 / 2 = 2 to the first image, and the point (500, 600) less the camera (100,
  // 200) is (400, 400).
  EXPECT_EQ(this->draws[0], (typename TestFixture::Draw{static_cast<u16>(2747 + this->plus + 2), 400, 400}));
  EXPECT_EQ(this->get(L::order_marker_countdown), 0);
}

TYPED_TEST(OrderTargetMarker, ImagesOfTheMarkerKinds) {
  using L = TypeParam;
  const u16 p = this->plus;
  struct Case {
    u16 kind, image;
    bool animated;
  };
  // Kinds without an image of their own are used directly as the image number. Of those, 2788 + p
  // is animated, while 2799 - p is the number animated in the other release and must stay still
  // here.
  const Case cases[] = {
      {0, static_cast<u16>(2775 + p), false},   {4, static_cast<u16>(2783 + p), true},
      {45, static_cast<u16>(2755 + p), true},   {3, static_cast<u16>(2747 + p), true},
      {43, static_cast<u16>(2763 + p), true},   {44, static_cast<u16>(2771 + p), true},
      {10, static_cast<u16>(2841 + p), true},   {static_cast<u16>(2788 + p), static_cast<u16>(2788 + p), true},
      {6, static_cast<u16>(2833 + p), true},    {2796, 2796, false},
      {static_cast<u16>(2799 - p), static_cast<u16>(2799 - p), false},
  };
  for (const Case& k : cases) {
    this->draws.clear();
    this->put(L::order_marker_countdown, 2);
    this->put(L::order_marker_shape, k.kind);
    // Counter 7 moves an animated image on by 7 / 2 = 3.
    this->put(L::marker_animation_counter, 7);
    this->t.c.ecx = 0xABCD0000;
    this->run(L::draw_order_target_marker);
    ASSERT_EQ(this->draws.size(), 1u);
    EXPECT_EQ(this->draws[0].image, k.image + (k.animated ? 3 : 0)) << k.kind;
    // The animated images clear the upper half of ECX.
    EXPECT_EQ(this->calls_of(recomp::Routine{this->draw_image_stub}).back().ecx >> 16, k.animated ? 0u : 0xABCDu)
        << k.kind;
  }
}

TYPED_TEST(OrderTargetMarker, AMarkerOnAnObjectFollowsItAndWrapsAtTheView) {
  using L = TypeParam;
  this->put(L::order_marker_shape, 0);
  this->put(L::order_marker_target, this->record(4));
  // The object's position replaces the stored (500, 600), and it is read again on each draw, so
  // the second draw follows the move.
  this->place_object(4, 1, 150, 20);
  this->run(L::draw_order_target_marker);
  this->place_object(4, 1, 90, 260);
  this->run(L::draw_order_target_marker);
  ASSERT_EQ(this->draws.size(), 2u);
  EXPECT_EQ(this->draws[0].x, 50);
  // 20 - 200 = -180 is passed as a wrapped word, not clamped or dropped.
  EXPECT_EQ(this->draws[0].y, static_cast<u16>(-180));
  EXPECT_EQ(this->draws[1].x, static_cast<u16>(-10));
  EXPECT_EQ(this->draws[1].y, 60);
}

TYPED_TEST(OrderTargetMarker, TheMarkerEndsWhenItsObjectIsCurrent) {
  using L = TypeParam;
  this->put(L::order_marker_shape, 3);
  this->put(L::current_object_id, 9);
  this->run(L::draw_order_target_marker);
  EXPECT_TRUE(this->draws.empty());
  // The countdown goes straight to 0, so the marker does not come back when another object becomes
  // current.
  EXPECT_EQ(this->get(L::order_marker_countdown), 0);
  // Another current object leaves it.
  this->put(L::order_marker_countdown, 5);
  this->put(L::current_object_id, 8);
  this->run(L::draw_order_target_marker);
  EXPECT_EQ(this->draws.size(), 1u);
  EXPECT_EQ(this->get(L::order_marker_countdown), 4);
}

TEST(OrderTargetMarkerWin, TheOptionAndTheApproachKeepTheMarker) {
  struct Case {
    u32 options;
    u32 route_option;
    u16 kind;
    bool approaching;
    bool drawn;
    bool asks;
  };
  // Object 9, the excluded one, is current in all five cases, so the marker ends unless an
  // exception holds. Option bit 4 counts only while the route display is off; kind 4 asks the
  // range and sight check, whose carry keeps the marker.
  const Case cases[] = {
      {4, 0, 3, false, true, false},   // the option keeps it whoever is current
      {4, 1, 3, false, false, false},  // not with the route display on
      {0, 0, 4, true, true, true},     // a target order whose goal is in reach and sight
      {0, 0, 4, false, false, true},
      {0, 0, 3, true, false, false},   // other kinds end at once
  };
  for (const Case& k : cases) {
    OrderTargetMarker<Win> s;
    s.put(Win::option_flags, k.options);
    s.put(Win::route_display_option, k.route_option);
    s.put(Win::order_marker_shape, k.kind);
    s.put(Win::current_object_id, 9);
    s.stub(Win::check_goal_in_range_and_sight, {.body = [&](CpuState& c) { c.cf = k.approaching; }, .kept = kept::none});
    // Marked registers make the later check of EBX mean something: a run that draws nothing has to
    // leave it unchanged.
    s.t.poison_registers();
    const u32 ebx = s.t.c.ebx;
    s.run(Win::draw_order_target_marker);
    EXPECT_EQ(s.draws.size(), k.drawn ? 1u : 0u) << k.options << " " << k.kind;
    const auto asked = s.calls_of(Win::check_goal_in_range_and_sight);
    ASSERT_EQ(asked.size(), k.asks ? 1u : 0u);
    // The check is asked about the current object, passed in EBP.
    if (k.asks) { EXPECT_EQ(asked[0].ebp, s.record(9)); }
    if (!k.drawn) { EXPECT_EQ(s.t.c.ebx, ebx); }
  }
}

TEST(OrderTargetMarkerWin, TheInnerEntryTakesTheImageFromTheStack) {
  OrderTargetMarker<Win> s;
  auto& c = s.t.c;
  // Entered by a jump, with the image pushed above the caller's return.
  recomp::push32(c, recomp::testing::sentinel_return_address);
  // Only the low word, 0x0AF6, is the image; the marked upper half must not reach the recorded
  // draw.
  recomp::push32(c, 0x12340AF6);
  // EAX and EBX hold a map point. The camera is subtracted after this entry: 130 - 100 = 30 and
  // 190 - 200 = -10.
  c.eax = 130;
  c.ebx = 190;
  recomp::enter_guest_function(c, Win::draw_order_target_marker_at_point.address);
  EXPECT_EQ(c.return_check, recomp::testing::sentinel_return_address);
  // The routine removes the image from the stack itself, so the return address is found and the
  // stack pointer ends where it began.
  EXPECT_EQ(c.esp, recomp::testing::initial_stack_pointer);
  ASSERT_EQ(s.draws.size(), 1u);
  EXPECT_EQ(s.draws[0], (OrderTargetMarker<Win>::Draw{0x0AF6, 30, static_cast<u16>(-10)}));
  EXPECT_EQ(s.calls().back(), s.draw_image_stub);
}

}  // namespace
}  // namespace kolv
