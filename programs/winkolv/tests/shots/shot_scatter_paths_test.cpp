// Further paths of the scatter of a group at a shot's aimed point: every
// offset a draw can give, the last member slot and the group record the
// moves are made for.
#include <vector>

#include "object_actions/group_record.h"
#include "shot_fixture.h"
#include "shots/shot_scatter.h"

namespace kolv::testing {
namespace {

// The members of group 6 scatter.
template <class L>
class ShotsPathsScatter : public ShotHarness<L> {
 public:
  static constexpr u32 group = group_record<L>(6);

  ShotsPathsScatter() {
    for (u32 k = 0; k < GROUP_MEMBER_SLOTS; ++k) this->set_byte(group + GroupRecord::first_member + k, 255);
    this->stub(L::set_object_substate_2);
    this->stub(L::start_move_to_point, {.body = [this](CpuState& c) {
                                          groups_seen.push_back(recomp::get(c, L::current_group_record));
                                        }});
  }
  void member(u32 slot, u32 index, u8 skill, u16 x, u16 y) {
    this->set_byte(group + GroupRecord::first_member + slot, index);
    this->set_byte(this->object(index) + 2, skill);
    this->set_word(this->object(index) + ObjectRecord::x, x);
    this->set_word(this->object(index) + ObjectRecord::y, y);
  }
  std::vector<StubCall> scatter() {
    groups_seen.clear();
    this->t.forget_calls();
    this->put(L::current_group_record, 0x12345678u);
    this->t.poison_registers();
    this->t.c.eax = group;
    this->run(L::scatter_group_members);
    EXPECT_EQ(this->get(L::current_group_record), 0x12345678u);
    return this->calls_of(L::start_move_to_point);
  }
  std::vector<u32> groups_seen;
};
TYPED_TEST_SUITE(ShotsPathsScatter, Releases);

// Bits 4-6 of each draw pick one of eight steps, scaled by the skill as a
// signed byte and divided by 256 towards minus infinity; y takes the first
// draw of a member, x the second.
TYPED_TEST(ShotsPathsScatter, EveryDrawGivesItsOffsetScaledByTheSkill) {
  const i16 skill_100[] = {-22, -16, -10, -4, 3, 9, 15, 21};
  const i16 skill_200[] = {12, 8, 5, 1, -2, -6, -9, -13};
  for (u32 step = 0; step < 8; ++step) {
    this->member(0, 7, 100, 500, 600);
    this->member(1, 9, 200, 700, 800);
    // Member 7: y by this step, x by the opposite one; member 9 the same.
    // Bits outside 4-6 are set and play no part.
    const u16 draw = static_cast<u16>(0xFF8F | (step << 4));
    const u16 other = static_cast<u16>(0x0F0F | ((7 - step) << 4));
    this->script_random({draw, other, draw, other});
    const auto moves = this->scatter();
    ASSERT_EQ(moves.size(), 2u) << step;
    EXPECT_EQ(this->random_draws, 4u);
    EXPECT_EQ(moves[0].ebp, this->object(7));
    EXPECT_EQ(moves[0].ebx & 0xFFFF, static_cast<u16>(600 + skill_100[step])) << step;
    EXPECT_EQ(moves[0].eax & 0xFFFF, static_cast<u16>(500 + skill_100[7 - step])) << step;
    EXPECT_EQ(moves[1].ebp, this->object(9));
    EXPECT_EQ(moves[1].ebx & 0xFFFF, static_cast<u16>(800 + skill_200[step])) << step;
    EXPECT_EQ(moves[1].eax & 0xFFFF, static_cast<u16>(700 + skill_200[7 - step])) << step;
  }
}

// All 21 slots are walked, the last one included, and the byte after them
// is not a member. Each move is made with the group as the current one.
TYPED_TEST(ShotsPathsScatter, AllTwentyOneSlotsAreWalkedWithTheGroupCurrent) {
  using L = TypeParam;
  for (u32 slot = 0; slot < GROUP_MEMBER_SLOTS; ++slot)
    this->member(slot, 100 + slot, 100, static_cast<u16>(1000 + slot), 2000);
  this->set_byte(TestFixture::group + GroupRecord::first_member + GROUP_MEMBER_SLOTS, 150);
  this->set_byte(this->object(150) + 2, 100);
  this->script_random({});  // every draw 0: -22 on both axes
  const auto moves = this->scatter();
  ASSERT_EQ(moves.size(), GROUP_MEMBER_SLOTS);
  EXPECT_EQ(this->random_draws, 2 * GROUP_MEMBER_SLOTS);
  for (u32 slot = 0; slot < GROUP_MEMBER_SLOTS; ++slot) {
    EXPECT_EQ(moves[slot].ebp, this->object(100 + slot)) << slot;
    EXPECT_EQ(moves[slot].eax & 0xFFFF, 1000u + slot - 22) << slot;
    EXPECT_EQ(moves[slot].ebx & 0xFFFF, 2000u - 22) << slot;
  }
  EXPECT_EQ(this->groups_seen, std::vector<u32>(GROUP_MEMBER_SLOTS, TestFixture::group));
  const auto substates = this->calls_of(L::set_object_substate_2);
  ASSERT_EQ(substates.size(), GROUP_MEMBER_SLOTS);
  EXPECT_EQ(substates.back().ebp, this->object(100 + GROUP_MEMBER_SLOTS - 1));
}

// A group without members draws nothing and leaves the current group as
// it was.
TYPED_TEST(ShotsPathsScatter, AGroupWithoutMembersDrawsNothing) {
  this->script_random({});
  EXPECT_TRUE(this->scatter().empty());
  EXPECT_EQ(this->random_draws, 0u);
  EXPECT_TRUE(this->t.calls().empty());
}

// Offsets wrap at 16 bits near the map's top-left corner.
TYPED_TEST(ShotsPathsScatter, OffsetsWrapAtSixteenBits) {
  this->member(0, 7, 100, 5, 3);
  this->script_random({0x00, 0x00});
  const auto moves = this->scatter();
  ASSERT_EQ(moves.size(), 1u);
  EXPECT_EQ(moves[0].eax & 0xFFFF, static_cast<u16>(5 - 22));
  EXPECT_EQ(moves[0].ebx & 0xFFFF, static_cast<u16>(3 - 22));
}

}  // namespace
}  // namespace kolv::testing
