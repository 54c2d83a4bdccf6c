/*
 * Tests how a set of groups, kept as eight dwords with one bit per group, is built from a list,
 * sent as an order, expanded back into a list and applied as a selection. The fixture writes the
 * list and the group records into guest memory, stubs stand in for neighbouring routines, and the
 * tests read what was left in memory or handed to the stubs. Group n is bit n % 32 of dword n /
 * 32. Member slots hold 0-based indexes while object ids start at 1, so a leader's id is its slot
 * value plus one.
 */
#include "core_services/group_set.h"
#include "release_harness.h"

namespace kolv::testing {
namespace {

// The list in guest memory is an array of record addresses with a byte count. list() fills it, and
// listed() turns the addresses back into indexes so that tests can compare plain group numbers.
template <class L>
class GroupSet : public ReleaseHarness<L> {
 public:
  GroupSet() { this->put(L::local_player_side, 1); }
  void list(std::vector<u32> groups) {
    for (u32 k = 0; k < groups.size(); ++k) this->set_dword(L::drag_group_list + 4 * k, this->group(groups[k]));
    // The count is a single byte, so a list of 256 groups would read back as empty.
    this->put(L::drag_group_count, static_cast<u8>(groups.size()));
  }
  std::vector<u32> listed() {
    std::vector<u32> out;
    for (u32 k = 0; k < this->get(L::drag_group_count); ++k)
      out.push_back((this->dword(L::drag_group_list + 4 * k) - L::group_table) / GROUP_RECORD_SIZE);
    return out;
  }
  // Group `index` with its first member `member` (0-based) of `side`.
  void group_of(u32 index, u8 member, u8 side) {
    this->set_byte(this->group(index) + GroupRecord::member_count, 2);
    this->set_byte(this->group(index) + GroupRecord::first_member, member);
    this->place_object(member + 1, side, 100, 100);
  }
};
TYPED_TEST_SUITE(GroupSet, Releases);

TYPED_TEST(GroupSet, ABoxBecomesOneOrderWithTheGroupsAsBits) {
  using L = TypeParam;
  // Filled inside the stub, so the test sees the order as it stood at the moment of the call.
  struct Seen {
    u8 code = 0;
    u32 subject = 0;
    u16 args[3] = {};
    u32 wide[6] = {};
  } seen;
  // The list is not in numeric order, which separates the last group listed (31) from the highest
  // (239).
  this->stub(L::collect_groups_in_drag_box, {.body = [&](CpuState&) { this->list({239, 0, 32, 31}); }});
  this->stub(L::submit_order, {.body = [&](CpuState& c) {
                                 seen.code = get(c, L::order_code);
                                 seen.subject = get(c, L::order_subject);
                                 for (u32 k = 0; k < 3; ++k) seen.args[k] = recomp::rd16(c, L::order_args + 2 * k);
                                 for (u32 k = 0; k < 6; ++k) seen.wide[k] = recomp::rd32(c, L::order_wide_args + 4 * k);
                               },
                               .kept = kept_registers::none});
  this->put(L::order_subject, 0xABCD0000u);
  this->put(L::order_from_selection, 0);
  this->run(L::finish_drag_box_selection);
  EXPECT_EQ(seen.code, 254);
  // The 256 bits are spread over the order: bits 0-15 in the subject's word, 16-63 in the three
  // argument words, 64-255 in the six wide ones. Group 0 gives the 1 here, group 31 is bit 15 of
  // the first argument and group 32 bit 0 of the second. Group 239 is 7 * 32 + 15, so bit 15 of
  // the last wide argument.
  EXPECT_EQ(seen.subject, 0xABCD0001u);  // only its word is written
  EXPECT_EQ(seen.args[0], 0x8000);
  EXPECT_EQ(seen.args[1], 0x0001);
  EXPECT_EQ(seen.args[2], 0);
  for (u32 k = 0; k < 5; ++k) EXPECT_EQ(seen.wide[k], 0u) << k;
  EXPECT_EQ(seen.wide[5], 0x00008000u);
  // The mask holds the single bit of the last group listed (31).
  EXPECT_EQ(this->dword(L::group_set_mask), 0x80000000u);
  EXPECT_EQ(this->dword(L::group_set_mask + 28), 0u);

  // An empty box gives no order.
  this->stub(L::collect_groups_in_drag_box, {.body = [&](CpuState&) { this->list({}); }});
  this->run(L::finish_drag_box_selection);
  EXPECT_EQ(this->calls_of(L::submit_order).size(), 1u);
}

TYPED_TEST(GroupSet, ExpandingListsTheSetsGroupsInTableOrder) {
  using L = TypeParam;
  for (u32 g : {0u, 31u, 32u, 239u}) this->group_of(g, static_cast<u8>(g), 1);
  // Group 100 is in the set without members; group 101's first slot is empty.
  this->set_byte(this->group(100) + GroupRecord::member_count, 0);
  this->group_of(101, 255, 1);
  this->set_byte(this->group(101) + GroupRecord::first_member, 255);
  // Bits 4 and 5 of dword 3 are groups 100 and 101; 0x8000 in dword 7 is group 239.
  const u32 bits[8] = {0x80000001u, 1u, 0, 1u << (100 - 96) | 1u << (101 - 96), 0, 0, 0, 0x00008000u};
  for (u32 d = 0; d < 8; ++d) this->set_dword(L::group_set_bits + 4 * d, bits[d]);
  this->run(L::expand_group_set_to_list);
  // Group 101 has a count of 2 but 255 in its first slot, so it tells the releases apart: DOS
  // leaves it out.
  if constexpr (L::is_dos)
    EXPECT_EQ(this->listed(), (std::vector<u32>{0, 31, 32, 239}));
  else  // the Windows copy tests the count only
    EXPECT_EQ(this->listed(), (std::vector<u32>{0, 31, 32, 101, 239}));
  // The set is used up: what is left are its bits 240-255, now at the bottom.
  for (u32 d = 0; d < 8; ++d) EXPECT_EQ(this->dword(L::group_set_bits + 4 * d), 0u) << d;
  // 7 * 32 + 16 = 240 is past the last group, so the bit lists nothing and ends up 240 places
  // lower, at bit 0.
  this->set_dword(L::group_set_bits + 28, 0x00010000u);  // bit 240
  this->run(L::expand_group_set_to_list);
  EXPECT_TRUE(this->listed().empty());
  EXPECT_EQ(this->dword(L::group_set_bits), 1u);
}

TYPED_TEST(GroupSet, ApplyingRegroupsAndSelectsTheLastLeader) {
  using L = TypeParam;
  // The leaders get ids 16, 61 and 18; group 50, listed last, has leader 61.
  for (u32 g : {5u, 50u, 7u}) this->group_of(g, static_cast<u8>(g + 10), 1);
  this->list({5, 7, 50});
  struct Added {
    u32 ebp, found;
    u8 flag, mark;
  };
  std::vector<Added> added;
  std::vector<u8> looked_up;
  // Group 7 is in a detail record; the others in none.
  this->stub(L::find_group_detail_record, {.body = [&](CpuState& c) {
                                             looked_up.push_back(recomp::al(c));
                                             // A clear carry means found, with esi at the record;
                                             // group 7 alone gets that answer.
                                             c.cf = recomp::al(c) != 7;
                                             c.esi = 0x600000;
                                           },
                                           .kept = kept_registers::eax});
  this->stub(L::remove_id_from_list, {.body = {}, .kept = kept_registers::none});
  this->stub(L::add_group_to_detail_record, {.body = [&](CpuState& c) {
                                               added.push_back({c.ebp, get(c, L::found_record),
                                                                get(c, L::group_set_apply_flag),
                                                                get(c, L::deselect_mark)});
                                               // The 3 shows that the mark is set to 255 once,
                                               // before the first group, and not again for the
                                               // second.
                                               put(c, L::deselect_mark, 3);
                                             },
                                             .kept = kept_registers::ebp});
  this->stub(L::select_object, {.body = {}, .kept = kept_registers::none});
  this->put(L::tracked_object_id, 9);
  this->run(L::apply_group_set_selection);
  EXPECT_EQ(looked_up, (std::vector<u8>{5, 7, 50}));
  const auto removed = this->calls_of(L::remove_id_from_list);
  ASSERT_EQ(removed.size(), 1u);
  EXPECT_EQ(removed[0].esi, 0x600000u);
  EXPECT_EQ(removed[0].eax & 0xFF, 7u);
  ASSERT_EQ(added.size(), 3u);
  EXPECT_EQ(added[0].mark, 255);  // a new record for the first group
  EXPECT_EQ(added[1].mark, 3);
  for (u32 k = 0; k < 3; ++k) {
    EXPECT_EQ(added[k].ebp, added[k].found);
    EXPECT_EQ(added[k].flag, 1);
  }
  EXPECT_EQ(added[2].ebp, this->record(61));
  EXPECT_EQ(this->get(L::group_set_apply_flag), 0);
  // The leader of the last group listed, not of the first.
  const auto selected = this->calls_of(L::select_object);
  ASSERT_EQ(selected.size(), 1u);
  EXPECT_EQ(selected[0].eax, 61u);
  // The select stub does not touch the tracked id, so the 9 shows that applying the set leaves it
  // alone here.
  EXPECT_EQ(this->get(L::tracked_object_id), 9);
}

TYPED_TEST(GroupSet, NoSelectionInPlaybackOrForAnotherSidesLeader) {
  using L = TypeParam;
  // A set carry reports no detail record, so there is nothing to remove a group from.
  this->stub(L::find_group_detail_record, {.body = [](CpuState& c) { c.cf = 1; }});
  this->stub(L::add_group_to_detail_record);
  this->stub(L::select_object);
  this->group_of(5, 15, 1);
  this->group_of(6, 16, 2);
  this->list({5});
  this->put(L::event_log_state, 2);
  this->run(L::apply_group_set_selection);
  EXPECT_EQ(this->calls_of(L::add_group_to_detail_record).size(), 1u);  // regrouped
  this->put(L::event_log_state, 1);
  // The last group decides: the leader of group 6 is on side 2, and group 5, whose leader is on
  // side 1, is not taken instead.
  this->list({5, 6});
  this->run(L::apply_group_set_selection);
  EXPECT_EQ(this->calls_of(L::add_group_to_detail_record).size(), 3u);
  EXPECT_TRUE(this->calls_of(L::select_object).empty());
  // An empty list does nothing at all.
  this->list({});
  this->run(L::apply_group_set_selection);
  // Three lookups and three additions from the two earlier runs.
  EXPECT_EQ(this->calls().size(), 6u);
}

TYPED_TEST(GroupSet, LinkedPlayStopsFollowingTheSelection) {
  using L = TypeParam;
  this->stub(L::find_group_detail_record, {.body = [](CpuState& c) { c.cf = 1; }});
  this->stub(L::add_group_to_detail_record);
  // The stub sets the tracked id as a selection of leader 16, so a 0 afterwards must come from the
  // routine under test.
  this->stub(L::select_object, {.body = [](CpuState& c) { put(c, L::tracked_object_id, 16); }});
  this->group_of(5, 15, 1);
  this->list({5});
  this->put(L::link_play_active, 1);
  this->run(L::apply_group_set_selection);
  EXPECT_EQ(this->get(L::tracked_object_id), 0);
  this->put(L::link_play_active, 0);
  this->run(L::apply_group_set_selection);
  EXPECT_EQ(this->get(L::tracked_object_id), 16);
  if constexpr (!L::is_dos) {
    // This flag gives the same result as linked play, although link_play_active is 0 here.
    this->put(L::keep_tracking_flag, 1);
    this->run(L::apply_group_set_selection);
    EXPECT_EQ(this->get(L::tracked_object_id), 0);
  }
}

TYPED_TEST(GroupSet, BuildingSetsOneBitPerListedGroup) {
  using L = TypeParam;
  this->list({1, 64, 63, 200});
  // Starting from all ones proves that old bits are cleared before the listed ones are set.
  for (u32 d = 0; d < 8; ++d) this->set_dword(L::group_set_bits + 4 * d, 0xFFFFFFFFu);
  this->run(L::build_group_set_from_list);
  // Group 63 is the top bit of dword 1, 64 the lowest of dword 2, and 200 = 6 * 32 + 8 is bit 8 of
  // dword 6.
  const u32 expected[8] = {2, 0x80000000u, 1, 0, 0, 0, 1u << 8, 0};
  for (u32 d = 0; d < 8; ++d) EXPECT_EQ(this->dword(L::group_set_bits + 4 * d), expected[d]) << d;
}

}  // namespace
}  // namespace kolv::testing
