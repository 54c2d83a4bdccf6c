// The last slot or record that each member and table walk still reaches,
// and the first one past it: the idle-member search (+20..+39), the
// approach and the release (+19..+34) and the impact walk (record 239).
#include <gtest/gtest.h>

#include "sequence_fixture.h"

namespace kolv {
namespace {

using testing::Sequences;

template <class L>
class SequencesPathsSlotBounds : public Sequences<L> {
 public:
  SequencesPathsSlotBounds() {
    this->stand_in_for_state_services();
    for (u32 s = 0; s < 21; ++s) this->set_byte(list + s, 255);
    this->set_byte(self + F::group_index, group_index);
  }
  static constexpr u8 group_index = 17;
  static constexpr u32 list = L::group_table + 72 * group_index + 19;  // the byte at +19
  static constexpr u32 self = Sequences<L>::object(60);
};
TYPED_TEST_SUITE(SequencesPathsSlotBounds, Releases);

// The idle-member search walks +20 to +39: a member at +39 is found, one at
// +19 is not.
TYPED_TEST(SequencesPathsSlotBounds, IdleMemberSearchBounds) {
  using L = TypeParam;
  const u32 self = this->self, list = this->list;
  this->set_byte(self + F::group_link, 255);
  struct Case {
    u32 offset;  // from +19
    u8 state;
    bool found;
  };
  for (const Case& k : {Case{20, 1, true}, Case{20, 0, true}, Case{0, 1, false}, Case{1, 0, true}, Case{20, 2, false},
                        Case{20, 255, false}}) {
    for (u32 s = 0; s < 21; ++s) this->set_byte(list + s, 255);
    this->set_byte(list + k.offset, 90);
    this->set_byte(this->object(90) + F::state, k.state);
    this->t.c.ebp = self;
    this->run(L::find_idle_group_member);
    EXPECT_EQ(this->t.c.cf, !k.found) << k.offset << " " << +k.state;
    EXPECT_EQ(this->t.c.ebp, k.found ? this->object(90) : self) << k.offset << " " << +k.state;
  }
  // The found member comes back in EBP.
  for (u32 s = 0; s < 21; ++s) this->set_byte(list + s, 255);
  this->set_byte(list + 20, 91);
  this->set_byte(this->object(91) + F::state, 1);
  this->t.c.ebp = self;
  this->run(L::find_idle_group_member);
  EXPECT_FALSE(this->t.c.cf);
  EXPECT_EQ(this->t.c.ebp, this->object(91));
}

// The approach tries the sixteen slots +19..+34: the last of them is found
// with a draw of 15; a member at +35 is never tried.
TYPED_TEST(SequencesPathsSlotBounds, ApproachAndReleaseBounds) {
  using L = TypeParam;
  const u32 self = this->self, list = this->list;
  this->stub(L::start_move_to_point, {.body = {}, .kept = kept_registers::ebp});
  this->set_byte(self + F::group_link, 0);
  const u32 last = this->object(95), past = this->object(96);
  this->set_byte(list + 15, 95);
  this->set_byte(list + 16, 96);
  for (u32 m : {last, past}) {
    this->set_byte(m + F::state, 25);
    this->set_byte(m + F::group_link, 1);
    this->set_word(m + F::state_param, 0);
  }
  this->set_word(last + F::x, 111);
  this->set_word(last + F::y, 222);
  this->draws = {0x00AF};
  this->run_on(L::approach_random_member_in_state_25, self);
  ASSERT_EQ(this->count_of(L::start_move_to_point), 1u);
  EXPECT_EQ(this->calls_of(L::start_move_to_point)[0].eax & 0xFFFF, 111u);
  EXPECT_EQ(this->calls_of(L::start_move_to_point)[0].ebx & 0xFFFF, 212u);
  EXPECT_EQ(this->count_of(L::random_next), 1u);
  // Only the member past the sixteen slots: sixteen draws, no move.
  this->set_byte(list + 15, 255);
  this->run_on(L::approach_random_member_in_state_25, self);
  EXPECT_EQ(this->count_of(L::start_move_to_point), 1u);
  EXPECT_EQ(this->count_of(L::random_next), 1u + 16);
  // The release: the member at +34 is set idle, the one at +35 is not.
  this->set_byte(list + 15, 95);
  this->set_byte(last + F::state, 44);
  this->set_byte(past + F::state, 44);
  this->run_on(L::release_group_members_in_state_44, self);
  EXPECT_EQ(this->byte(last + F::state), 1);
  EXPECT_EQ(this->byte(past + F::state), 44);
}

// The impact walk reads all 240 records: the last one is passed on.
TYPED_TEST(SequencesPathsSlotBounds, ImpactWalkReachesTheLastRecord) {
  using L = TypeParam;
  for (u32 i = 0; i < 240; ++i) this->set_byte(this->object(i) + F::side_flags, 0);
  for (u32 i : {0u, 239u}) {
    this->set_byte(this->object(i) + F::side_flags, 4);
    this->set_word(this->object(i) + F::x, 50);
    this->set_word(this->object(i) + F::y, 60);
    this->set_byte(this->object(i) + F::mode, 0);
  }
  this->stub(L::mark_impact_target, {.body = {}, .kept = kept_registers::none});
  this->put(L::skip_mode_2_flag, 0);
  this->t.c.eax = 0, this->t.c.ebx = 0, this->t.c.ecx = 100, this->t.c.edx = 100;
  this->run(L::mark_impact_targets_in_rectangle);
  const auto marks = this->calls_of(L::mark_impact_target);
  ASSERT_EQ(marks.size(), 2u);
  EXPECT_EQ(marks[0].ebp, this->object(0));
  EXPECT_EQ(marks[1].ebp, this->object(239));
}

}  // namespace
}  // namespace kolv
