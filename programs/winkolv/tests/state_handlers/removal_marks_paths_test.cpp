// Removal marks on their other ways: a side count already at 0, the side of
// each object's own bits, the first free mark behind used ones, and a mark
// of a variant with 0 frames.
#include <gtest/gtest.h>

#include "handler_world.h"

namespace kolv::testing {
namespace {

template <class L>
class HandlersPathsRemovalMarks : public HandlerWorld<L> {
 public:
  static constexpr u32 mark(u32 i) { return L::removal_mark_table + 8 * i; }
  HandlersPathsRemovalMarks() {
    this->stub(L::update_object_waypoint_counter, {.body = {}, .kept = kept_registers::none});
    this->run(L::clear_removal_marks);
    for (u32 i = 0; i < 17; ++i) {
      this->set_word(L::removal_mark_variants + 4 * i, 2000 + i);
      this->set_byte(L::removal_mark_variants + 4 * i + 2, 3);
      this->set_byte(L::removal_mark_variants + 4 * i + 3, 0x40);
    }
    this->set_word(this->object + 44, 300);
    this->set_word(this->object + 46, 400);
    this->set_dword(this->object + 8, 0xFFFFFFFF);
  }
  void remove() {
    this->t.c.edi = this->object;
    this->t.c.ebp = this->object;
    this->run(L::remove_object_from_play);
  }
};

using Releases = ::testing::Types<Dos, Win>;
TYPED_TEST_SUITE(HandlersPathsRemovalMarks, Releases);

TYPED_TEST(HandlersPathsRemovalMarks, TheSideCountOfEachSideAndItsFloor) {
  using L = TypeParam;
  struct Case {
    u8 side, count, after;
  };
  for (const Case& k : {Case{0, 4, 3}, Case{3, 1, 0}, Case{1, 0, 0}, Case{2, 200, 199}}) {
    SCOPED_TRACE(::testing::Message() << int(k.side) << " " << int(k.count));
    TestFixture t;
    for (u32 s = 0; s < 4; ++s) t.set_byte(L::side_object_counts + s, 50 + s);
    t.set_byte(L::side_object_counts + k.side, k.count);
    t.set_byte(t.object + 49, 0xF4 | k.side);
    t.remove();
    for (u32 s = 0; s < 4; ++s) EXPECT_EQ(t.byte(L::side_object_counts + s), s == k.side ? k.after : 50 + s) << s;
    EXPECT_EQ(t.byte(t.object + 49), 0xF0 | k.side);
  }
}

TYPED_TEST(HandlersPathsRemovalMarks, TheFirstFreeMarkBehindUsedOnes) {
  for (u32 i : {0u, 1u, 2u, 4u}) this->set_word(this->mark(i), 7);
  this->set_byte(this->object + 49, 4);
  this->set_byte(this->object + 98, 0xFE);
  this->randoms = {0xFFF3};  // variant 3
  this->remove();
  EXPECT_EQ(this->word(this->mark(3)), 2003);
  EXPECT_EQ(this->byte(this->mark(3) + 2), 3);
  EXPECT_EQ(this->byte(this->mark(3) + 3), 0x42);
  EXPECT_EQ(this->word(this->mark(3) + 4), 300);
  EXPECT_EQ(this->word(this->mark(3) + 6), 400);
  EXPECT_EQ(this->word(this->mark(5)), 0xFFFF);
  EXPECT_EQ(this->word(this->mark(4)), 7);
}

// A frame count of 0 wraps to 255 on the first ageing step: the mark is
// freed on the 256th.
TYPED_TEST(HandlersPathsRemovalMarks, AFrameCountOf0Lives256Steps) {
  using L = TypeParam;
  this->set_word(this->mark(0), 100);
  this->set_byte(this->mark(0) + 2, 0);
  this->set_word(this->mark(0) + 4, 0x7000);  // out of view
  this->put(L::step_parity_flag, 0xFF);
  for (u32 step = 1; step <= 256; ++step) {
    this->run(L::draw_and_age_removal_marks);
    if (step == 255) {
      EXPECT_EQ(this->word(this->mark(0)), 100 + 255);
      EXPECT_EQ(this->byte(this->mark(0) + 2), 1);
    }
  }
  EXPECT_EQ(this->word(this->mark(0)), 0xFFFF);
  EXPECT_EQ(this->get(L::sprite_draw_list_end), L::sprite_draw_list);
}

}  // namespace
}  // namespace kolv::testing
