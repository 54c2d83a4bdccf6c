/*
 * Checks how a shot scatters the group standing at its aimed point, in two halves. The first
 * routine looks up the object at the point, decides whether its group reacts, marks the group and
 * calls the second, which sends each member to a random point nearby. Tests of the first go
 * through `shoot`, which stubs the second; the last test runs the second itself, so it must not
 * call `shoot`.
 */
#include "shots/shot_scatter.h"

#include <vector>

#include "object_actions/group_record.h"
#include "shot_fixture.h"

namespace kolv::testing {
namespace {

// Object 4 of group 6 stands at the aimed point (500, 600); object 1 of
// group 2 fires.
template <class L>
class GroupScatter : public ShotHarness<L> {
 public:
  static constexpr u32 target = 4, shooter = 1;
  static constexpr u32 group = group_record<L>(6);

  GroupScatter() {
    const u32 o = this->object(target);
    this->set_byte(o + 2, 100);
    this->set_byte(o + ObjectRecord::group_link, 1);
    this->set_byte(o + ObjectRecord::group_index, 6);
    this->set_byte(this->object(shooter) + ObjectRecord::group_index, 2);
    for (u32 k = 0; k < GROUP_MEMBER_SLOTS; ++k) this->set_byte(group + GroupRecord::first_member + k, 255);
    this->set_byte(group + GroupRecord::flags, 0x03);
    found(true);
  }
  void found(bool there) {
    // EBP names the target even when carry says nothing was found, so a routine that ignored the
    // carry would scatter the group and be caught.
    this->stub(L::find_object_at_point, {.body = [there](CpuState& c) {
                 c.ebp = GroupScatter::object(target);
                 c.cf = !there;
               }});
  }
  void shoot() {
    this->stub(L::scatter_group_members);
    this->t.forget_calls();
    this->t.poison_registers();
    // The marked upper halves show that the search gets the complete registers, ECX as EAX and EDX
    // as EBX.
    this->t.c.ecx = 0xCCCC0000u | 500, this->t.c.edx = 0xDDDD0000u | 600;
    this->t.c.ebp = this->object(shooter);
    // The search stub clears carry when it finds the target, so finding it set after the run shows
    // that the routine restores it.
    this->t.c.cf = true;
    const CpuState before = this->t.c;
    this->run(L::scatter_group_at_target_point);
    this->expect_registers_kept(before);
    EXPECT_TRUE(this->t.c.cf);
  }
};
TYPED_TEST_SUITE(GroupScatter, Releases);

TYPED_TEST(GroupScatter, TheGroupAtTheAimedPointScattersOnceAndIsMarked) {
  using L = TypeParam;
  if constexpr (!L::is_dos) this->put(L::object_probe_flag, 1);
  this->shoot();
  const auto search = this->calls_of(L::find_object_at_point);
  ASSERT_EQ(search.size(), 1u);
  EXPECT_EQ(search[0].eax, 0xCCCC0000u | 500);
  EXPECT_EQ(search[0].ebx, 0xDDDD0000u | 600);
  EXPECT_EQ(search[0].ebp, L::object_table);
  EXPECT_EQ(search[0].arguments[0], this->object(TestFixture::shooter));
  EXPECT_EQ(this->get(L::hit_box_table_ptr), L::shot_hit_boxes);
  if constexpr (!L::is_dos) {
    EXPECT_EQ(this->get(L::object_probe_flag), 0);
  }
  ASSERT_EQ(this->calls_of(L::scatter_group_members).size(), 1u);
  EXPECT_EQ(this->calls_of(L::scatter_group_members)[0].eax, TestFixture::group);
  // Byte 63 holds the mark. Of the flags only bit 0 is cleared, so 0x03 becomes 0x02.
  EXPECT_EQ(this->byte(TestFixture::group + 63), 68);
  EXPECT_EQ(this->byte(TestFixture::group + GroupRecord::flags), 0x02);
  // Marked: no second scatter, but the mark and the path flag are renewed.
  this->set_byte(TestFixture::group + 63, 5);
  // A mark of 5 still blocks the scatter, yet it is set back to 68.
  this->set_byte(TestFixture::group + GroupRecord::flags, 0x03);
  this->shoot();
  EXPECT_TRUE(this->calls_of(L::scatter_group_members).empty());
  EXPECT_EQ(this->byte(TestFixture::group + 63), 68);
  EXPECT_EQ(this->byte(TestFixture::group + GroupRecord::flags), 0x02);
}

TYPED_TEST(GroupScatter, NothingHappensForTheseTargets) {
  using L = TypeParam;
  struct Case {
    const char* what;
    u32 address_offset;  // from the target object, or the group when `in_group`
    bool in_group;
    u8 value;
  };
  // Each row changes one byte of a target whose group would otherwise scatter; the loop then puts
  // the old value back, so the rows stay independent.
  const Case cases[] = {
      {"mode 2", ObjectRecord::mode, false, 2},
      {"mode 1", ObjectRecord::mode, false, 1},
      {"skill 0", 2, false, 0},
      {"no group", ObjectRecord::group_link, false, 0},
      {"the shooter's group", ObjectRecord::group_index, false, 2},
      {"a group that ignores shots", 61, true, 1},
  };
  for (const Case& k : cases) {
    const u32 at = (k.in_group ? TestFixture::group : this->object(TestFixture::target)) + k.address_offset;
    const u8 was = this->byte(at);
    this->set_byte(at, k.value);
    if (k.address_offset == ObjectRecord::group_index && !k.in_group) {
      // The changed index puts the target in group 2, so that group's mark is watched as well and
      // needs a known start of 0.
      this->set_byte(group_record<L>(2) + 63, 0);
    }
    this->shoot();
    EXPECT_TRUE(this->calls_of(L::scatter_group_members).empty()) << k.what;
    EXPECT_EQ(this->byte(TestFixture::group + 63), 0) << k.what;
    EXPECT_EQ(this->byte(group_record<L>(2) + 63), 0) << k.what;
    this->set_byte(at, was);
  }
  this->found(false);
  this->shoot();
  EXPECT_TRUE(this->calls_of(L::scatter_group_members).empty());
  EXPECT_EQ(this->byte(TestFixture::group + 63), 0);
}

TYPED_TEST(GroupScatter, EachMemberIsSentToARandomPointScaledByItsSkill) {
  using L = TypeParam;
  const u32 g = TestFixture::group;
  // Members 7 (skill 100), an empty slot, 9 (skill 200, negative), 11
  // (skill 0).
  const u8 members[] = {7, 255, 9, 11};
  for (u32 k = 0; k < 4; ++k) this->set_byte(g + GroupRecord::first_member + k, members[k]);
  // Indexed by slot, as are the positions below: member 9 in slot 2 stands at (302, 402).
  const u8 skills[] = {100, 0, 200, 0};
  for (u32 k = 0; k < 4; ++k) {
    if (members[k] == 255) continue;
    this->set_byte(this->object(members[k]) + 2, skills[k]);
    this->set_word(this->object(members[k]) + ObjectRecord::x, 300 + k);
    this->set_word(this->object(members[k]) + ObjectRecord::y, 400 + k);
  }
  // y draws first: 0x00 gives -56, 0x70 gives 56, 0x40 gives 8.
  this->script_random({0x00, 0x70, 0x40, 0x10, 0x35, 0x20});
  this->stub(L::set_object_substate_2);
  this->stub(L::start_move_to_point);
  this->put(L::current_group_record, 0x12345678u);
  this->t.c.eax = g;
  this->run(L::scatter_group_members);
  EXPECT_EQ(this->get(L::current_group_record), 0x12345678u);
  EXPECT_EQ(this->random_draws, 6u);
  const auto moves = this->calls_of(L::start_move_to_point);
  ASSERT_EQ(moves.size(), 3u);
  struct Move {
    u32 member;
    u16 x, y;
  };
  // Products are divided by 256 and rounded down: -56 * 100 / 256 is -21.875 and becomes -22,
  // while +56 gives 21. For member 9, 8 * -56 / 256 is -1.75 and becomes -2.
  const Move expected[] = {
      {7, 300 + 21, 400 - 22},  // skill 100: -56 gives -22 on y, 56 gives 21 on x
      {9, 302 + 8, 402 - 2},    // skill 200 is -56: 8 gives -2 on y, -40 gives 8 on x
      {11, 303, 403},           // skill 0: its own position
  };
  for (u32 k = 0; k < 3; ++k) {
    EXPECT_EQ(moves[k].ebp, this->object(expected[k].member)) << k;
    EXPECT_EQ(moves[k].eax & 0xFFFF, expected[k].x) << k;
    EXPECT_EQ(moves[k].ebx & 0xFFFF, expected[k].y) << k;
  }
  EXPECT_EQ(this->calls_of(L::set_object_substate_2).size(), 3u);
}

}  // namespace
}  // namespace kolv::testing
