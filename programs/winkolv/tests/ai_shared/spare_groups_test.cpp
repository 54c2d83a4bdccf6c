// The spare-group test: whether a group may leave its territory, and the pick
// of the strongest group that may.
#include "region_steps_fixture.h"

namespace kolv::testing {
namespace {

// Exercises the leave test for one group and the pick of a territory's best group, on memory set
// by hand. A test starts with scene, which empties the world and the ratings, then adds units with
// member and sets the side strengths and the guard factor. The stubbed rating routine answers from
// the ratings map by unit address. The leave test runs through may_leave, which turns the carry
// flag into a bool, while the pick runs directly with the territory in EDI.
template <class L>
class SpareGroupsTest : public RegionStepsFixture<L> {
 protected:
  static constexpr u32 held = 9;

  void scene() {
    this->clear_world();
    this->territory(held, 1, 0, 0, 8, 8);
    ratings.clear();
    // The rating of each unit; EBX, EDX and EDI are clobbered.
    this->stub(L::compute_unit_strength,
               {.body = [this](CpuState& c) { c.eax = ratings[this->t.calls().back().ebp]; },
                .kept = kept_registers::ecx | kept_registers::esi | kept_registers::ebp});
  }
  // Member `slot` of group `g`: unit `index` with the side flags and rating.
  void member(u32 g, u32 slot, u32 index, u8 side_flags, u32 rating) {
    this->set_byte(this->group(g) + GroupRecord::first_member + slot, index);
    this->set_byte(this->unit(index) + ObjectRecord::side_flags, side_flags);
    // The stub looks the unit up by address with operator[], so a unit without an entry here would
    // be rated 0.
    ratings[this->unit(index)] = rating;
  }
  void bound(u32 g, u32 region) {
    this->set_byte(this->ai(g) + AiGroupRecord::active, 1);
    this->set_dword(this->ai(g) + AiGroupRecord::region, region);
  }
  // Runs the test for group `g`; true when the group may leave.
  bool may_leave(u32 g) {
    this->t.poison_registers();
    // The upper 24 bits of EBX hold junk: the routine has to take the group number from BL alone.
    this->t.c.ebx = 0xBBBBBB00u | g;
    this->t.c.edi = this->region(held);
    this->run(L::group_can_leave_region);
    EXPECT_EQ(this->t.c.edi, this->region(held));
    return this->t.c.cf == 0;
  }
  std::map<u32, u32> ratings;
};
TYPED_TEST_SUITE(SpareGroupsTest, Releases);

TYPED_TEST(SpareGroupsTest, AGroupLeavesWhenWhatRemainsCoversTheGuard) {
  using L = TypeParam;
  // The need is 16 * guard * importance, so 16 * 1 * 5 = 80. The group may go when side_1 less the
  // summed ratings is at least the need: 130 - 50 = 80 passes, 129 - 50 = 79 does not.
  struct Case {
    const char* what;
    u32 rating_a, rating_b;
    u16 side_1;
    u8 guard, importance;
    bool leaves;
    u32 sum;
  };
  // The last three rows pin the number widths. A sum of 70000 is held at 65535, and 10 - 65535
  // wraps to 11 in 16 bits, enough for a need of 0. A need of 40800 reads as -24736, which 5 - 1 =
  // 4 covers. A need of 69360 is not cut to its low 16 bits, 3824, since 29999 would cover that
  // and the group still stays.
  const Case cases[] = {
      {"more than the need", 30, 20, 200, 1, 5, true, 50},      // 150 against 80
      {"exactly the need", 30, 20, 130, 1, 5, true, 50},
      {"less than the need", 30, 20, 129, 1, 5, false, 50},
      {"the region would be short", 30, 20, 40, 0, 0, false, 50},  // -10
      {"no guard", 30, 20, 50, 0, 9, true, 50},
      {"capped at 65535", 40000, 30000, 10, 0, 0, true, 65535},     // 10 - 65535 = 11
      {"need reads negative", 1, 0, 5, 255, 10, true, 1},           // 40800
      {"need beyond 16 bits", 1, 0, 30000, 255, 17, false, 1},      // 69360
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    this->scene();
    this->member(20, 0, 50, 0x05, k.rating_a);
    // Slot 4 leaves a gap after slot 0; both units must still be rated, so empty slots do not end
    // the member loop.
    this->member(20, 4, 51, 0x05, k.rating_b);
    this->strengths(TestFixture::held, 0, k.side_1);
    this->put(L::ai_guard_factor, k.guard);
    this->set_byte(this->region(TestFixture::held) + Region::threat, k.importance);
    EXPECT_EQ(this->may_leave(20), k.leaves);
    EXPECT_EQ(this->get(L::tested_group_strength_sum), k.sum);
    EXPECT_EQ(this->calls_of(L::compute_unit_strength).size(), 2u);
    // The next row counts its rating calls from zero again.
    this->t.forget_calls();
  }
}

TYPED_TEST(SpareGroupsTest, GroupsWithoutLiveStrengthStayAndTheLastMemberGivesTheSide) {
  using L = TypeParam;
  // Members off the map are not rated: strength 0, the group stays.
  this->scene();
  this->member(20, 0, 50, 0x01, 30);
  this->member(20, 1, 51, 0x01, 30);
  this->strengths(TestFixture::held, 0, 500);
  // With no guard and a strength of 500 the remainder would suffice, so it is the sum of 0 that
  // keeps the group here.
  this->put(L::ai_guard_factor, 0u);
  EXPECT_FALSE(this->may_leave(20));
  EXPECT_EQ(this->get(L::tested_group_strength_sum), 0u);
  EXPECT_TRUE(this->calls().empty());
  this->scene();
  // A leftover sum shows that the routine resets it even when it finds no member.
  this->put(L::tested_group_strength_sum, 7u);
  EXPECT_FALSE(this->may_leave(21));  // no members at all
  EXPECT_EQ(this->get(L::tested_group_strength_sum), 0u);
  // The member in the last slot used is of side 2 and off the map: side 2's
  // strength is what remains.
  this->scene();
  this->member(20, 0, 50, 0x05, 50);
  this->member(20, 20, 51, 0x02, 999);
  this->strengths(TestFixture::held, 0, 0);
  // The strengths are one word per side, so side 2's lies 4 bytes in. 300 - 50 leaves 250, while
  // side 1's strength of 0 would leave -50 and hold the group.
  this->set_word(this->region(TestFixture::held) + Region::side_strength + 4, 300);
  this->put(L::ai_guard_factor, 0u);
  EXPECT_TRUE(this->may_leave(20));
  EXPECT_EQ(this->get(L::tested_group_strength_sum), 50u);
  // 49 - 50 = -1 falls below the need of 0.
  this->set_word(this->region(TestFixture::held) + Region::side_strength + 4, 49);
  EXPECT_FALSE(this->may_leave(20));
}

TYPED_TEST(SpareGroupsTest, PicksTheStrongestGroupThatMayLeaveTheLaterOnTies) {
  using L = TypeParam;
  this->scene();
  this->strengths(TestFixture::held, 0, 1000);
  this->put(L::ai_guard_factor, 1u);
  this->set_byte(this->region(TestFixture::held) + Region::threat, 10);  // keeps 160
  const u32 r = this->region(TestFixture::held);
  struct Group {
    u32 index, rating;
    bool live;
    u32 bound;
  };
  // Groups 3 and 8 tie at 40 and leave 960 of the 1000. Group 30 would leave 100, less than 160.
  // Group 15 is not live and group 20 is bound elsewhere, so neither gets as far as a rating.
  const Group groups[] = {
      {3, 40, true, r}, {8, 40, true, r}, {12, 30, true, r},
      {15, 90, false, r}, {20, 95, true, this->region(2)}, {30, 900, true, r},  // 30 would leave too little
  };
  for (const Group& g : groups) {
    this->member(g.index, 0, 100 + g.index, 0x05, g.rating);
    this->bound(g.index, g.bound);
    if (!g.live) this->set_byte(this->ai(g.index) + AiGroupRecord::active, 0);
  }
  this->t.poison_registers();
  this->t.c.edi = r;
  const CpuState before = this->t.c;
  this->run(L::pick_spare_group);
  this->expect_registers_kept(before);
  EXPECT_EQ(this->t.c.cf, 0);
  EXPECT_EQ(this->byte(r + Region::spare_group), 8);
  EXPECT_EQ(this->get(L::spare_group_best_sum), 40u);
  std::vector<u32> tested;
  for (const StubCall& call : this->calls_of(L::compute_unit_strength)) tested.push_back(call.ebp);
  EXPECT_EQ(tested, (std::vector<u32>{this->unit(103), this->unit(108), this->unit(112), this->unit(130)}));
}

TYPED_TEST(SpareGroupsTest, NoGroupMayLeave) {
  using L = TypeParam;
  this->scene();
  const u32 r = this->region(TestFixture::held);
  // An old pick must be replaced by 255, the mark for no group.
  this->set_byte(r + Region::spare_group, 4);
  // One bound group without members.
  this->bound(6, r);
  this->t.poison_registers();
  this->t.c.edi = r;
  const CpuState before = this->t.c;
  this->run(L::pick_spare_group);
  this->expect_registers_kept(before);
  EXPECT_EQ(this->t.c.cf, 1);
  EXPECT_EQ(this->byte(r + Region::spare_group), 255);
  EXPECT_EQ(this->get(L::spare_group_best_sum), 0xFFFFFFFFu);
}

}  // namespace
}  // namespace kolv::testing
