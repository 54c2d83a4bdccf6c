/*
 * Exercises the routines over a table of group sets: clearing it, finding the record that holds a
 * group, taking one group out, dissolving a record and making an object's group lead. Byte 0 of a
 * record is its leading group and bytes 1 to 240 are list entries, with 0xFF for an empty one. The
 * tests write records straight into guest memory, load the input registers, run a routine and
 * check flags, registers and bytes. For the searches and the removal, carry clear means the group
 * was found.
 */
#include <vector>

#include "object_actions/group_record.h"
#include "orders/group_details.h"
#include "orders_fixture.h"

namespace kolv {
namespace {

using recomp::rd8;
using recomp::wr8;

template <class L>
class GroupDetails : public OrdersHarness<L> {
 protected:
  // Every record starts out free, so a search can match only what a test has written.
  GroupDetails() {
    auto& c = this->t.c;
    recomp::fill_guest(c, L::group_detail_table, 0xFF, GROUP_DETAIL_COUNT * GROUP_DETAIL_SIZE);
  }
  static constexpr u32 detail(u32 index) { return L::group_detail_table + GROUP_DETAIL_SIZE * index; }
  // Record `index` led by `leading`, with `groups` at list entries
  // `entries` (1-240).
  void make_set(u32 index, u8 leading, const std::vector<std::pair<u32, u8>>& entries) {
    auto& c = this->t.c;
    // Wipes what an earlier call left in the record. The leading group isn't added to the list
    // here, so callers name it among the entries too.
    recomp::fill_guest(c, detail(index), 0xFF, GROUP_DETAIL_SIZE);
    wr8(c, detail(index), leading);
    for (const auto& [entry, group] : entries) wr8(c, detail(index) + entry, group);
  }
  bool is_free(u32 index) {
    // The bound is inclusive: the leading byte and all the list entries must be empty, while the
    // bytes behind the list don't count.
    for (u32 k = 0; k <= GROUP_DETAIL_MEMBERS; ++k)
      if (rd8(this->t.c, detail(index) + k) != 0xFF) return false;
    return true;
  }
  void find(u8 group) {
    recomp::set_al(this->t.c, group);
    this->run(L::find_group_detail_record);
  }
  void remove(u32 index, u8 group) {
    this->t.c.esi = detail(index);
    recomp::set_al(this->t.c, group);
    // A marker in AH shows whether the removal wrote that register or left it alone.
    recomp::set_ah(this->t.c, 0x77);
    this->run(L::remove_id_from_list);
  }
};

TYPED_TEST_SUITE(GroupDetails, Releases);

TYPED_TEST(GroupDetails, ClearingFreesEveryRecord) {
  using L = TypeParam;
  auto& c = this->t.c;
  recomp::fill_guest(c, L::group_detail_table, 3, GROUP_DETAIL_COUNT * GROUP_DETAIL_SIZE);
  // Only AL may change; the upper 24 bits must survive the clearing.
  c.eax = 0x12345600;
  this->run(L::clear_group_detail_table);
  for (u32 k = 0; k < GROUP_DETAIL_COUNT * GROUP_DETAIL_SIZE; ++k)
    ASSERT_EQ(rd8(c, L::group_detail_table + k), 0xFF) << k;
  EXPECT_EQ(c.edi, L::group_detail_table + GROUP_DETAIL_COUNT * GROUP_DETAIL_SIZE);
  EXPECT_EQ(c.ecx, 0u);
  EXPECT_EQ(c.eax, 0x123456FFu);
  // Group 3 filled the table before the clearing, so it must now be missed, with ESI just past the
  // last record and DL run down to 0.
  this->find(3);
  EXPECT_EQ(c.cf, 1);
  EXPECT_EQ(c.esi, L::group_detail_table + GROUP_DETAIL_COUNT * GROUP_DETAIL_SIZE);
  EXPECT_EQ(recomp::dl(c), 0);
}

TYPED_TEST(GroupDetails, FindsTheFirstRecordThatHoldsAGroup) {
  auto& c = this->t.c;
  this->make_set(4, 9, {{5, 12}, {200, 9}});
  this->make_set(7, 12, {{1, 12}, {2, 30}});
  struct Case {
    u8 group;
    bool found;
    u32 record, position;
  };
  // Group 9 is both the lead and entry 200 of record 4, and position 0 wins; group 12 is in
  // records 4 and 7, and the lower record wins.
  for (const Case k : {Case{9, true, 4, 0}, Case{12, true, 4, 5}, Case{30, true, 7, 2}, Case{31, false, 0, 0}}) {
    this->find(k.group);
    EXPECT_EQ(c.cf, k.found ? 0 : 1) << int{k.group};
    if (!k.found) continue;
    EXPECT_EQ(c.zf, 1);
    EXPECT_EQ(c.esi, this->detail(k.record));
    EXPECT_EQ(c.ecx, k.position);
    // DL counts down as the records are passed: 240 at record 0, 236 at record 4.
    EXPECT_EQ(recomp::dl(c), 240 - k.record);
  }
  // 255 is no group: nothing is searched.
  c.esi = 0x5151;
  c.edx = 0x3333;
  this->find(255);
  EXPECT_EQ(c.cf, 1);
  EXPECT_EQ(c.esi, 0x5151u);
  EXPECT_EQ(c.edx, 0x3333u);
}

TYPED_TEST(GroupDetails, RemovingGroupsKeepsARecordOfTwoAndFreesASmallerOne) {
  auto& c = this->t.c;
  // The leading group of three: the first remaining entry leads.
  this->make_set(0, 7, {{1, 7}, {3, 8}, {6, 9}});
  // Groups 8 and 9 remain, so DL is 2 and 8 becomes the lead, also returned in AL. Entry 1 stays
  // empty: the later entries don't move up.
  this->remove(0, 7);
  EXPECT_EQ(c.cf, 0);
  EXPECT_EQ(recomp::al(c), 8);
  EXPECT_EQ(recomp::ah(c), 0x77);
  EXPECT_EQ(recomp::dl(c), 2);
  EXPECT_EQ(recomp::dh(c), 0xFF);
  EXPECT_EQ(rd8(c, this->detail(0)), 8);
  EXPECT_EQ(rd8(c, this->detail(0) + 1), 0xFF);
  // Of two, the other is handed back and the record freed.
  this->remove(0, 9);
  EXPECT_EQ(c.cf, 0);
  EXPECT_EQ(recomp::ah(c), 8);
  EXPECT_EQ(recomp::al(c), 9);
  EXPECT_EQ(recomp::dl(c), 1);
  EXPECT_TRUE(this->is_free(0));
  // A group that isn't listed.
  this->remove(0, 9);
  EXPECT_EQ(c.cf, 1);
  EXPECT_EQ(recomp::ah(c), 0xFF);
  // The only group of a new record: freed, AH as it was.
  this->make_set(1, 5, {{1, 5}});
  this->remove(1, 5);
  EXPECT_EQ(recomp::ah(c), 0x77);
  EXPECT_EQ(recomp::dl(c), 0);
  EXPECT_TRUE(this->is_free(1));
}

TYPED_TEST(GroupDetails, HolesAtEntries5And200) {
  auto& c = this->t.c;
  // Empty entries lie before, between and after the two groups, so a walk that stopped at the
  // first 0xFF would miss both. Each round removes a different one and expects the other in AH.
  for (const u8 removed : {20, 21}) {
    this->make_set(3, 20, {{5, 20}, {200, 21}});
    for (const u8 group : {20, 21}) {
      this->find(group);
      EXPECT_EQ(c.cf, 0);
      EXPECT_EQ(c.esi, this->detail(3));
    }
    this->remove(3, removed);
    EXPECT_TRUE(this->is_free(3));
    EXPECT_EQ(recomp::ah(c), removed == 20 ? 21 : 20);
    // The three bytes behind the list are no one's.
    wr8(c, this->detail(3) + 241, 0x42);
  }
  EXPECT_EQ(rd8(c, this->detail(3) + 241), 0x42);
}

TYPED_TEST(GroupDetails, DissolvingFreesTheWholeRecord) {
  using L = TypeParam;
  auto& c = this->t.c;
  this->make_set(2, 4, {{1, 4}, {9, 5}, {100, 6}, {240, 7}});
  this->make_set(5, 8, {{1, 8}, {2, 9}});
  // Group 6 is a plain entry, not the lead; naming it still frees the whole record.
  recomp::set_al(c, 6);
  this->run(L::dissolve_group_detail_record);
  EXPECT_TRUE(this->is_free(2));
  EXPECT_FALSE(this->is_free(5));
  recomp::set_al(c, 99);  // in no record
  this->run(L::dissolve_group_detail_record);
  EXPECT_FALSE(this->is_free(5));
}

TYPED_TEST(GroupDetails, AnObjectThatStandsForItsGroupMakesItLead) {
  using L = TypeParam;
  auto& c = this->t.c;
  this->make_set(6, 40, {{1, 40}, {7, 41}});
  wr8(c, this->record(2) + ObjectRecord::group_index, 41);
  // With a link other than 255, the object's group is refused although record 6 lists it, and 40
  // keeps the lead.
  for (const u8 link : {0, 1, 254}) {
    wr8(c, this->record(2) + ObjectRecord::group_link, link);
    c.ebp = this->record(2);
    this->run(L::find_group_detail_record_of_object);
    EXPECT_EQ(c.cf, 1);
    EXPECT_EQ(c.zf, 0);
    EXPECT_EQ(rd8(c, this->detail(6)), 40);
  }
  // EBP isn't loaded again, so the remaining runs rely on the routine having left it at the
  // object's record.
  wr8(c, this->record(2) + ObjectRecord::group_link, 255);
  this->run(L::find_group_detail_record_of_object);
  EXPECT_EQ(c.cf, 0);
  EXPECT_EQ(rd8(c, this->detail(6)), 41);
  wr8(c, this->record(2) + ObjectRecord::group_index, 77);  // in no set
  this->run(L::find_group_detail_record_of_object);
  EXPECT_EQ(c.cf, 1);
}

}  // namespace
}  // namespace kolv
