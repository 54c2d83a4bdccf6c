#include <vector>

#include "object_actions/group_record.h"
#include "orders/group_details.h"
#include "orders_fixture.h"

namespace kolv {
namespace {

using recomp::rd8;
using recomp::wr8;

// Objects 1-6 stand for groups 11-16.
template <class L>
class GroupSets : public OrdersHarness<L> {
 protected:
  GroupSets() {
    auto& c = this->t.c;
    recomp::fill_guest(c, L::group_detail_table, 0xFF, GROUP_DETAIL_COUNT * GROUP_DETAIL_SIZE);
    for (u16 id = 1; id <= 6; ++id) {
      wr8(c, this->record(id) + ObjectRecord::group_link, 255);
      wr8(c, this->record(id) + ObjectRecord::group_index, 10 + id);
      wr8(c, this->group(10 + id) + GroupRecord::first_member, id - 1);
    }
    put(c, L::current_group_set, 255);
    this->stub(L::current_object_record, keeping(kept::all & ~(kept::eax | kept::ebp | kept::ecx), [](CpuState& c) {
                 c.eax = c.ebp = L::object_table + (get(c, L::current_object_id) - 1u) * OBJECT_RECORD_SIZE;
               }));
    this->stub(L::check_two_conditions, keeping(kept::all, [this](CpuState& c) {
                 checked_groups.push_back(get(c, L::order_group_record));
                 c.cf = group_refused;
               }));
    this->stub(L::deselect_current_object, keeping(kept::all, [](CpuState& c) { c.cf = 1; }));
    this->stub(L::select_object, keeping(kept::none, [this](CpuState& c) {
                 selected.push_back(static_cast<u16>(this->t.calls().back().eax));
                 reentry_during_select = get(c, L::group_set_reentry_flag);
               }));
    if constexpr (!L::is_dos)
      this->stub(L::is_shift_down, keeping(kept::none, [this](CpuState& c) { c.eax = shift ? 1 : 0; }));
  }
  // Selects object `id` as select_object would: the previous current object
  // is remembered.
  bool select(u16 id, bool with_shift) {
    auto& c = this->t.c;
    shift = with_shift;
    if constexpr (L::is_dos) {
      put(c, L::keyboard_block_offset, 0x100);
      wr8(c, L::keyboard_left_shift + 0x100, 0);
      wr8(c, L::keyboard_right_shift + 0x100, with_shift ? 0x80 : 0);
    }
    put(c, L::previous_object_id, get(c, L::current_object_id));
    put(c, L::current_object_id, id);
    this->run(L::update_group_set_on_select);
    return c.cf;
  }
  std::vector<u8> set(u32 index) {
    std::vector<u8> out;
    for (u32 k = 0; k <= GROUP_DETAIL_MEMBERS; ++k) {
      const u8 g = rd8(this->t.c, L::group_detail_table + GROUP_DETAIL_SIZE * index + k);
      if (g != 0xFF) out.push_back(g);
    }
    return out;
  }
  bool shift = false, group_refused = false;
  std::vector<u32> checked_groups;
  std::vector<u16> selected;
  u8 reentry_during_select = 0;
};

TYPED_TEST_SUITE(GroupSets, Releases);

TYPED_TEST(GroupSets, ShiftSelectingBuildsAndExtendsASet) {
  using L = TypeParam;
  auto& c = this->t.c;
  EXPECT_FALSE(this->select(1, false));
  EXPECT_EQ(get(c, L::current_group_set), 255);
  EXPECT_TRUE(this->set(0).empty());
  // Shift on the second unit: a new record led by it, with the first unit's
  // group as its second entry.
  EXPECT_FALSE(this->select(2, true));
  EXPECT_EQ(get(c, L::current_group_set), 0);
  EXPECT_EQ(this->set(0), (std::vector<u8>{12, 12, 11}));
  EXPECT_EQ(c.esi, L::group_detail_table);
  EXPECT_EQ(this->checked_groups.back(), this->group(12));
  // A further unit goes into the first empty entry and leads.
  EXPECT_FALSE(this->select(3, true));
  EXPECT_EQ(this->set(0), (std::vector<u8>{13, 12, 11, 13}));
  EXPECT_EQ(rd8(c, L::group_detail_table + 3), 13);
  // Without Shift the set under construction ends; the set stays.
  EXPECT_FALSE(this->select(4, false));
  EXPECT_EQ(get(c, L::current_group_set), 255);
  EXPECT_EQ(this->set(0).size(), 4u);
  // The previous unit's group is taken only when its object stands for a
  // group.
  wr8(c, this->record(4) + ObjectRecord::group_link, 0);
  EXPECT_FALSE(this->select(5, true));
  EXPECT_EQ(this->set(1), (std::vector<u8>{15, 15}));
}

TYPED_TEST(GroupSets, ShiftOnTheCurrentUnitWithoutASetStartsNothing) {
  using L = TypeParam;
  auto& c = this->t.c;
  put(c, L::current_object_id, 2);
  EXPECT_TRUE(this->select(2, true));
  EXPECT_EQ(get(c, L::current_group_set), 255);
  EXPECT_TRUE(this->set(0).empty());
}

TYPED_TEST(GroupSets, AGroupAlreadyInASetLeadsOrLeaves) {
  using L = TypeParam;
  auto& c = this->t.c;
  this->select(1, false);
  this->select(2, true);
  this->select(3, true);  // set 0: 13 leads; 12, 11, 13
  put(c, L::current_group_set, 255);
  // Without Shift: group 12 leads, nothing is added.
  EXPECT_FALSE(this->select(2, false));
  EXPECT_EQ(this->set(0), (std::vector<u8>{12, 12, 11, 13}));
  // With Shift: 12 leaves a set of three; the new leader's first member is
  // selected, with the re-entry flag set around it. The group was handled.
  EXPECT_FALSE(this->select(2, true));
  EXPECT_EQ(this->set(0), (std::vector<u8>{11, 11, 13}));
  EXPECT_EQ(this->selected, (std::vector<u16>{1}));
  EXPECT_EQ(this->reentry_during_select, 1);
  EXPECT_EQ(get(c, L::group_set_reentry_flag), 0);
  // With Shift from a set of two: the set is freed and the object deselected.
  put(c, L::current_group_set, 0);
  EXPECT_FALSE(this->select(3, true));
  EXPECT_TRUE(this->set(0).empty());
  EXPECT_EQ(get(c, L::current_group_set), 255);
  EXPECT_EQ(this->calls_of(L::deselect_current_object).size(), 1u);
}

TYPED_TEST(GroupSets, UnitsThatNeverJoinAndLinkedGames) {
  using L = TypeParam;
  auto& c = this->t.c;
  // In a linked game nothing runs.
  put(c, L::link_play_flag, 1);
  EXPECT_FALSE(this->select(2, true));
  EXPECT_TRUE(this->calls().empty());
  put(c, L::link_play_flag, 0);
  put(c, L::group_set_reentry_flag, 1);
  EXPECT_FALSE(this->select(2, true));
  EXPECT_TRUE(this->calls().empty());
  put(c, L::group_set_reentry_flag, 0);

  wr8(c, this->record(3) + ObjectRecord::mode, 2);
  EXPECT_TRUE(this->select(3, true));
  wr8(c, this->record(3) + ObjectRecord::mode, 0);
  wr8(c, this->record(3) + ObjectRecord::kind, 36);
  EXPECT_TRUE(this->select(3, true));
  wr8(c, this->record(3) + ObjectRecord::kind, 0);
  this->group_refused = true;
  EXPECT_TRUE(this->select(3, true));
  EXPECT_TRUE(this->set(0).empty());
}

TYPED_TEST(GroupSets, TheMultiGroupSelectionAddsWithoutShiftAndAFullTableRefuses) {
  using L = TypeParam;
  auto& c = this->t.c;
  put(c, L::box_select_adding_flag, 1);
  put(c, L::previous_object_id, 1);
  for (const u16 id : {4, 5, 6}) {
    put(c, L::current_object_id, id);
    c.ebp = this->record(id);
    this->run(L::add_object_group_to_set);
    EXPECT_EQ(c.cf, 0);
  }
  EXPECT_EQ(this->set(0), (std::vector<u8>{16, 14, 15, 16}));
  // Every record in use: CF set, the index left at 239.
  for (u32 k = 0; k < GROUP_DETAIL_COUNT; ++k) wr8(c, L::group_detail_table + GROUP_DETAIL_SIZE * k, 1);
  put(c, L::current_group_set, 255);
  c.ebp = this->record(2);
  this->run(L::add_object_group_to_set);
  EXPECT_EQ(c.cf, 1);
  EXPECT_EQ(get(c, L::current_group_set), 239);
}

}  // namespace
}  // namespace kolv
