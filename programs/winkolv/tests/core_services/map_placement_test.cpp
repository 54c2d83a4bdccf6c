/*
 * Checks what a map-input frame does while the local side has an object type chosen for placement.
 * `choose` builds the type tables in emulated memory, and each test sets a point, runs frames and
 * reads back memory and recorded calls. A valid point sends an order, an invalid one runs a
 * countdown, and another side's choice is ignored.
 */
#include "map_input_support.h"

namespace kolv::testing {
namespace {

template <class L>
class MapPlacement : public MapInput<L> {
 public:
  static constexpr u32 block = 0x800000;
  // Type 7 of class `type_class`, chosen by the local side (1).
  void choose(u8 type_class) {
    // The class is found through three linked records: byte 28 of 82-byte record 7 names 44-byte
    // record 3, whose byte 34 names 42-byte record 9, whose byte 1 is the class.
    this->put(L::object_type_data, block);
    this->set_byte(block + 18000 + 82 * 7 + 28, 3);
    this->set_byte(block + 44 * 3 + 34, 9);
    this->set_byte(block + 22000 + 42 * 9 + 1, type_class);
    this->set_byte(L::placement_type + 1, 7);
  }
};
TYPED_TEST_SUITE(MapPlacement, Releases);

TYPED_TEST(MapPlacement, APlacementOrderCarriesTheTypesClass) {
  using L = TypeParam;
  struct Seen {
    u8 code, subject_low;
    u32 subject;
    u16 args[3];
  } seen{};
  this->stub(L::submit_order, {.body = [&](CpuState& c) {
                                 seen.code = recomp::get(c, L::order_code);
                                 seen.subject = recomp::get(c, L::order_subject);
                                 for (u32 k = 0; k < 3; ++k) seen.args[k] = recomp::rd16(c, L::order_args + 2 * k);
                               },
                               .kept = kept_registers::none});
  struct Case {
    u8 type_class, code;
    u16 y;
  };
  // Classes 9 and 0 share code 3 and add 4 to y, so 613 becomes 617; the other three keep the
  // point's y.
  const Case cases[] = {{2, 0, 613}, {4, 1, 613}, {5, 2, 613}, {9, 3, 617}, {0, 3, 617}};
  for (const Case& k : cases) {
    this->choose(k.type_class);
    this->put(L::placement_point_x, 505);
    this->put(L::placement_point_y, 613);
    this->put(L::order_subject, 0xAABBCC00u);
    this->frame();
    const auto submit = this->calls_of(L::submit_order).back();
    EXPECT_EQ(seen.code, 252);
    EXPECT_EQ(seen.subject, 0xAABBCC07u);  // the type in the low byte
    EXPECT_EQ(seen.args[0], 505);
    EXPECT_EQ(seen.args[1], k.y) << int{k.type_class};
    EXPECT_EQ(seen.args[2], (k.type_class << 8) | 1);
    EXPECT_EQ(submit.eax & 0xFF, 7u);
    EXPECT_EQ(submit.edx & 0xFF, k.type_class);
    // The code sits in the top two bits of DH, so code 3 appears as 0xC0.
    EXPECT_EQ((submit.edx >> 8) & 0xFF, u32{k.code} << 6) << int{k.type_class};
    EXPECT_EQ(this->get(L::placement_class), k.type_class);
    EXPECT_EQ(this->get(L::placement_cell_x), 496);
    EXPECT_EQ(this->get(L::placement_cell_y), 608);
  }
  // The placement takes the frame: nothing else runs.
  EXPECT_EQ(this->get(L::drag_active), 0);
  EXPECT_FALSE(this->called(L::find_object_under_pointer));
}

TYPED_TEST(MapPlacement, WithoutAValidPointTheRefusalCountdownRuns) {
  using L = TypeParam;
  this->choose(2);
  this->put(L::placement_point_x, 0xFFFF);
  this->put(L::placement_point_y, 0xFFFF);
  this->frame();  // a timer of 0 stays 0
  EXPECT_EQ(this->get(L::placement_refusal_timer), 0);
  EXPECT_EQ(this->get(L::placement_refusal_signal), 0);
  EXPECT_EQ(this->get(L::placement_cell_x), 0xFFF0);
  EXPECT_EQ(this->get(L::placement_cell_y), 0xFFF0);
  this->put(L::placement_refusal_timer, 2);
  std::vector<int> timers, signals;
  for (int frame = 0; frame < 5; ++frame) {
    // Cleared before each frame so that a 32 can only come from this one. A timer of 2 drops to 1
    // without a signal; the next frame signals and sets it back to 2.
    this->put(L::placement_refusal_signal, 0);
    this->frame();
    timers.push_back(this->get(L::placement_refusal_timer));
    signals.push_back(this->get(L::placement_refusal_signal));
  }
  EXPECT_EQ(timers, (std::vector<int>{1, 2, 1, 2, 1}));
  EXPECT_EQ(signals, (std::vector<int>{0, 32, 0, 32, 0}));
  EXPECT_FALSE(this->called(L::submit_order));
}

TYPED_TEST(MapPlacement, OnlyTheLocalSidesChoiceCounts) {
  using L = TypeParam;
  this->choose(2);
  // Side 1's own byte holds no usable type, and side 2's type 7 must not stand in for it, so the
  // frame goes on and starts a drag.
  this->set_byte(L::placement_type + 1, 0x80);
  this->set_byte(L::placement_type + 2, 7);
  this->put(L::placement_point_x, 505);
  this->frame();
  EXPECT_FALSE(this->called(L::submit_order));
  EXPECT_EQ(this->get(L::drag_active), 1);
}

}  // namespace
}  // namespace kolv::testing
