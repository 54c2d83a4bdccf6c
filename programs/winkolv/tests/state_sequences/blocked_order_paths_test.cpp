// Paths of the order at a blocking cell that the other blocked-step tests
// leave out: the signed test of the group link in the shot-needing modes,
// the borrowing in modes 15 and 16, and the tests that skip the distance for
// kind 32, the forced call and the shot-needing modes. Also the signed
// length of a scattered aim.
#include <gtest/gtest.h>

#include "sequence_fixture.h"

namespace kolv {
namespace {

using testing::Sequences;

template <class L>
class SequencesPathsBlockedOrder : public Sequences<L> {
 public:
  SequencesPathsBlockedOrder() {
    this->stand_in_for_state_services();
    this->stub(L::submit_order, {.body = {}, .kept = kept_registers::none});
    this->stub(L::get_object_goal_point, {.body =
                                              [](CpuState& c) {
                                                recomp::set_cx(c, 2000);
                                                recomp::set_dx(c, 2000);
                                              },
                                          .kept = kept_registers::eax | kept_registers::ebx | kept_registers::ebp});
    this->stub(L::find_group_member_with_shots, {.body =
                                                     [this](CpuState& c) {
                                                       c.cf = 0;
                                                       c.esi = lender;
                                                     },
                                                 .kept = kept_registers::eax | kept_registers::ebx |
                                                         kept_registers::ecx});
    this->put(L::route_search_step, 0xFFFFFFFFu);
    for (u32 code = 0; code < 128; ++code) this->set_byte(L::terrain_response_table + code, 0);
    this->set_byte(L::terrain_response_table + 20, 1);
    const u32 cell = L::tile_map + 0x4000 + 128 * 20 + 10;
    this->set_byte(cell, 20);
    this->put(L::step_block_cell_x, cell);
    this->put(L::step_block_cell_y, 0u);
  }
  // A group member of kind 5 in `mode` with a shot, far from its goal.
  void ready(u8 mode, u8 link) {
    this->set_byte(o + F::group_link, link);
    this->set_byte(o + F::group_index, 3);
    this->set_byte(o + F::mode, mode);
    this->set_byte(o + F::kind, 5);
    this->set_byte(o + F::shots_left, 1);
    this->set_byte(o + 111, 0);
    this->set_byte(o + F::side_flags, 4);
    this->set_byte(o + F::announced_mode, 0);
    this->put(L::forced_response_flag, 0);
  }
  bool order() {
    const size_t before = this->count_of(L::submit_order);
    this->run_on(L::order_object_at_blocking_cell, o);
    EXPECT_EQ(this->count_of(L::submit_order) - before, this->t.c.cf ? 1u : 0u);
    return this->t.c.cf;
  }
  u32 lender = Sequences<L>::object(50);
  static constexpr u32 o = Sequences<L>::object(49);
};
TYPED_TEST_SUITE(SequencesPathsBlockedOrder, Releases);

// In the modes 0, 15 and 16 a forced call refuses a group link of 1..127
// (positive as a signed byte); 0 and 128..255 go on. Other modes never look.
TYPED_TEST(SequencesPathsBlockedOrder, SignedGroupLinkInShotModes) {
  using L = TypeParam;
  struct Case {
    u8 mode, link;
    bool ordered;
  };
  const Case cases[] = {
      {0, 1, false},    {0, 127, false}, {0, 128, true},  {0, 0, true},   {15, 0x7F, false},
      {16, 0x40, false}, {16, 0xC0, true}, {16, 0, true}, {7, 0x7F, true}, {3, 1, true},
  };
  for (const Case& k : cases) {
    this->ready(k.mode, k.link);
    this->put(L::forced_response_flag, 1);
    EXPECT_EQ(this->order(), k.ordered) << +k.mode << " " << +k.link;
  }
}

// Modes 15 and 16 need a shot like mode 0 and borrow one from the group.
TYPED_TEST(SequencesPathsBlockedOrder, ModesFifteenAndSixteenBorrow) {
  using L = TypeParam;
  const u32 o = this->o, lender = this->lender;
  for (u8 mode : {15, 16}) {
    this->ready(mode, 255);
    this->set_byte(o + F::shots_left, 0);
    this->set_byte(lender + F::shots_left, 4);
    EXPECT_TRUE(this->order()) << +mode;
    EXPECT_EQ(this->byte(o + F::shots_left), 1) << +mode;
    EXPECT_EQ(this->byte(lender + F::shots_left), 3) << +mode;
    EXPECT_EQ(this->get(L::borrowed_shot_flag), 1) << +mode;
  }
  // Mode 7 needs no shot: nothing is borrowed.
  this->ready(7, 255);
  this->set_byte(o + F::shots_left, 0);
  this->set_byte(o + 111, 1);
  EXPECT_TRUE(this->order());
  EXPECT_EQ(this->count_of(L::find_group_member_with_shots), 2u);
  EXPECT_EQ(this->get(L::borrowed_shot_flag), 0);
}

// Far from the goal: kind 32 with +139 = 3, a forced call and the modes 0,
// 15 and 16 are ordered without asking for the goal; mode 7 is not.
TYPED_TEST(SequencesPathsBlockedOrder, OrdersWithoutTheDistance) {
  using L = TypeParam;
  const u32 o = this->o;
  struct Case {
    const char* name;
    u8 mode, kind, byte139, forced;
    bool ordered;
    size_t goal_asks;
  };
  const Case cases[] = {
      {"mode 7, far", 7, 5, 0, 0, false, 1},        {"kind 32, +139 = 3", 7, 32, 3, 0, true, 0},
      {"forced", 7, 5, 0, 1, true, 0},              {"mode 0", 0, 5, 0, 0, true, 0},
      {"mode 15", 15, 5, 0, 0, true, 0},            {"mode 16", 16, 5, 0, 0, true, 0},
      {"mode 17, far", 17, 5, 0, 0, false, 1},      {"kind 26, far", 7, 26, 0, 0, false, 1},
  };
  for (const Case& k : cases) {
    this->t.forget_calls();
    this->ready(k.mode, 255);
    this->set_byte(o + F::kind, k.kind);
    this->set_byte(o + F::announced_mode, k.byte139);
    this->put(L::forced_response_flag, k.forced);
    EXPECT_EQ(this->order(), k.ordered) << k.name;
    EXPECT_EQ(this->count_of(L::get_object_goal_point), k.goal_asks) << k.name;
    EXPECT_EQ(this->count_of(L::random_next), k.ordered ? 2u : 0u) << k.name;
  }
}

template <class L>
using SequencesPathsScatter = Sequences<L>;
TYPED_TEST_SUITE(SequencesPathsScatter, Releases);

// With the widest radius the length is the whole draw, taken as a signed
// word: a draw of 0xFFFF is a length of -1, so a factor of 1/2 gives -1/2,
// floored to -1.
TYPED_TEST(SequencesPathsScatter, LengthIsSigned) {
  using L = TypeParam;
  this->stand_in_for_state_services();
  const u32 sine = 0x310000;
  this->put(L::sine_table_pointer, sine);
  this->set_word(sine + 2 * 5, 512);
  this->set_word(sine + 2 * 5 + 256, 0xFE00);  // -1/2
  this->stub(L::approximate_point_distance, {.body = [](CpuState& c) { c.eax = 50; },
                                             .kept = kept_registers::all & ~kept_registers::eax});
  struct Case {
    u16 length_draw;
    u16 x, y;
  };
  for (const Case& k : {Case{0xFFFF, 999, 500}, Case{0x8000, static_cast<u16>(1000 - 16384), 500 + 16384}, Case{0x0002, 1001, 499}}) {
    this->draws = {k.length_draw, 0x000A};  // angle step 5
    this->t.c.eax = 100;
    this->t.c.ebx = 100;
    this->t.c.ecx = 1000;
    this->t.c.edx = 500;
    this->t.c.edi = 0xFFFF;
    this->run(L::scatter_target_point);
    EXPECT_EQ(this->t.c.ecx, k.x) << std::hex << k.length_draw;
    EXPECT_EQ(this->t.c.edx, k.y) << std::hex << k.length_draw;
  }
}

}  // namespace
}  // namespace kolv
