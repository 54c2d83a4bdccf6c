/*
 * Checks what happens to a group's record, its other members and the globals that point at them
 * when an object leaves. The removal routine is run through remove(), and its path depends on the
 * object: a plain member leaves a gap, a leader hands over to an heir, and the last member frees
 * the record. Two tests run the routines for target and leader references on their own, where the
 * registers they keep are part of the result. Object ids held in globals are the 0-based index
 * plus 1.
 */
#include <algorithm>

#include "group_fixture.h"

namespace kolv {
namespace {

// Byte offsets into an object's record: three words from 80 and one byte at 95, all copied from a
// departing leader to its heir.
constexpr u32 saved_point = 80, byte95 = 95;
constexpr u32 GROUP_DETAIL_SIZE = 244;

template <class L>
class GroupLeaving : public GroupFixture<L> {
 public:
  void remove(u32 index) {
    this->t.c.ebp = this->obj(index);
    this->run(L::remove_object_from_group);
  }
};

TYPED_TEST_SUITE(GroupLeaving, Releases);

TYPED_TEST(GroupLeaving, AMemberOtherThanTheLeaderLeavesAGap) {
  using L = TypeParam;
  this->make_group(3, {10, 11, 12});
  // The group survives, so the side's count of groups has to stay at this 4 and no cool-down may
  // start.
  this->set_byte(L::side_group_count + 1, 4);
  this->set_byte(this->obj(11) + ObjectRecord::flags103, 0xFF);
  // The claim release takes the object in EDI, so the caller's EDI has to be brought back after
  // that call.
  this->t.c.edi = 0x1234;
  this->remove(11);
  EXPECT_EQ(this->slot(3, 0), 10);
  EXPECT_EQ(this->slot(3, 1), 255);
  // Members behind the gap do not move up: links hold slot numbers, and moving 12 would make its
  // link of 2 stale.
  EXPECT_EQ(this->slot(3, 2), 12);
  EXPECT_EQ(this->byte(this->group(3) + GroupRecord::member_count), 2);
  EXPECT_EQ(this->byte(this->group(3) + GroupRecord::flags), group_member_left);
  EXPECT_EQ(this->link(11), 0);
  EXPECT_EQ(this->group_of(11), no_group);
  EXPECT_EQ(this->get(L::left_group_index), 3);
  EXPECT_EQ(this->byte(this->obj(11) + ObjectRecord::flags103), 0x7F);
  EXPECT_EQ(this->byte(L::side_group_count + 1), 4);
  EXPECT_EQ(this->byte(L::group_cooldown + 3), 0);
  ASSERT_EQ(this->calls_of(L::release_object_map_item_claim).size(), 1u);
  EXPECT_EQ(this->calls_of(L::release_object_map_item_claim)[0].edi, this->obj(11));
  EXPECT_EQ(this->t.c.edi, 0x1234u);
  EXPECT_TRUE(this->calls_of(L::release_object_paths).empty());
}

TYPED_TEST(GroupLeaving, AnObjectInNoGroupOnlyDropsItsClaimAndTheTargetReferences) {
  using L = TypeParam;
  this->make_group(4, {30});
  // The object has no group itself but is still the target of group 4, whose reference has to be
  // reset.
  this->set_byte(this->group(4) + GroupRecord::target_object, 11);
  this->set_byte(this->obj(11) + ObjectRecord::side_flags, present_on_map | 2);
  this->put(L::local_player_side, u8{2});
  this->remove(11);
  EXPECT_EQ(this->byte(this->group(4) + GroupRecord::target_object), 255);
  EXPECT_EQ(this->get(L::group_target_leader), this->obj(30));
  for (u32 k = 0; k < 3; ++k) EXPECT_EQ(this->byte(L::mode_state_bytes + k), 1);
  // Byte 4 is set when a group of the local side is emptied; no group is emptied here.
  EXPECT_EQ(this->byte(L::mode_state_bytes + 4), 0);
  EXPECT_EQ(this->calls(), std::vector<u32>{L::release_object_map_item_claim.address});
}

TYPED_TEST(GroupLeaving, TheLeaderHandsTheGroupToTheFirstMemberLeft) {
  using L = TypeParam;
  // The gap in slot 1 is passed over: 11 moves from slot 2 to slot 0 and leaves a new gap behind,
  // while 12 keeps slot 3.
  this->make_group(3, {10, 255, 11, 12});
  this->set_byte(this->group(3) + GroupRecord::flags, group_moves_as_one | group_selected);
  const u32 leader = this->obj(10), heir = this->obj(11);
  this->set_dword(leader + ObjectRecord::own_path, 0x12345678);
  this->set_byte(leader + ObjectRecord::action_sequence, 5);
  this->set_byte(leader + byte95, 7);
  for (u32 k = 0; k < 3; ++k) this->set_word(leader + saved_point + 2 * k, 0x100 + k);
  this->set_byte(heir + ObjectRecord::state, 7);
  // Id 11 is the leader, object 10; the expected 12 is the heir, object 11.
  this->put(L::current_object_id, u16{11});
  this->put(L::tracked_object_id, u16{11});
  this->put(L::focus_object_record, leader);
  this->remove(10);
  EXPECT_EQ(this->slot(3, 0), 11);
  EXPECT_EQ(this->slot(3, 2), 255);
  EXPECT_EQ(this->slot(3, 3), 12);
  EXPECT_EQ(this->byte(this->group(3) + GroupRecord::member_count), 2);
  EXPECT_EQ(this->byte(this->group(3) + GroupRecord::flags), group_selected);
  EXPECT_EQ(this->link(11), leader_link);
  EXPECT_EQ(this->link(12), 3);
  EXPECT_EQ(this->dword(leader + ObjectRecord::own_path), 0u);
  EXPECT_EQ(this->byte(heir + ObjectRecord::action_sequence), 5);
  EXPECT_EQ(this->byte(heir + byte95), 7);
  for (u32 k = 0; k < 3; ++k) EXPECT_EQ(this->word(heir + saved_point + 2 * k), 0x100 + k);
  EXPECT_EQ(this->get(L::current_object_id), 12);
  EXPECT_EQ(this->get(L::last_selected_object_id), 12);
  EXPECT_EQ(this->get(L::tracked_object_id), 12);
  EXPECT_EQ(this->get(L::focus_object_record), heir);
  ASSERT_EQ(this->calls_of(L::find_object_by_cell_entry).size(), 1u);
  EXPECT_EQ(this->calls_of(L::find_object_by_cell_entry)[0].eax, 0x12345678u);
  EXPECT_EQ(this->calls_of(L::find_object_by_cell_entry)[0].ebp, heir);
  ASSERT_EQ(this->calls_of(L::release_object_paths).size(), 1u);
  EXPECT_EQ(this->calls_of(L::release_object_paths)[0].ebp, heir);
  ASSERT_EQ(this->calls_of(L::set_object_idle).size(), 1u);
  EXPECT_EQ(this->calls_of(L::set_object_idle)[0].ebp, heir);
  EXPECT_EQ(this->byte(L::group_cooldown + 3), 0);
  // EBP still names the removed object, although several callees were given the heir in it.
  EXPECT_EQ(this->t.c.ebp, leader);
}

// The last member frees the group; a leader whose other slots are empty
// while the count says otherwise frees it the same way.
TYPED_TEST(GroupLeaving, TheLastMemberFreesTheGroup) {
  using L = TypeParam;
  for (const bool inconsistent : {false, true}) {
    SCOPED_TRACE(inconsistent);
    GroupLeaving<L> f;
    f.make_group(5, {20});
    if (inconsistent) f.set_byte(f.group(5) + GroupRecord::member_count, 2);
    f.set_byte(f.group(5) + GroupRecord::flags, group_moves_as_one);
    f.set_word(f.obj(20) + ObjectRecord::x, 0x321);
    f.set_word(f.obj(20) + ObjectRecord::y, 0x654);
    // Globals that point at the group or its last member have to be cleared, or they would go on
    // naming a record that a new group may take.
    f.put(L::marked_group_record, f.group(5));
    f.put(L::marked_group_timer, 9u);
    f.put(L::focus_object_record, f.obj(20));
    f.set_byte(L::side_group_count + 1, 3);
    f.remove(20);
    // The count of an inconsistent record is taken down by one only.
    EXPECT_EQ(f.byte(f.group(5) + GroupRecord::member_count), inconsistent ? 1 : 0);
    EXPECT_EQ(f.slot(5, 0), 255);
    // A cool-down of 200 keeps the record out of the first pass for a free one, so its number is
    // not reused while the searched range holds a cooled record.
    EXPECT_EQ(f.byte(L::group_cooldown + 5), 200);
    EXPECT_EQ(f.get(L::marked_group_record), 0u);
    EXPECT_EQ(f.get(L::marked_group_timer), 0u);
    EXPECT_EQ(f.get(L::focus_object_record), 0u);
    EXPECT_EQ(f.byte(L::side_group_count + 1), 2);
    EXPECT_EQ(f.byte(f.group(5) + GroupRecord::flags), 0);
    EXPECT_EQ(f.word(f.group(5) + GroupRecord::last_x), 0x321);
    EXPECT_EQ(f.word(f.group(5) + GroupRecord::last_y), 0x654);
    ASSERT_EQ(f.calls_of(L::release_table16_refs).size(), 1u);
    EXPECT_EQ(f.calls_of(L::release_table16_refs)[0].ebx, f.group(5));
    // Only the inconsistent record, whose count claims another member, leads to a path release.
    EXPECT_EQ(f.calls_of(L::release_object_paths).size(), inconsistent ? 1u : 0u);
  }
}

// Two groups after the removed object both lose it; the later one's leader
// is rewarded, and announced when the removed object was not the local
// side's and the leader is.
TYPED_TEST(GroupLeaving, TheLaterHuntingGroupIsRewardedAndAnnounced) {
  using L = TypeParam;
  struct Case {
    u8 removed_side, hunter_side;
    bool announced;
  };
  // The local side is 0, from the fixture. An announcement needs a removed object of another side
  // and a hunter of side 0: the second case fails the first condition, the third case the second.
  for (const Case k : {Case{1, 0, true}, Case{0, 0, false}, Case{1, 2, false}}) {
    SCOPED_TRACE(int(k.removed_side) * 10 + k.hunter_side);
    GroupLeaving<L> f;
    f.make_group(5, {20}, k.removed_side);
    f.make_group(2, {30}, k.hunter_side);
    f.make_group(7, {40}, k.hunter_side);
    // Both groups aim at 20 and both targets are reset, but the single reward goes to 40, the
    // leader of group 7.
    f.set_byte(f.group(2) + GroupRecord::target_object, 20);
    f.set_byte(f.group(7) + GroupRecord::target_object, 20);
    f.remove(20);
    EXPECT_EQ(f.byte(f.group(2) + GroupRecord::target_object), 255);
    EXPECT_EQ(f.byte(f.group(7) + GroupRecord::target_object), 255);
    // The field ends at all ones, in contrast to the removal of an object in no group, which
    // leaves the hunter's leader in it.
    EXPECT_EQ(f.get(L::group_target_leader), 0xFFFFFFFFu);
    ASSERT_EQ(f.calls_of(L::award_group_accuracy).size(), 1u);
    EXPECT_EQ(f.calls_of(L::award_group_accuracy)[0].ebp, f.obj(40));
    ASSERT_EQ(f.calls_of(L::announce_target_group_lost).size(), k.announced ? 1u : 0u);
    if (k.announced) {
      EXPECT_EQ(f.calls_of(L::announce_target_group_lost)[0].ebp, f.obj(40));
    }
    EXPECT_EQ(f.t.c.ebp, f.obj(20));
  }
}

// An emptied group counts as lost only while the loss counting is on; the
// value of its type comes from the type block's records.
TYPED_TEST(GroupLeaving, LostGroupsAreCountedBySide) {
  using L = TypeParam;
  constexpr u32 block = 0x02100000;
  struct Case {
    u8 side, counting;
    u32 type;
    u16 local_count, other_count;
    u32 local_value, other_value;
  };
  // A type exactly 25000 bytes above the block's start counts in the DOS
  // release only.
  const u32 last_value = L::is_dos ? 77 : 0;
  // A type has a value when it lies in the block: the start itself and 24999 bytes above it count,
  // one byte below does not. At 25000 the releases differ, and 25001 is out for both. The lost
  // group is counted even when its type has no value.
  const Case cases[] = {
      {0, 1, block + 18000, 1, 0, 77, 0},
      {2, 1, block + 24999, 0, 1, 0, 77},
      {2, 1, block + 25000, 0, 1, 0, last_value},
      {0, 1, block + 25000, 1, 0, last_value, 0},
      {2, 1, block + 25001, 0, 1, 0, 0},
      {2, 1, block, 0, 1, 0, 77},
      {2, 1, block - 1, 0, 1, 0, 0},
      {2, 1, L::group_type_copies, 0, 1, 0, 0},
      {2, 0, block + 18000, 0, 0, 0, 0},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(::testing::Message() << int(k.side) * 10 + k.counting << " type " << std::hex << k.type);
    GroupLeaving<L> f;
    // The fixture does not stub this scan. Here it answers 77 in EAX and keeps the other
    // registers, so a total of 77 stands for exactly one call.
    f.stub(L::scan_record28_table, keeping(kept::all & ~kept::eax, [](CpuState& c) { c.eax = 77; }));
    f.put(L::type_data_block, block);
    f.put(L::count_group_loss, k.counting);
    f.make_group(5, {20}, k.side);
    f.set_dword(f.group(5) + GroupRecord::type_record, k.type);
    f.remove(20);
    EXPECT_EQ(f.get(L::groups_lost_local_count), k.local_count);
    EXPECT_EQ(f.get(L::groups_lost_local), k.local_count);
    EXPECT_EQ(f.get(L::groups_lost_other_count), k.other_count);
    EXPECT_EQ(f.get(L::groups_lost_other), k.other_count);
    EXPECT_EQ(f.get(L::group_loss_value_local), k.local_value);
    EXPECT_EQ(f.get(L::group_loss_value_other), k.other_value);
    const bool scanned = k.local_value + k.other_value != 0;
    ASSERT_EQ(f.calls_of(L::scan_record28_table).size(), scanned ? 1u : 0u);
    if (scanned) {
      EXPECT_EQ(f.calls_of(L::scan_record28_table)[0].eax, k.type);
    }
    EXPECT_EQ(f.byte(L::mode_state_bytes + 4), k.side == 0 ? 1 : 0);
  }
}

// Dropping the target references changes EAX, ECX, ESI and BL only; the
// DOS copy leaves BL at 184, the divisor of the object's index.
TYPED_TEST(GroupLeaving, DroppingTheTargetReferencesChangesFewRegisters) {
  using L = TypeParam;
  this->make_group(4, {30});
  this->set_byte(this->group(4) + GroupRecord::target_object, 11);
  auto& c = this->t.c;
  this->t.poison_registers();
  c.ebp = this->obj(11);
  // The snapshot has to follow the write to EBP, or the argument itself would count as a change.
  const CpuState before = c;
  this->run(L::release_group_target_refs);
  this->expect_registers_kept(before, kept::eax | kept::ebx | kept::ecx | kept::esi);
  EXPECT_EQ(c.ebx & 0xFFFFFF00u, before.ebx & 0xFFFFFF00u);
  if constexpr (L::is_dos) {
    EXPECT_EQ(recomp::bl(c), 184u);
  }
  EXPECT_EQ(this->byte(this->group(4) + GroupRecord::target_object), 255);
  EXPECT_EQ(this->get(L::group_target_leader), this->obj(30));
}

// Handing the references to a new leader keeps every register, but for AH,
// which the DOS copy leaves cleared.
TYPED_TEST(GroupLeaving, HandingOnTheReferencesKeepsTheRegisters) {
  using L = TypeParam;
  this->put(L::current_object_id, u16{11});
  auto& c = this->t.c;
  // A cleared AH would go unnoticed with 0 as the only starting value, hence the other two.
  for (const u32 ah : {0x00u, 0x7Fu, 0xFFu}) {
    SCOPED_TRACE(ah);
    this->t.poison_registers();
    // AL is the new leader's index and DL the old one's. With AH at 0x7F, EAX goes in as
    // 0xA5A57F0C and comes back from the DOS copy as 0xA5A5000C.
    c.eax = 0xA5A50000u | ah << 8 | 12u;  // the new leader, index 12
    c.edx = 0xD5D5D500u | 10u;           // the old one, index 10
    const CpuState before = c;
    this->run(L::transfer_leader_references);
    this->expect_registers_kept(before, kept::eax);
    EXPECT_EQ(c.eax, L::is_dos ? before.eax & 0xFFFF00FFu : before.eax);
  }
  // Id 11 stood for object 10. The first pass makes it 13, for object 12, and the later passes
  // find no reference to object 10 left.
  EXPECT_EQ(this->get(L::current_object_id), 13);
}

// The current object leaving the last group of a set of groups: the nearest
// leader left in the set becomes current (a tie keeps the earlier entry);
// a set left with a single group is dissolved, and nothing is selected.
TYPED_TEST(GroupLeaving, TheNearestLeaderOfTheSetBecomesCurrent) {
  using L = TypeParam;
  for (const bool dissolved : {false, true}) {
    SCOPED_TRACE(dissolved);
    GroupLeaving<L> f;
    recomp::fill_guest(f.t.c, L::group_detail_table, 255, GROUP_COUNT * GROUP_DETAIL_SIZE);
    const u32 set = L::group_detail_table + 3 * GROUP_DETAIL_SIZE;
    const std::vector<u8> list = dissolved ? std::vector<u8>{5, 6} : std::vector<u8>{5, 6, 7, 8};
    // A set starts with the number of its head group, and its list of groups follows from byte 1.
    f.set_byte(set, 5);
    for (u32 k = 0; k < list.size(); ++k) f.set_byte(set + 1 + k, list[k]);
    f.make_group(5, {20});
    f.make_group(6, {60});
    f.make_group(7, {70});
    f.make_group(8, {80});
    f.set_word(f.obj(20) + ObjectRecord::x, 1000);
    f.set_word(f.obj(20) + ObjectRecord::y, 1000);
    // Seen from (1000, 1000), object 60 is 10 away, while 70 and 80 are both off by 3 and 4. The
    // tie goes to 70, as group 7 comes before group 8 in the list, so id 71 is expected.
    const u16 at[][2] = {{1010, 1000}, {997, 1004}, {1003, 996}};
    for (u32 k = 0; k < 3; ++k) {
      f.set_word(f.obj(60 + 10 * k) + ObjectRecord::x, at[k][0]);
      f.set_word(f.obj(60 + 10 * k) + ObjectRecord::y, at[k][1]);
    }
    f.put(L::current_object_id, u16{21});
    u8 suppressed = 0;
    // The flag is 1 during the selection and 0 again afterwards, so its value has to be caught
    // inside the stub.
    f.stub(L::select_object, keeping(kept::all, [&f, &suppressed](CpuState& c) {
             suppressed = f.get(L::suppress_selection_order);
             f.put(L::current_object_id, static_cast<u16>(c.eax));
           }));
    // Stubbed for both releases, so that the check below can also show that the Windows release
    // makes no such call.
    f.stub(L::find_group_detail_record_of_object);
    f.remove(20);
    EXPECT_EQ(f.get(L::suppress_selection_order), 0);
    if (dissolved) {
      // Without group 5 the set holds group 6 alone, so its head byte goes back to 255 and the
      // selection is dropped.
      EXPECT_TRUE(f.calls_of(L::select_object).empty());
      EXPECT_EQ(f.calls_of(L::deselect_and_report).size(), 1u);
      EXPECT_EQ(f.byte(set), 255);
    } else {
      ASSERT_EQ(f.calls_of(L::select_object).size(), 1u);
      EXPECT_EQ(f.calls_of(L::select_object)[0].eax & 0xFFFF, 71u);
      EXPECT_EQ(f.calls_of(L::select_object)[0].arguments[0] & 0xFFFF, 71u);
      EXPECT_EQ(suppressed, 1);
      EXPECT_TRUE(f.calls_of(L::deselect_and_report).empty());
      // The DOS release makes the new leader's group the head of its set.
      const auto head = f.calls_of(L::find_group_detail_record_of_object);
      ASSERT_EQ(head.size(), L::is_dos ? 1u : 0u);
      if (L::is_dos) {
        EXPECT_EQ(head[0].ebp, f.obj(70));
        const std::vector<u32> order = f.calls();
        const auto at = std::find(order.begin(), order.end(), L::find_group_detail_record_of_object.address);
        ASSERT_NE(at, order.begin());
        EXPECT_EQ(*(at - 1), L::select_object.address);
      }
    }
  }
}

}  // namespace
}  // namespace kolv
