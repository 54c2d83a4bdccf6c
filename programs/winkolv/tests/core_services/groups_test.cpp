/*
 * Tests routines that act on a group through the object standing for it: setting a sprite on that
 * object and the members, and starting state 42. make_group() ties the object's record to a group
 * record, ebp is loaded with the object's record as the argument, and the results are read from
 * the records, the registers and the calls logged by stubs. An object stands for its group when
 * its group_link is 255. Member slots hold 0-based indexes, so slot value 2 means object id 3.
 */
#include <vector>

#include "core_services_fixture.h"

namespace kolv {
namespace {

using recomp::rd16;
using recomp::rd8;
using recomp::wr16;
using recomp::wr8;
namespace kept = recomp::testing::kept_registers;

template <class L>
class Groups : public ReleaseHarness<L> {
 protected:
  // Object `leader` stands for group `group`, whose member slots hold
  // `members` (255 = empty) from the first slot on.
  void make_group(u32 leader, u8 group, const std::vector<u8>& members, u8 group_link = 255) {
    auto& c = this->t.c;
    wr8(c, this->record(leader) + ObjectRecord::group_link, group_link);
    wr8(c, this->record(leader) + ObjectRecord::group_index, group);
    for (u32 slot = 0; slot < GROUP_MEMBER_SLOTS; ++slot)
      wr8(c, this->group(group) + GroupRecord::first_member + slot, slot < members.size() ? members[slot] : 255);
  }
  u16 image(u32 id) { return rd16(this->t.c, this->record(id) + ObjectRecord::image_number); }
};

TYPED_TEST_SUITE(Groups, Releases);

TYPED_TEST(Groups, SetGroupSpriteReachesEveryMemberAndKeepsTheRegisters) {
  using L = TypeParam;
  auto& c = this->t.c;
  // Members given as 0-based indexes: ids 3, 5 and, in the last slot, 9.
  std::vector<u8> members(GROUP_MEMBER_SLOTS, 255);
  members[0] = 2;
  members[3] = 4;
  members[20] = 8;
  this->make_group(1, 7, members);
  // Poisoning comes first, since it would overwrite the ebp and ax arguments set next.
  this->t.poison_registers();
  c.ebp = this->record(1);
  recomp::set_ax(c, 1234);
  const auto before = c;
  this->run(L::set_group_sprite);
  // Empty slots do not end the walk: the member in slot 20 is reached past a long gap.
  for (u32 id : {1, 3, 5, 9}) EXPECT_EQ(this->image(id), 1234) << id;
  // 2 and 4 are raw slot values, so a walk that forgot to add 1 would be caught here.
  for (u32 id : {2, 4, 6, 10}) EXPECT_EQ(this->image(id), 0) << id;
  EXPECT_EQ(c.eax, before.eax);
  EXPECT_EQ(c.ebx, before.ebx);
  EXPECT_EQ(c.ecx, before.ecx);
  EXPECT_EQ(c.edx, before.edx);
  EXPECT_EQ(c.esi, before.esi);
  EXPECT_EQ(c.edi, before.edi);
  EXPECT_EQ(c.ebp, before.ebp);
}

TYPED_TEST(Groups, OnlyAnObjectThatStandsForItsGroupChangesItsMembers) {
  using L = TypeParam;
  auto& c = this->t.c;
  struct Case {
    u8 group_link, group;
    bool members_changed;
  };
  // group_link must be exactly 255, as the 254 case shows, while 255 in group_index means no
  // group. The object's own image changes in all four cases.
  for (const Case k : {Case{0, 7, false}, Case{254, 7, false}, Case{255, 7, true}, Case{255, 255, false}}) {
    this->make_group(1, 7, {2});
    wr8(c, this->record(1) + ObjectRecord::group_link, k.group_link);
    wr8(c, this->record(1) + ObjectRecord::group_index, k.group);
    // The third case leaves 99 in the member, so its image is cleared before each run.
    wr16(c, this->record(3) + ObjectRecord::image_number, 0);
    c.ebp = this->record(1);
    recomp::set_ax(c, 99);
    this->run(L::set_group_sprite);
    EXPECT_EQ(this->image(1), 99);
    EXPECT_EQ(this->image(3), k.members_changed ? 99 : 0) << int{k.group_link} << " " << int{k.group};
  }
}

TYPED_TEST(Groups, StandardSpriteDependsOnTheFlagAndKeepsEax) {
  using L = TypeParam;
  auto& c = this->t.c;
  this->make_group(1, 7, {1});
  // Bit 0 alone decides: 3 gives the same sprite as 1.
  for (const u8 flag : {0, 1, 3}) {
    wr8(c, this->record(1) + ObjectRecord::flags177, flag);
    c.eax = 0xDEADBEEF;
    c.ebp = this->record(1);
    this->run(L::set_group_standard_sprite);
    this->run(L::set_group_standard_sprite);  // twice gives the same
    const u16 expected = (flag & 1) ? (L::is_dos ? 2763 : 2774) : (L::is_dos ? 2747 : 2758);
    EXPECT_EQ(this->image(1), expected);
    EXPECT_EQ(this->image(2), expected);
    EXPECT_EQ(c.eax, 0xDEADBEEFu);
  }
}

// Sets up a group that passes the tests for state 42, so that a failing case needs just one
// changed byte. Leader id 1 is also the first member, ids 2 to 4 are in a state that may be reset,
// and id 5 is not.
template <class L>
class GroupState42 : public Groups<L> {
 protected:
  GroupState42() {
    this->t.stub(L::start_object_state_42.address, keeping(kept::all & ~kept::eax));
    this->t.stub(L::reset_object_state.address,
                 keeping(kept::none, [this](CpuState& c) { group_seen.push_back(get(c, L::current_group_record)); }));
    auto& c = this->t.c;
    wr8(c, L::state_interruptible + 3, 1);  // states 3 and 7 may be reset
    wr8(c, L::state_interruptible + 7, 1);
    // States 64 and 61 are marked interruptible so that they get past test 3 and are turned down
    // by tests 7 and 6 by their own numbers.
    wr8(c, L::state_interruptible + 64, 1);
    wr8(c, L::state_interruptible + 61, 1);
    wr8(c, this->record(1) + ObjectRecord::state, 3);
    this->make_group(1, 11, {0, 1, 2, 255, 3, 4});  // ids 1, 2, 3, -, 4, 5
    for (u32 id : {2, 3, 4}) wr8(c, this->record(id) + ObjectRecord::state, 7);
    wr8(c, this->record(5) + ObjectRecord::state, 9);  // not interruptible
    // A value no group record has here; it must be back after the run, although the resets see
    // group 11.
    put(c, L::current_group_record, 0xCAFE);
  }
  // Returns ebx, after checking that it equals the step stored in memory.
  u32 start() {
    this->t.poison_registers();
    this->t.c.ebp = this->record(1);
    this->run(L::start_group_state_42);
    EXPECT_EQ(this->t.c.ebx, get(this->t.c, L::group_state_step));
    return this->t.c.ebx;
  }
  std::vector<u32> group_seen;
};

TYPED_TEST_SUITE(GroupState42, Releases);

TYPED_TEST(GroupState42, ResetsTheInterruptibleMembersAfterTheFirst) {
  using L = TypeParam;
  auto& c = this->t.c;
  // The low byte is 8, one more than the highest failing number, and the byte above it holds 3.
  EXPECT_EQ(this->start(), 8u + 3 * 256);
  EXPECT_EQ(this->t.called_addresses().front(), L::start_object_state_42.address);
  EXPECT_EQ(this->t.calls().front().ebp, this->record(1));
  std::vector<u32> reset_records;
  for (const auto& call : this->t.calls())
    if (call.address == L::reset_object_state.address) reset_records.push_back(call.ebp);
  // Id 1 is passed over as the first member, the 255 slot as empty, and id 5 because state 9 is
  // not interruptible.
  const std::vector<u32> expected = {this->record(2), this->record(3), this->record(4)};
  EXPECT_EQ(reset_records, expected);
  for (u32 g : this->group_seen) EXPECT_EQ(g, this->group(11));
  EXPECT_EQ(get(c, L::current_group_record), 0xCAFEu);
  EXPECT_EQ(get(c, L::selection_group), this->group(11));
  EXPECT_EQ(c.ebp, this->record(1));
  EXPECT_EQ(c.esi, 0x11110006u);  // registers saved around the walk
}

TYPED_TEST(GroupState42, EachFailingTestReturnsItsNumber) {
  struct Case {
    u32 step;
    u32 field;
    u8 value;
    bool group_field;
  };
  // Number 4 has two causes: a busy group, and a leader whose group_index is 255.
  const Case cases[] = {
      {1, ObjectRecord::mode, 1, false},    {2, ObjectRecord::mode, 2, false},
      {3, ObjectRecord::state, 5, false},   {4, GroupRecord::busy, 1, true},
      {5, GroupRecord::countdown, 3, true}, {6, ObjectRecord::state, 64, false},
      {7, ObjectRecord::state, 61, false},  {4, ObjectRecord::group_index, 255, false},
  };
  for (const Case& k : cases) {
    auto& c = this->t.c;
    const u32 address = k.group_field ? this->group(11) + k.field : this->record(1) + k.field;
    // The cases share one fixture, so the byte is put back at the end and the next case fails for
    // its own reason alone.
    const u8 saved = rd8(c, address);
    wr8(c, address, k.value);
    const std::size_t calls = this->t.calls().size();
    EXPECT_EQ(this->start(), k.step) << k.field << " = " << int{k.value};
    // A failing test ends the start before the leader's state routine or a reset is called.
    EXPECT_EQ(this->t.calls().size(), calls);
    wr8(c, address, saved);
  }
}

}  // namespace
}  // namespace kolv
