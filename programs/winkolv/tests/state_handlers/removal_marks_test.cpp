#include <gtest/gtest.h>

#include <vector>

#include "handler_world.h"

namespace kolv::testing {
namespace {

template <class L>
class RemovalMarks : public HandlerWorld<L> {
 public:
  static constexpr u32 record = L::queued_record_table + 44 * 3;
  static constexpr u32 mark(u32 i) { return L::removal_mark_table + 8 * i; }

  RemovalMarks() {
    this->stub(L::update_object_waypoint_counter, {.body = {}, .kept = kept_registers::none});
    this->run(L::clear_removal_marks);
    // Variant i: sprite 1000 + 10 i, i + 2 frames, attributes 0x10 + i.
    for (u32 i = 0; i < 17; ++i) {
      this->set_word(L::removal_mark_variants + 4 * i, 1000 + 10 * i);
      this->set_byte(L::removal_mark_variants + 4 * i + 2, i + 2);
      this->set_byte(L::removal_mark_variants + 4 * i + 3, 0x10 + i);
    }
    this->set_byte(this->object + 49, 4 | 2);  // in play, side 2
    this->set_word(this->object + 44, 700);
    this->set_word(this->object + 46, 900);
    this->set_byte(this->object + 98, 0x0D);
    this->set_dword(this->object + 8, record);
    this->set_byte(L::side_object_counts + 2, 9);
  }
  void remove() {
    this->t.c.edi = this->object;
    this->t.c.ebp = 0x1234;
    this->run(L::remove_object_from_play);
    EXPECT_EQ(this->t.c.edi, this->object);
  }
  void draw_marks() { this->run(L::draw_and_age_removal_marks); }
};

using Releases = ::testing::Types<Dos, Win>;
TYPED_TEST_SUITE(RemovalMarks, Releases);

TYPED_TEST(RemovalMarks, ARemovedObjectLeavesAMarkOfARandomVariant) {
  using L = TypeParam;
  this->randoms = {0x5A};  // variant 10
  this->remove();
  EXPECT_EQ(this->byte(this->object + 175), 255);
  EXPECT_EQ(this->byte(this->object + 49), 2);
  EXPECT_EQ(this->byte(L::side_object_counts + 2), 8);
  EXPECT_EQ(this->word(this->record), 0xFFFF) << "the queued record is free";
  ASSERT_EQ(this->calls_of(L::update_object_waypoint_counter).size(), 1u);
  EXPECT_EQ(this->calls_of(L::update_object_waypoint_counter)[0].ebp, 0x1234u);
  EXPECT_EQ(this->word(this->mark(0)), 1100);
  EXPECT_EQ(this->byte(this->mark(0) + 2), 12);
  EXPECT_EQ(this->byte(this->mark(0) + 3), 0x1A | 1) << "the object's two bits";
  EXPECT_EQ(this->word(this->mark(0) + 4), 700);
  EXPECT_EQ(this->word(this->mark(0) + 6), 900);
  EXPECT_EQ(this->t.c.eax & 0xFFFF, 700u);
  EXPECT_EQ(this->t.c.ebx & 0xFFFF, 900u);
  EXPECT_EQ(this->word(this->mark(1)), 0xFFFF);
}

TYPED_TEST(RemovalMarks, WhatEachRemovalLeaves) {
  using L = TypeParam;
  struct Case {
    const char* what;
    bool in_play, order_step, fixed, table_full;
    u32 queued;
    bool mark, counted, record_freed;
  };
  const Case cases[] = {
      {"not in play", false, false, false, false, 0, false, false, false},
      {"inside an orders step", true, true, false, false, 0, false, true, true},
      {"the fixed variant", true, false, true, false, 0, true, true, true},
      {"the sixteenth removal", true, false, false, true, 0, false, true, true},
      {"no queued record (-1)", true, false, false, false, 0xFFFFFFFF, true, true, false},
      {"no queued record (0)", true, false, false, false, 0xFFFFFFFE, true, true, false},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    TestFixture t;
    if (!k.in_play) t.set_byte(t.object + 49, 2);
    t.put(L::state_order_step_flag, k.order_step);
    t.put(L::removal_mark_fixed_variant, k.fixed);
    if (k.table_full)
      for (u32 i = 0; i < 15; ++i) t.set_word(t.mark(i), 5);
    if (k.queued == 0xFFFFFFFF) t.set_dword(t.object + 8, 0xFFFFFFFF);
    if (k.queued == 0xFFFFFFFE) t.set_dword(t.object + 8, 0);
    t.set_word(t.record, 0x1111);
    t.remove();
    EXPECT_EQ(t.byte(t.object + 175), 255);
    EXPECT_EQ(t.byte(L::side_object_counts + 2), k.counted ? 8 : 9);
    EXPECT_EQ(t.word(t.record), k.record_freed ? 0xFFFF : 0x1111);
    EXPECT_EQ(t.calls_of(L::update_object_waypoint_counter).size(), k.record_freed ? 1u : 0u);
    if (!k.table_full) {
      EXPECT_EQ(t.word(t.mark(0)) != 0xFFFF, k.mark);
    }
    if (k.mark && k.fixed) {
      EXPECT_EQ(t.word(t.mark(0)), 1160);
    }
    EXPECT_EQ(t.draws, k.mark && !k.fixed ? 1u : 0u);
  }
}

TYPED_TEST(RemovalMarks, TheFreeMarkSearch) {
  using L = TypeParam;
  this->set_word(this->mark(0), 1);
  this->set_word(this->mark(1), 1);
  this->run(L::find_free_removal_mark);
  EXPECT_FALSE(this->t.c.cf);
  EXPECT_EQ(this->t.c.edi, this->mark(2));
  EXPECT_EQ(this->t.c.ecx, 13u);
  for (u32 i = 0; i < 15; ++i) this->set_word(this->mark(i), 1);
  this->run(L::find_free_removal_mark);
  EXPECT_TRUE(this->t.c.cf);
  EXPECT_EQ(this->t.c.edi, this->mark(15));
  this->run(L::clear_removal_marks);
  for (u32 i = 0; i < 15; ++i) EXPECT_EQ(this->dword(this->mark(i)), 0xFFFFFFFFu);
  EXPECT_EQ(this->t.c.eax, 0xFFFFFFFFu);
  EXPECT_EQ(this->t.c.ecx, 0u);
}

TYPED_TEST(RemovalMarks, MarksInViewAreDrawnAndAgeOnEverySecondFrame) {
  using L = TypeParam;
  this->put(L::camera_x, 1000);
  this->put(L::camera_y, 2000);
  this->put(L::view_width, 272);
  this->put(L::view_height, 200);
  struct Case {
    i16 dx, dy;
    bool drawn;
  };
  const Case cases[] = {{-16, 10, false}, {-15, 10, true}, {271, 10, true}, {272, 10, false},
                        {10, -16, false}, {10, -15, true}, {10, 199, true}, {10, 200, false}};
  u32 i = 0;
  for (const Case& k : cases) {
    this->set_word(this->mark(i), 3000 + i);
    this->set_byte(this->mark(i) + 2, 2);
    this->set_byte(this->mark(i) + 3, 0x85);
    this->set_word(this->mark(i) + 4, 1000 + k.dx);
    this->set_word(this->mark(i) + 6, 2000 + k.dy);
    ++i;
  }
  this->set_byte(this->mark(9) + 2, 0);  // a frame count of 0 lives 256 steps
  this->set_word(this->mark(9), 4000);
  this->set_word(this->mark(9) + 4, 5000);
  this->put(L::step_parity_flag, 0);
  this->draw_marks();
  std::vector<u16> drawn;
  for (u32 e = L::sprite_draw_list; e < this->get(L::sprite_draw_list_end); e += 8) {
    drawn.push_back(this->word(e + 4));
    EXPECT_EQ(this->word(e + 6), 0x85);
  }
  std::vector<u16> expected;
  for (u32 n = 0; n < 8; ++n)
    if (cases[n].drawn) expected.push_back(3000 + n);
  EXPECT_EQ(drawn, expected);
  EXPECT_EQ(this->word(L::sprite_draw_list + 8 * 0), static_cast<u16>(-15));
  EXPECT_EQ(this->word(this->mark(0)), 3000) << "no ageing on this parity";

  this->put(L::step_parity_flag, 0xFF);
  this->draw_marks();
  EXPECT_EQ(this->word(this->mark(0)), 3001);
  EXPECT_EQ(this->byte(this->mark(0) + 2), 1);
  EXPECT_EQ(this->byte(this->mark(9) + 2), 255);
  this->draw_marks();
  EXPECT_EQ(this->word(this->mark(0)), 0xFFFF) << "out of frames";
  EXPECT_EQ(this->word(this->mark(9)), 4002);
}

TYPED_TEST(RemovalMarks, AFullListDrawsNothingButTheMarksStillAge) {
  using L = TypeParam;
  this->set_word(this->mark(4), 3000);
  this->set_byte(this->mark(4) + 2, 5);
  this->put(L::view_width, 272);
  this->put(L::view_height, 200);
  this->put(L::sprite_draw_list_end, L::sprite_draw_list_limit);
  this->put(L::step_parity_flag, 0xFF);
  this->draw_marks();
  EXPECT_EQ(this->get(L::sprite_draw_list_end), L::sprite_draw_list_limit);
  EXPECT_EQ(this->byte(this->mark(4) + 2), 4);
}

TEST(RemovalMarksDos, TheSecondEntryTestsForRoomAndGoesOnWithTheLoop) {
  HandlerWorld<Dos> t;
  for (u32 i = 0; i < 15; ++i) t.set_word(Dos::removal_mark_table + 8 * i, 0xFFFF);
  t.set_word(Dos::removal_mark_table + 8 * 2, 3000);
  t.set_byte(Dos::removal_mark_table + 8 * 2 + 2, 5);
  t.set_word(Dos::removal_mark_table + 8 * 3, 3100);
  t.set_byte(Dos::removal_mark_table + 8 * 3 + 2, 5);
  t.put(Dos::view_width, 272);
  t.put(Dos::view_height, 200);
  t.put(Dos::sprite_draw_list_end, Dos::sprite_draw_list);
  t.put(Dos::sprite_part_area_end, Dos::sprite_part_area_limit);
  t.put(Dos::step_parity_flag, 0xFF);
  t.t.c.ebp = Dos::removal_mark_table + 8 * 2;
  t.run(Dos::age_removal_mark_with_room_test);
  EXPECT_EQ(t.get(Dos::sprite_lists_full), 1);
  EXPECT_EQ(t.byte(Dos::removal_mark_table + 8 * 2 + 2), 4);
  EXPECT_EQ(t.byte(Dos::removal_mark_table + 8 * 3 + 2), 4);
  EXPECT_EQ(t.get(Dos::sprite_draw_list_end), Dos::sprite_draw_list + 8) << "the next mark is drawn as usual";
}

TEST(RemovalMarksDos, TheUnusedUncountingRoutine) {
  HandlerWorld<Dos> t;
  const u32 base = Dos::object_table + 184 * 10;
  for (auto [state, counted] : {std::pair<u8, bool>{18, true}, {17, false}}) {
    t.set_byte(base + 2 * 184 + 49, 4 | 1);
    t.set_byte(base + 2 * 184 + 53, state);
    t.set_byte(Dos::side_object_counts + 1, 5);
    t.t.c.edi = base;
    t.run(Dos::uncount_state_18_object);
    EXPECT_EQ(t.t.c.edi, base + 368);
    EXPECT_EQ(t.byte(Dos::side_object_counts + 1), counted ? 4 : 5);
  }
}

}  // namespace
}  // namespace kolv::testing
