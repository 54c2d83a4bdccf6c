/*
 * Drives the routines that put objects into groups: joining a given group, finding a free record
 * for a new one, giving it type parameters, splitting, detaching and finding the last member. Each
 * test lays out records in guest memory, passes arguments in registers, runs a routine and checks
 * registers, carry flag and memory; a set carry means refusal. A record is free when its member
 * count is 0, and a non-zero cool-down byte makes the search pass it over at first. Where cases
 * must not see each other's records, a new fixture is built for each.
 */
#include <vector>

#include "group_fixture.h"
#include "object_actions/group_records.h"

namespace kolv {
namespace {

template <class L>
class GroupForming : public GroupFixture<L> {
 public:
  // The index goes in AL and the group in BL; the filler above them would spoil the result if the
  // routine read the whole registers.
  void add(u32 index, u32 g) {
    this->t.c.eax = 0xAAAAAA00u | index;
    this->t.c.ebx = 0xBBBBBB00u | g;
    this->run(L::add_object_to_group);
  }
  // Forms a group led by `index`; the group it got, or 255 with the carry.
  u8 form(u32 index) {
    // The object is passed by record address in EBP, not by index. On a refusal it may still be in
    // its former group, so the group byte is read on success only.
    this->t.c.ebp = this->obj(index);
    this->run(L::update_object_group);
    return this->t.c.cf ? 255 : this->group_of(index);
  }
  std::vector<u8> slots_of(u32 g, u32 n) {
    std::vector<u8> out;
    for (u32 s = 0; s < n; ++s) out.push_back(this->slot(g, s));
    return out;
  }
  // Every group busy but those in `free`.
  void occupy_all_but(std::initializer_list<u32> free) {
    // The member count alone marks a record as busy; the slots stay empty. Call this before
    // make_group(), which writes the real count over it.
    for (u32 g = 0; g < GROUP_COUNT; ++g) this->set_byte(this->group(g) + GroupRecord::member_count, 1);
    for (const u32 g : free) this->set_byte(this->group(g) + GroupRecord::member_count, 0);
  }
};

TYPED_TEST_SUITE(GroupForming, Releases);

TYPED_TEST(GroupForming, TheFounderLeadsAndTheOthersTakeTheFirstEmptySlot) {
  using L = TypeParam;
  const u32 group = this->group(9);
  // The filler tells the fields that founding resets from those it leaves alone: countdown still
  // holds 0x5A afterwards.
  recomp::fill_guest(this->t.c, group, 0x5A, GroupRecord::first_member);
  this->set_byte(group + GroupRecord::member_count, 0);
  this->set_byte(this->obj(10) + ObjectRecord::flags177, 0xFF);
  this->put(L::creation_type_record, 0x02001234u);
  this->add(10, 9);
  EXPECT_FALSE(this->t.c.cf);
  EXPECT_EQ(this->t.c.esi, group);
  EXPECT_EQ(this->t.c.edi, group);
  EXPECT_EQ(this->t.c.ebp, this->obj(10));
  EXPECT_EQ(this->link(10), leader_link);
  EXPECT_EQ(this->slot(9, 0), 10);
  EXPECT_EQ(this->byte(group + GroupRecord::member_count), 1);
  EXPECT_EQ(this->word(group + GroupRecord::formation_heading), 0);
  EXPECT_EQ(this->byte(group + GroupRecord::direction), 0);
  EXPECT_EQ(this->byte(group + GroupRecord::engage_countdown), 0);
  EXPECT_EQ(this->byte(group + GroupRecord::target_object), 255);
  EXPECT_EQ(this->dword(group + GroupRecord::ai_record), 0xFFFFFFFFu);
  EXPECT_EQ(this->byte(group + GroupRecord::target_set), 0);
  EXPECT_EQ(this->dword(group + GroupRecord::source_type_record), 0u);
  EXPECT_EQ(this->byte(group + GroupRecord::hold_countdown), 0);
  EXPECT_EQ(this->byte(group + GroupRecord::accuracy_raises), 0);
  EXPECT_EQ(this->dword(group + GroupRecord::type_record), 0x02001234u);
  EXPECT_EQ(this->byte(group + GroupRecord::countdown), 0x5A);
  // Bit 0 is cleared in the DOS release, bits 0, 1 and 3 in the Windows release: 0xFF becomes 0xFE
  // or 0xF4.
  EXPECT_EQ(this->byte(this->obj(10) + ObjectRecord::flags177), L::is_dos ? 0xFE : 0xF4);
  ASSERT_EQ(this->calls_of(L::set_group_standard_sprite).size(), 1u);
  EXPECT_EQ(this->calls_of(L::set_group_standard_sprite)[0].ebp, this->obj(10));
  // The second member takes slot 1; a member joining after slot 3 was
  // vacated takes slot 3; members of index above 127 are members like others.
  for (const u32 m : {11u, 200u, 13u, 14u}) this->add(m, 9);
  EXPECT_EQ(this->link(11), 1);
  EXPECT_EQ(this->link(200), 2);
  // Slots 0 to 4 hold 10, 11, 200, 13 and 14. Emptying slot 3 by hand also means taking the count
  // from 5 to 4; the next add brings it back to 5.
  this->set_byte(group + GroupRecord::first_member + 3, 255);
  this->set_byte(group + GroupRecord::member_count, 4);
  this->add(15, 9);
  EXPECT_FALSE(this->t.c.cf);
  EXPECT_EQ(this->link(15), 3);
  EXPECT_EQ(this->slot(9, 3), 15);
  EXPECT_EQ(this->byte(group + GroupRecord::member_count), 5);
}

TYPED_TEST(GroupForming, AFullGroupOrNoGroupRefuses) {
  for (u32 m = 0; m < GROUP_MEMBER_SLOTS; ++m) this->add(m, 9);
  EXPECT_EQ(this->byte(this->group(9) + GroupRecord::member_count), 21);
  this->add(30, 9);
  EXPECT_TRUE(this->t.c.cf);
  EXPECT_EQ(this->group_of(30), 9);  // set before the room is tested
  EXPECT_EQ(this->link(30), 0);
  this->add(31, 255);
  EXPECT_TRUE(this->t.c.cf);
  EXPECT_EQ(this->group_of(31), no_group);
}

// Whatever the outcome for a real group, the routine leaves ESI = EDI = the
// group's record and EBP = the object's, and in the DOS release CL = the
// object's index, also past a callee that changes ECX.
TYPED_TEST(GroupForming, TheGroupAndTheObjectComeBackInRegisters) {
  using L = TypeParam;
  // This stub keeps all registers but ECX, ESI, EDI and EBP, so the routine itself has to bring
  // back the values checked below after the call.
  this->stub(L::set_group_standard_sprite, keeping(kept::all & ~kept::ecx & ~kept::esi & ~kept::edi & ~kept::ebp));
  struct Case {
    const char* name;
    u32 index;
    bool refused;
  };
  // Object 10 founds group 9, 11 joins it; group 9 is then made full and 12
  // finds no room.
  const Case cases[] = {{"found", 10, false}, {"join", 11, false}, {"full", 12, true}};
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    // Raising the count is enough for a refusal, although the slots from 2 on are still empty:
    // room is judged by the count, not by looking for a gap.
    if (k.refused) this->set_byte(this->group(9) + GroupRecord::member_count, GROUP_MEMBER_SLOTS);
    auto& c = this->t.c;
    this->t.poison_registers();
    c.ecx = 0xCCCCCCCCu;
    this->add(k.index, 9);
    EXPECT_EQ(c.cf, k.refused);
    EXPECT_EQ(c.esi, this->group(9));
    EXPECT_EQ(c.edi, this->group(9));
    EXPECT_EQ(c.ebp, this->obj(k.index));
    if constexpr (L::is_dos) {
      EXPECT_EQ(recomp::cl(c), k.index);
    }
  }
}

// Side 1 prefers its block of records 120-239 that have cooled down.
TYPED_TEST(GroupForming, SideOneTakesCooledRecordsOfItsBlock) {
  using L = TypeParam;
  // Record 5 is free too, but lies outside the block and must not be taken while the block has a
  // cooled record. With 122 cooling, the three objects get 120, 121 and 123.
  this->occupy_all_but({5, 120, 121, 122, 123, 124, 125});
  this->set_byte(L::group_cooldown + 122, 3);
  for (const u32 m : {10u, 11u, 12u}) this->set_byte(this->obj(m) + ObjectRecord::side_flags, present_on_map | 1);
  EXPECT_EQ(this->form(10), 120);
  EXPECT_EQ(this->form(11), 121);
  EXPECT_EQ(this->form(12), 123);
  EXPECT_EQ(this->byte(L::side_group_count + 1), 3);
  EXPECT_EQ(this->get(L::last_group_record), this->group(123));
  EXPECT_EQ(this->byte(this->group(123) + GroupRecord::form_delay), 4);
  EXPECT_EQ(this->calls_of(L::bind_ai_record_to_region).size(), 3u);
}

// Where the search begins: the side's block, then the whole table whatever
// the cool-down; without a block, cooled-down records from 0 first.
TYPED_TEST(GroupForming, TheSearchOrderDependsOnSideAndLinkPlay) {
  using L = TypeParam;
  struct Case {
    u8 side, link;
    u8 expected;
  };
  // Free: 2 (cooling), 7, 104 (cooling), 150 (cooling), 230.
  const Case cases[] = {
      {1, 0, 230}, {3, 0, 2}, {0, 0, 7}, {2, 0, 7}, {1, 1, 7},
  };
  // Side 1 gets 230, as 150 in its block is still cooling. Side 3 finds no cooled record in its
  // block and falls back to the first free one, 2. Sides 0 and 2 have no block and take 7, the
  // first cooled one, as does side 1 once the link flag is set.
  for (const Case& k : cases) {
    SCOPED_TRACE(int(k.side) * 10 + k.link);
    GroupForming<L> f;
    f.occupy_all_but({2, 7, 104, 150, 230});
    for (const u32 g : {2u, 104u, 150u}) f.set_byte(L::group_cooldown + g, 9);
    f.put(L::link_game_flag, k.link);
    f.set_byte(f.obj(10) + ObjectRecord::side_flags, present_on_map | k.side);
    EXPECT_EQ(f.form(10), k.expected);
  }
  // Side 1 with its block all busy or cooling takes the first free record,
  // cooling or not, before any cooled-down record.
  GroupForming<L> f;
  f.occupy_all_but({2, 7, 150});
  for (const u32 g : {2u, 150u}) f.set_byte(L::group_cooldown + g, 9);
  f.set_byte(f.obj(10) + ObjectRecord::side_flags, present_on_map | 1);
  EXPECT_EQ(f.form(10), 2);
}

// The search entered with its range in registers: a cooled-down free record
// of the range, else any free record from 0; the object founds it as from
// the routine's own entry, but the former group's type is not read again.
TYPED_TEST(GroupForming, TheSearchEntryTakesItsRangeFromRegisters) {
  using L = TypeParam;
  struct Case {
    const char* name;
    std::vector<u32> free, cooling;
    u8 expected;  // 255: none found
  };
  // The range set below is 20 to 29. In the second case 40 has cooled but lies outside, and the
  // second pass ignores the cool-down, so 5 wins as the lowest free record. In the third case 30
  // is the first number past the range.
  const Case cases[] = {
      {"cooled in range", {5, 22, 25, 40}, {22}, 25},
      {"only cooling in range", {5, 22, 40}, {5, 22}, 5},
      {"range past its last", {5, 30}, {}, 5},
      {"none free", {}, {}, 255},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    GroupForming<L> f;
    f.occupy_all_but({});
    for (const u32 g : k.free) f.set_byte(f.group(g) + GroupRecord::member_count, 0);
    for (const u32 g : k.cooling) f.set_byte(L::group_cooldown + g, 9);
    f.set_byte(f.obj(10) + ObjectRecord::side_flags, present_on_map | 1);
    // Object 10 is in no group here, so the type found in the new group can come only from this
    // value, which the entry uses as it stands.
    f.put(L::previous_group_type_record, 0x02006666u);
    f.put(L::share_type_record, u8{1});
    f.t.poison_registers();
    // ESI and BL must name the same record, group 20, as the start of the range; ECX is the number
    // of records to try.
    f.t.c.esi = f.group(20);
    f.t.c.ebx = 0xBBBBBB00u | 20;
    f.t.c.ecx = 10;
    f.t.c.ebp = f.obj(10);
    f.run(L::find_free_group);
    EXPECT_EQ(f.t.c.cf, k.expected == 255);
    EXPECT_EQ(f.t.c.ebp, f.obj(10));
    EXPECT_EQ(f.get(L::previous_group_type_record), 0x02006666u);
    if (k.expected == 255) {
      EXPECT_TRUE(f.calls().empty());
      EXPECT_EQ(f.byte(L::side_group_count + 1), 0);
      continue;
    }
    const u32 group = f.group(k.expected);
    EXPECT_EQ(f.group_of(10), k.expected);
    EXPECT_EQ(f.link(10), leader_link);
    EXPECT_EQ(f.get(L::last_group_record), group);
    EXPECT_EQ(f.byte(group + GroupRecord::form_delay), 4);
    EXPECT_EQ(f.dword(group + GroupRecord::type_record), 0x02006666u);
    EXPECT_EQ(f.byte(L::side_group_count + 1), 1);
    ASSERT_EQ(f.calls_of(L::bind_ai_record_to_region).size(), 1u);
    EXPECT_EQ(f.calls_of(L::bind_ai_record_to_region)[0].ebp, f.obj(10));
  }
}

TYPED_TEST(GroupForming, AFullTableChangesNothingButThePreviousType) {
  using L = TypeParam;
  this->occupy_all_but({});
  // Object 10 needs a former group here, because that group's type record is noted even when the
  // search then fails.
  this->make_group(4, {10});
  this->set_dword(this->group(4) + GroupRecord::type_record, 0x02004444);
  this->set_byte(this->obj(10) + ObjectRecord::side_flags, present_on_map | 1);
  EXPECT_EQ(this->form(10), 255);
  EXPECT_EQ(this->get(L::previous_group_type_record), 0x02004444u);
  EXPECT_EQ(this->group_of(10), 4);
  EXPECT_EQ(this->byte(L::side_group_count + 1), 0);
  EXPECT_TRUE(this->calls().empty());
}

// A new group's type: the creation's type record, its former group's type,
// or a copy of its kind's or mode's template with the former type noted.
TYPED_TEST(GroupForming, ANewGroupGetsItsTypeParameters) {
  using L = TypeParam;
  constexpr u32 kind_template = 0x02002000, mode_template = 0x02003000;
  struct Case {
    u8 one_group, share, mode;
    u32 template_used;  // 0: no copy
  };
  // one_group alone gives the creation's type, share alone the former group's. With both off,
  // modes 1 and 2 copy the template of the kind and mode 3 that of the mode.
  const Case cases[] = {
      {1, 0, 1, 0}, {0, 1, 1, 0}, {0, 0, 1, kind_template}, {0, 0, 2, kind_template}, {0, 0, 3, mode_template},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(int(k.one_group) * 100 + k.share * 10 + k.mode);
    GroupForming<L> f;
    f.occupy_all_but({50});
    f.make_group(4, {10}, 0);
    f.set_byte(f.obj(10) + ObjectRecord::group_link, 0);
    f.set_dword(f.group(4) + GroupRecord::type_record, 0x02004444);
    f.put(L::creation_type_record, 0x02005555u);
    f.put(L::one_group_per_object, k.one_group);
    f.put(L::share_type_record, k.share);
    f.set_byte(f.obj(10) + ObjectRecord::kind, 6);
    f.set_byte(f.obj(10) + ObjectRecord::mode, k.mode);
    // Kinds index the table directly, so kind 6 is at byte 24; modes are offset by 78, which puts
    // mode 3 at entry 81, byte 324.
    f.set_dword(L::group_template_table + 4 * 6, kind_template);
    f.set_dword(L::group_template_table + 4 * (78 + 3), mode_template);
    // Sixty non-zero bytes are more than either release copies, so an overlong copy would show in
    // the zero byte checked after the last one.
    for (u32 b = 0; b < 60; ++b) {
      f.set_byte(kind_template + b, 0x10 + b);
      f.set_byte(mode_template + b, 0x80 + b);
    }
    f.set_byte(L::group_type_copies, 1);  // copy 0 in use
    ASSERT_EQ(f.form(10), 50);
    // Byte 0 of a copy marks it as used and the parameters start at byte 2. With copy 0 marked,
    // copy 1 is the first free one.
    const u32 group = f.group(50), copy = L::group_type_copies + GROUP_TYPE_COPY_SIZE;
    if (k.template_used == 0) {
      EXPECT_EQ(f.dword(group + GroupRecord::type_record), k.one_group ? 0x02005555u : 0x02004444u);
      EXPECT_EQ(f.byte(copy), 0);
      // EDI differs with the outcome: the group's record when nothing was copied, the start of the
      // copied parameters otherwise.
      EXPECT_EQ(f.t.c.edi, group);
      continue;
    }
    EXPECT_EQ(f.dword(group + GroupRecord::type_record), copy);
    EXPECT_EQ(f.dword(group + GroupRecord::source_type_record), 0x02004444u);
    EXPECT_EQ(f.byte(copy), 1);
    EXPECT_EQ(f.byte(copy + 1), 0);
    // 13 words in the DOS release, 13 dwords in the Windows release.
    const u32 copied = L::is_dos ? 26 : 52;
    for (u32 b = 0; b < copied; ++b) ASSERT_EQ(f.byte(copy + 2 + b), f.byte(k.template_used + b)) << b;
    EXPECT_EQ(f.byte(copy + 2 + copied), 0);
    EXPECT_EQ(f.t.c.edi, copy + 2);
  }
}

TYPED_TEST(GroupForming, WithEveryTypeCopyInUseTheLastIsSharedAgain) {
  using L = TypeParam;
  // With all marks set the last copy, number 239, is handed out although it is in use, so two
  // groups can then point at the same parameters.
  for (u32 k = 0; k < GROUP_COUNT; ++k) this->set_byte(L::group_type_copies + k * GROUP_TYPE_COPY_SIZE, 1);
  this->set_byte(this->obj(10) + ObjectRecord::mode, 1);
  this->set_dword(L::group_template_table, 0x02002000);
  ASSERT_EQ(this->form(10), 0);
  EXPECT_EQ(this->dword(this->group(0) + GroupRecord::type_record),
            L::group_type_copies + 239 * GROUP_TYPE_COPY_SIZE);
}

TYPED_TEST(GroupForming, SplittingMovesTheHighestMembersIntoANewGroup) {
  using L = TypeParam;
  struct Case {
    u8 moves;
    bool ok;
  };
  // A count of 0: no pass in the Windows release; 256 passes in the DOS
  // release, which move every member but the leader and then fail.
  for (const Case k : {Case{4, false}, Case{3, true}, Case{1, true}, Case{0, !L::is_dos}}) {
    SCOPED_TRACE(int(k.moves));
    GroupForming<L> f;
    f.occupy_all_but({40, 41});
    // Asking for 4 of these four members fails, as the leader stays. Asking for 3 moves 200, 12
    // and 11 in that order, so the former last member leads the new group.
    f.make_group(40, {10, 11, 12, 200});
    f.set_dword(f.group(40) + GroupRecord::type_record, 0x02004444);
    f.put(L::count_group_loss, u8{1});
    f.put(L::new_group_leader, 0x5A5A5A5Au);
    f.t.c.eax = f.group(40);
    // The count is in CL; the filler above it has to come back unchanged.
    f.t.c.ecx = 0x12345600u | k.moves;
    f.t.c.ebp = 0x0BADBEEF;
    f.run(L::split_group);
    EXPECT_EQ(f.t.c.cf, k.ok ? 0 : 1);
    EXPECT_EQ(f.t.c.ebp, 0x0BADBEEFu);
    EXPECT_EQ(f.t.c.ecx, 0x12345600u | k.moves);
    // The first three of the 256 passes move 200, 12 and 11; then only the leader is left and the
    // carry is set. The moves already made are not undone.
    if (L::is_dos && k.moves == 0) {
      EXPECT_EQ(f.get(L::new_group_index), 41);
      EXPECT_EQ(f.get(L::new_group_leader), f.obj(200));
      EXPECT_EQ(f.slots_of(41, 4), (std::vector<u8>{200, 12, 11, 255}));
      EXPECT_EQ(f.byte(f.group(40) + GroupRecord::member_count), 1);
      EXPECT_EQ(f.calls_of(L::release_object_paths).size(), 3u);
      continue;
    }
    if (!k.ok) continue;
    // A split that moves members ends with loss counting off; one with nothing to move leaves the
    // setting alone.
    EXPECT_EQ(f.get(L::count_group_loss), k.moves == 0 ? 1 : 0);
    if (k.moves == 0) {
      EXPECT_EQ(f.get(L::new_group_index), 255);
      continue;
    }
    EXPECT_EQ(f.t.c.eax, f.obj(200));
    EXPECT_EQ(f.get(L::new_group_index), 41);
    EXPECT_EQ(f.slot(41, 0), 200);
    EXPECT_EQ(f.group_of(200), 41);
    // The new group points at the old group's type record instead of a template copy, the same
    // result that share_type_record gives when a group is formed. That flag has to read 0 at the
    // end, or later groups would share a type as well.
    EXPECT_EQ(f.dword(f.group(41) + GroupRecord::type_record), 0x02004444u);
    EXPECT_EQ(f.byte(f.group(41) + GroupRecord::form_delay), 4);
    EXPECT_EQ(f.byte(f.group(41) + GroupRecord::member_count), k.moves);
    EXPECT_EQ(f.byte(f.group(40) + GroupRecord::member_count), 4 - k.moves);
    EXPECT_EQ(f.slot(40, 0), 10);
    if (k.moves == 3) {
      EXPECT_EQ(f.slot(41, 1), 12);
      EXPECT_EQ(f.slot(41, 2), 11);
      EXPECT_EQ(f.link(11), 2);
    }
    EXPECT_EQ(f.calls_of(L::release_object_paths).size(), k.moves);
    EXPECT_EQ(f.get(L::share_type_record), 0);
  }
}

TYPED_TEST(GroupForming, DetachingMovesOneObjectIntoAGroupOfItsOwn) {
  using L = TypeParam;
  this->occupy_all_but({40, 41});
  this->make_group(40, {10, 11, 12});
  this->set_dword(this->group(40) + GroupRecord::type_record, 0x02004444);
  this->t.c.eax = this->group(40);
  // EAX takes the group and EBP the object. Object 11 sits in the middle, so unlike in a split the
  // one moved need not be the last member.
  this->t.c.ebp = this->obj(11);
  this->t.c.ecx = 0x77;
  this->run(L::detach_object_into_new_group);
  EXPECT_FALSE(this->t.c.cf);
  EXPECT_EQ(this->t.c.eax, this->obj(11));
  EXPECT_EQ(this->t.c.ecx, 0x77u);
  EXPECT_EQ(this->get(L::new_group_leader), this->obj(11));
  EXPECT_EQ(this->get(L::new_group_index), 41);
  EXPECT_EQ(this->link(11), leader_link);
  EXPECT_EQ(this->slot(40, 1), 255);
  EXPECT_EQ(this->dword(this->group(41) + GroupRecord::type_record), 0x02004444u);
  // A group without members refuses.
  this->set_byte(this->group(50) + GroupRecord::member_count, 0);
  this->t.c.eax = this->group(50);
  this->run(L::detach_object_into_new_group);
  EXPECT_TRUE(this->t.c.cf);
}

TYPED_TEST(GroupForming, TheLastMemberIsInTheHighestOccupiedSlot) {
  using L = TypeParam;
  // The empty slot 4 is stepped over and the gap in slot 2 does not matter: 12 in slot 3 is the
  // answer.
  this->make_group(40, {10, 11, 255, 12, 255});
  this->t.c.ebp = this->obj(10);
  this->t.c.ebx = 0x1111;
  this->t.c.ecx = 0x2222;
  this->run(L::find_last_group_member);
  EXPECT_FALSE(this->t.c.cf);
  EXPECT_EQ(this->t.c.eax, this->obj(12));
  EXPECT_EQ(this->t.c.ebx, 0x1111u);
  EXPECT_EQ(this->t.c.ecx, 0x2222u);
  // The leader itself is not an answer: a group of one sets the carry.
  this->make_group(41, {20});
  this->t.c.ebp = this->obj(20);
  this->run(L::find_last_group_member);
  EXPECT_TRUE(this->t.c.cf);
}

}  // namespace
}  // namespace kolv
