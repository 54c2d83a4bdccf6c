/*
 * Checks the routines that order objects out of a rectangle, the frame counter that triggers a
 * relocation, and the DOS shot test. The rectangle goes in through registers, is stored in guest
 * globals, and each matching object leads to one submitted order, which the stub copies for
 * comparison. Both releases share the typed tests, with different distances and image numbers. Two
 * further fixtures cover single releases: a Windows entry in the middle of the routine and the DOS
 * walk over the shot table. Register preservation is checked against a copy of the CPU state taken
 * just before the run.
 */
#include <gtest/gtest.h>

#include <array>

#include "sequence_fixture.h"

namespace kolv {
namespace {

using testing::Sequences;

template <class L>
class RectangleOrders : public Sequences<L> {
 public:
  RectangleOrders() {
    this->stub(L::relocate_object_and_reset_actions);
    this->stub(L::set_group_sprite, {.body = {}, .kept = kept_registers::ebp});
    // The order's fields are copied during the call because the globals do not last: the path flag
    // is 1 here but must be 0 once the routine returns.
    this->stub(L::submit_order, {.body =
                                     [this](CpuState& c) {
                                       orders.push_back({recomp::get(c, L::order_object),
                                                         recomp::rd16(c, L::order_point),
                                                         recomp::rd16(c, L::order_point + 2),
                                                         recomp::rd16(c, L::order_point + 4),
                                                         recomp::get(c, L::order_code),
                                                         recomp::get(c, L::order_group_path_flag)});
                                     },
                                 .kept = kept_registers::ebp});
  }
  struct Order {
    u32 object;
    u16 x, y, z;
    u8 code, path_flag;
    bool operator==(const Order&) const = default;
  };
  // The low two bits of side_flags are the side and 0x04 makes the object targetable, so 0x04 | 2
  // is a targetable object of side 2.
  void place(u32 index, u8 side_flags, u16 x, u16 y, u8 mode = 1) {
    const u32 o = this->object(index);
    this->set_byte(o + F::side_flags, side_flags);
    this->set_word(o + F::x, x);
    this->set_word(o + F::y, y);
    this->set_byte(o + F::mode, mode);
  }
  // Every high half is filled with a marker, so a routine that used more than the low 16 bits
  // would store wrong bounds. EBP chooses the direction: nonzero for below the top edge, zero for
  // above.
  void rectangle(u16 left, u16 top, u16 right, u16 bottom, u16 side, u32 below) {
    this->t.c.eax = 0xAAAA0000 | left;
    this->t.c.ebx = 0xBBBB0000 | top;
    this->t.c.ecx = 0xCCCC0000 | right;
    this->t.c.edx = 0xDDDD0000 | bottom;
    this->t.c.esi = 0x55550000 | side;
    this->t.c.edi = 0x77;
    this->t.c.ebp = below;
  }
  std::vector<Order> orders;
};
TYPED_TEST_SUITE(RectangleOrders, Releases);

TYPED_TEST(RectangleOrders, RelocatesOnTheNinthFrame) {
  using L = TypeParam;
  const u32 o = this->object(3);
  struct Case {
    u8 frame_before;
    bool relocates;
    u8 frame_after;
  };
  // The relocation belongs to the step from 8 to 9 alone, not to every count from 9 upwards. The
  // counter is a byte, so 255 steps to 0.
  for (const Case& k : {Case{8, true, 9}, Case{9, false, 10}, Case{255, false, 0}, Case{0, false, 1}}) {
    this->t.forget_calls();
    this->set_byte(o + F::frame_counter, k.frame_before);
    this->run_on(L::advance_frame_and_relocate, o);
    EXPECT_EQ(this->byte(o + F::frame_counter), k.frame_after);
    EXPECT_EQ(this->count_of(L::relocate_object_and_reset_actions), k.relocates ? 1u : 0u) << +k.frame_before;
  }
}

// Targetable objects of the other sides inside the rectangle (edges
// included) are ordered to the point midway across, D below or above the
// top edge; every register is kept.
TYPED_TEST(RectangleOrders, OrdersOutOfTheRectangle) {
  using L = TypeParam;
  constexpr u16 distance = L::is_dos ? 300 : 220;
  constexpr u16 image = L::is_dos ? 2747 : 2758;
  this->place(0, 0x04 | 1, 100, 500);     // left edge
  this->place(1, 0x04 | 2, 260, 660);     // right and bottom edges
  this->place(2, 0x04 | 3, 180, 500, 2);  // mode 2
  this->place(3, 0x04 | 0, 180, 550);     // own side (4 & 3)
  this->place(4, 0x00 | 1, 180, 550);     // not targetable
  this->place(5, 0x04 | 1, 261, 550);     // outside
  this->place(6, 0x04 | 1, 180, 499);     // outside
  this->place(239, 0x04 | 3, 200, 600);   // the last record
  for (u32 below : {1u, 0u}) {
    this->orders.clear();
    this->t.forget_calls();
    // The target x is midway between 100 and 260, which is 180. With the distance 220, y becomes
    // 720 below or 280 above; with 300 it becomes 800 or 200.
    this->rectangle(100, 500, 260, 660, 4, below);
    const CpuState before = this->t.c;
    this->run(L::order_objects_out_of_rectangle);
    this->expect_registers_kept(before);
    const u16 y = below ? 500 + distance : static_cast<u16>(500 - distance);
    using Order = typename TestFixture::Order;
    EXPECT_EQ(this->orders, (std::vector<Order>{{this->object(0), 180, y, 3, 1, 1},
                                                {this->object(1), 180, y, 3, 1, 1},
                                                {this->object(239), 180, y, 3, 1, 1}}));
    EXPECT_EQ(this->get(L::order_group_path_flag), 0);
    const auto sprites = this->calls_of(L::set_group_sprite);
    ASSERT_EQ(sprites.size(), 3u);
    EXPECT_EQ(sprites[0].eax & 0xFFFF, image);
    EXPECT_EQ(sprites[0].ebp, this->object(0));
    EXPECT_EQ(this->get(L::rectangle_target_x), 180);
    EXPECT_EQ(this->get(L::rectangle_side), 4u);
    // The right edge is stored as a full dword without the 0xCCCC marker that was in the high half
    // of ECX.
    EXPECT_EQ(this->dword(L::rectangle_bounds + 8), 260u);
  }
}

// Wrapped targets: above a top edge near 0, and a rectangle given with its
// right below its left.
TYPED_TEST(RectangleOrders, TargetWraps) {
  using L = TypeParam;
  constexpr u16 distance = L::is_dos ? 300 : 220;
  this->place(0, 0x04 | 1, 50, 50);
  this->rectangle(0, 100, 100, 200, 0, 0);
  this->run(L::order_objects_out_of_rectangle);
  EXPECT_EQ(this->get(L::rectangle_target_y), static_cast<u16>(100 - distance));
  // 100 - 300 is -200, or 0xFF38 in 16 bits, and 100 - 220 is -120, or 0xFF88.
  EXPECT_EQ(this->get(L::rectangle_target_y), L::is_dos ? 0xFF38 : 0xFF88);
  EXPECT_TRUE(this->orders.empty());  // outside, above
  // The midpoint of 300 and 298 is still 299, but no x is both at least 300 and at most 298, so
  // even the object placed at 299 gets no order.
  this->rectangle(300, 10, 298, 400, 0, 1);
  this->place(0, 0x04 | 1, 299, 50);
  this->run(L::order_objects_out_of_rectangle);
  EXPECT_EQ(this->get(L::rectangle_target_x), 299);
  EXPECT_TRUE(this->orders.empty());
}

// The Windows copy entered where the downward offset is set: the caller
// has saved the registers and stored the rectangle.
class RectangleOrdersWin : public Sequences<Win> {};

TEST_F(RectangleOrdersWin, EnteredBelow) {
  std::vector<u32> ordered;
  stub(Win::set_group_sprite, {.body = {}, .kept = kept_registers::ebp});
  stub(Win::submit_order, {.body = [&ordered](CpuState& c) { ordered.push_back(recomp::get(c, Win::order_object)); },
                           .kept = kept_registers::ebp});
  const u32 jumper = 0x401000;
  // The jumper plays the part of the routine's skipped beginning. The registers have to be pushed
  // before the entry, because the shared ending pops them; without the push the stack pointer and
  // registers would not match at the end.
  t.install(jumper, [](CpuState& c) {
    recomp::push_all_registers(c);
    recomp::enter_guest_function(c, Win::order_objects_out_of_rectangle_below.address);
  });
  // The four bounds are consecutive dwords: left, top, right, bottom. The skipped beginning would
  // have stored them, so they are written by hand.
  for (u32 k = 0; k < 4; ++k) recomp::wr32(t.c, Win::rectangle_bounds + 4 * k, std::array<u32, 4>{100, 500, 260, 660}[k]);
  put(Win::rectangle_side, 0);
  set_byte(object(7) + F::side_flags, 0x05);
  set_word(object(7) + F::x, 200);
  set_word(object(7) + F::y, 600);
  t.c.eax = 100, t.c.ebx = 500, t.c.ecx = 260, t.c.edx = 660, t.c.ebp = 0;
  // Entry counting must be on before the run, as the counts below show that only the inner entry
  // was reached.
  t.c.entry_trace = true;
  const CpuState before = t.c;
  ASSERT_TRUE(t.run(jumper));
  EXPECT_EQ(t.c.entry_counts[Win::order_objects_out_of_rectangle_below.address], 1u);
  EXPECT_EQ(t.c.entry_counts[Win::order_objects_out_of_rectangle.address], 0u);
  EXPECT_EQ(t.c.esp, before.esp);
  expect_registers_kept(before);
  EXPECT_EQ(get(Win::rectangle_target_y), 720);  // below, although EBP is 0
  EXPECT_EQ(get(Win::rectangle_target_x), 180);
  EXPECT_EQ(ordered, std::vector<u32>{object(7)});
}

// The DOS release's shot test: live shots get their coarse cell, the first
// near one answers, registers are kept.
class NearShots : public Sequences<Dos> {
 public:
  // Shot records are 44 bytes apart. The word at 0 is x, the word at 2 is y and the byte at 40
  // receives the coarse cell.
  static constexpr u32 shot(u32 k) { return Dos::shot_table + 44 * k; }
  NearShots() {
    // An x of 0xFFFF marks a free slot, so every test starts without live shots.
    for (u32 k = 0; k < 50; ++k) set_word(shot(k), 0xFFFF);
    stub(Dos::is_object_near_shot, {.body =
                                         [this](CpuState& c) {
                                           // EBP carries the shot's address during this call, so
                                           // the object has to be found through the saved pointer
                                           // instead.
                                           EXPECT_EQ(recomp::get(c, Dos::saved_object_pointer), object(9));
                                           c.cf = c.ebp == near_shot;
                                         },
                                     .kept = kept_registers::ebp});
  }
  u32 near_shot = 0;
};

TEST_F(NearShots, FirstNearShotAnswers) {
  struct Case {
    u32 near;
    bool cf;
    size_t asked;
  };
  // A near value of 0 matches no shot address, so all three live shots are asked. With shot 20
  // near, the walk asks shots 4 and 20 and stops before 33.
  for (const Case& k : {Case{0, false, 3}, Case{shot(20), true, 2}}) {
    t.forget_calls();
    near_shot = k.near;
    for (u32 s : {4u, 20u, 33u}) {
      set_word(shot(s), 2047);
      set_word(shot(s) + 2, 2047);
      // 0x11 is none of the expected cells, so a slot still holding it was not reached.
      set_byte(shot(s) + 40, 0x11);
    }
    set_word(shot(4), 0);
    set_word(shot(4) + 2, 130);
    // 0xFFFE is still a live shot, as only 0xFFFF means free. Its cell byte comes out as 0xFF.
    set_word(shot(33), 0xFFFE);
    set_word(shot(33) + 2, 0);
    t.c.eax = 1, t.c.ebx = 2, t.c.ecx = 3, t.c.edx = 4, t.c.esi = 5, t.c.edi = 6, t.c.ebp = object(9);
    const CpuState before = t.c;
    run(Dos::test_object_near_shots);
    expect_registers_kept(before);
    EXPECT_EQ(t.c.cf, k.cf);
    EXPECT_EQ(calls_of(Dos::is_object_near_shot).size(), k.asked);
    EXPECT_EQ(byte(shot(4) + 40), 16);  // (0, 130): row 1
    // (2047, 2047) is column 15 of row 15 with cells 128 units wide and 16 to a row: 15 * 16 + 15
    // = 255.
    EXPECT_EQ(byte(shot(20) + 40), 255);
    EXPECT_EQ(byte(shot(33) + 40), k.cf ? 0x11 : 0xFF);  // after the hit: untouched
    EXPECT_EQ(byte(shot(0) + 40), 0);
    EXPECT_EQ(get(Dos::saved_object_pointer), object(9));
  }
  // No live shot: nothing asked, nothing written.
  for (u32 s : {4u, 20u, 33u}) set_word(shot(s), 0xFFFF);
  t.forget_calls();
  t.c.ebp = object(9);
  run(Dos::test_object_near_shots);
  EXPECT_FALSE(t.c.cf);
  EXPECT_TRUE(t.calls().empty());
}

}  // namespace
}  // namespace kolv
