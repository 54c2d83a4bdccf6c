// The group point action and its member routines.
#include <vector>

#include "group_point_fixture.h"

namespace kolv {
namespace {

using namespace recomp::testing::kept_registers;
using testing::Movement;

using testing::group_point;

// Tests how the group point action hands the group's point out to the members. A test sets the
// acting object's mode, fills member slots through add_member and runs one action step, then reads
// the point, state, counters and facing from the members' records. The mode picks the member
// routine, while the members' states, live flags and group values decide who is changed and where
// the hand-out stops. Slots 19 to 39 hold 255 until a member is added, and the slot numbers a test
// uses fix the order in which its members are met.
template <class L>
class GroupPoint : public testing::GroupPointScene<L> {
 public:
  // A member in `slot` with the given state, live flag, group value and facing.
  u32 add_member(u32 slot, u8 index, u8 state, bool live = true, u8 value = 0) {
    this->set_byte(this->group() + slot, index);
    const u32 m = this->member(index);
    this->set_byte(m + ObjectRecord::state, state);
    this->set_byte(m + ObjectRecord::side_flags, live ? 4 : 0);
    this->set_byte(m + ObjectRecord::group_value, value);
    // Facing 6 and counters of 9 differ from what a handled member gets, so an untouched field can
    // be told from a written one.
    this->set_byte(m + ObjectRecord::direction, 6);
    this->set_byte(m + ObjectRecord::frame_counter, 9);
    this->set_byte(m + ObjectRecord::step_counter, 9);
    this->set_byte(m + ObjectRecord::group_link, index);
    return m;
  }
};
TYPED_TEST_SUITE(GroupPoint, Releases);

TYPED_TEST(GroupPoint, ObjectsOfOtherKindsAskForANewAction) {
  using L = TypeParam;
  this->set_field(ObjectRecord::kind, 5);
  this->run_step(0x5509);
  EXPECT_EQ(this->t.c.ebx, 0x5509u);
  EXPECT_EQ(this->field(ObjectRecord::flags103), 0x20);
  EXPECT_EQ(this->calls_of(L::run_action_sequence).size(), 1u);
  EXPECT_EQ(this->field(ObjectRecord::action_sequence), 7);
}

TYPED_TEST(GroupPoint, WithoutAGroupNothingIsHandedOut) {
  using L = TypeParam;
  const u32 m = this->add_member(19, 30, 1);
  this->set_field(ObjectRecord::group_link, 0);
  this->run_step();
  // BL comes back as the object's state 12 over the 0x5500 passed in, although nothing was handed
  // out. The action sequence stays at 7, where a hand-out sets it to 0.
  EXPECT_EQ(this->t.c.ebx, 0x550Cu);
  EXPECT_EQ(this->field(ObjectRecord::action_sequence), 7);
  EXPECT_FALSE(this->has_point(m));
  EXPECT_TRUE(this->calls_of(L::direction_from_delta).empty());
}

TYPED_TEST(GroupPoint, ModesPickTheMemberStates) {
  using L = TypeParam;
  struct Case {
    u8 mode;
    u8 state, frame, step;  // of each handled member
    bool first_only;
  };
  const Case cases[] = {
      {16, 74, 0, 1, false}, {15, 73, 0, 1, false}, {3, 21, 0, 1, true}, {1, 20, 3, 0, false}};
  for (const Case& k : cases) {
    GroupPoint<L> h;
    h.set_field(ObjectRecord::mode, k.mode);
    const u32 a = h.add_member(21, 30, 1);
    const u32 b = h.add_member(25, 31, 1);
    const u32 held = h.add_member(26, 32, 41);   // an excluded state
    const u32 dead = h.add_member(30, 33, 1, false);
    h.run_step();
    EXPECT_EQ(h.t.c.ebx, 0x550Cu);
    EXPECT_EQ(h.field(ObjectRecord::action_sequence), 0);
    for (const u32 m : {a, b}) {
      const bool handled = m == a || !k.first_only;
      EXPECT_EQ(h.has_point(m), handled) << int(k.mode);
      if (!handled) continue;
      EXPECT_EQ(h.byte(m + ObjectRecord::state), k.state);
      EXPECT_EQ(h.byte(m + ObjectRecord::frame_counter), k.frame);
      // State 20 takes its step from the low bit of the member's link, which add_member sets to
      // the index: 30 gives 1 and 31 gives 2.
      const u8 step = k.state == 20 ? ((h.byte(m + ObjectRecord::group_link) & 1) + 1) : k.step;
      EXPECT_EQ(h.byte(m + ObjectRecord::step_counter), step);
      EXPECT_EQ(h.byte(m + ObjectRecord::direction), 3);
    }
    EXPECT_FALSE(h.has_point(held));
    EXPECT_EQ(h.byte(held + ObjectRecord::state), 41);
    // Only the routine of the other modes needs a member on the map.
    EXPECT_EQ(h.has_point(dead), !k.first_only && k.mode != 1);
  }
}

TYPED_TEST(GroupPoint, ModeThreeStopsAtTheFirstOccupiedSlotEvenWhenExcluded) {
  using L = TypeParam;
  this->set_field(ObjectRecord::mode, 3);
  const u32 held = this->add_member(20, 30, 23);
  const u32 next = this->add_member(21, 31, 1, true, 5);
  // The sum and the next member's value give the group value path something to act on, so the
  // missing sum call shows that the hand-out stopped at slot 20.
  this->sum = 9;
  this->run_step();
  EXPECT_FALSE(this->has_point(held));
  EXPECT_FALSE(this->has_point(next));
  EXPECT_TRUE(this->calls_of(L::sum_group_member_values).empty());
}

TYPED_TEST(GroupPoint, AMemberWithAGroupValueStartsStateSixtySix) {
  this->set_field(ObjectRecord::mode, 16);
  this->sum = 4;
  const u32 first = this->add_member(19, 30, 1, true, 0);
  // An excluded state is passed over before the group value counts: the 7 here neither starts
  // state 66 nor ends the hand-out.
  const u32 held = this->add_member(20, 31, 38, true, 7);
  const u32 second = this->add_member(22, 32, 1, true, 2);
  const u32 third = this->add_member(23, 33, 1, true, 2);
  this->run_step();
  // Value 0: the point, but its facing and state are kept.
  EXPECT_TRUE(this->has_point(first));
  EXPECT_EQ(this->byte(first + ObjectRecord::direction), 6);
  EXPECT_EQ(this->byte(first + ObjectRecord::state), 1);
  EXPECT_EQ(this->byte(held + ObjectRecord::state), 38);
  EXPECT_EQ(this->byte(second + ObjectRecord::state), 66);
  // Read as a word, so the byte after the frame counter must be zero too.
  EXPECT_EQ(this->word(second + ObjectRecord::frame_counter), 0);
  EXPECT_EQ(this->byte(second + ObjectRecord::step_counter), 3);
  EXPECT_EQ(this->byte(second + ObjectRecord::direction), 3);
  EXPECT_FALSE(this->has_point(third));  // the hand-out has ended
}

TYPED_TEST(GroupPoint, TheSkipBitIgnoresGroupValuesOnceInTheOtherModes) {
  using L = TypeParam;
  for (const u8 mode : {1, 15}) {
    GroupPoint<L> h;
    h.sum = 4;
    h.set_field(ObjectRecord::mode, mode);
    // Mode 1 uses the bit up: the member takes state 20 despite its value of 3, no sum is asked
    // for and the bit is cleared. Mode 15 leaves the bit set and starts state 66.
    h.set_field(ObjectRecord::flags152, 0x08);
    const u32 m = h.add_member(19, 30, 1, true, 3);
    h.run_step();
    EXPECT_EQ(h.byte(m + ObjectRecord::state), mode == 1 ? 20 : 66);
    EXPECT_EQ(h.field(ObjectRecord::flags152), mode == 1 ? 0 : 0x08);
    EXPECT_EQ(h.get(L::group_value_skip), 0);
    EXPECT_EQ(h.calls_of(L::sum_group_member_values).size(), mode == 1 ? 0u : 1u);
  }
}

TYPED_TEST(GroupPoint, AMemberInItsStateKeepsItsCounters) {
  this->set_field(ObjectRecord::mode, 15);
  // The member is already in state 73, the one mode 15 gives, so only its point and facing are
  // renewed.
  const u32 m = this->add_member(19, 30, 73);
  this->run_step();
  EXPECT_TRUE(this->has_point(m));
  EXPECT_EQ(this->byte(m + ObjectRecord::frame_counter), 9);
  EXPECT_EQ(this->byte(m + ObjectRecord::step_counter), 9);
  EXPECT_EQ(this->byte(m + ObjectRecord::direction), 3);
}

}  // namespace
}  // namespace kolv
