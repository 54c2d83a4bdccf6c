/*
 * Runs the table-wide group routines in both releases: clearing the group records together with
 * their type copies, and counting down or clearing the cool-down bytes, one for each group. The
 * cool-downs are state of their own, so clearing the records must leave a running one alone. Guard
 * bytes next to the tables show up a write outside them.
 */
#include "../core_services/core_services_fixture.h"
#include "object_actions/group_record.h"
#include "object_actions/group_records.h"

namespace kolv {
namespace {

template <class L>
class GroupTables : public ReleaseHarness<L> {};

TYPED_TEST_SUITE(GroupTables, Releases);

TYPED_TEST(GroupTables, ClearingLeavesEveryGroupFreeAndEveryOtherByteZero) {
  using L = TypeParam;
  constexpr u32 groups = GROUP_COUNT * GROUP_RECORD_SIZE;
  constexpr u32 copies = GROUP_COUNT * GROUP_TYPE_COPY_SIZE;
  // The copies must follow the records directly, because the one fill below covers both tables
  // with 4 guard bytes at each end.
  static_assert(L::group_type_copies == L::group_table + groups);
  // Bytes on both sides of the two tables stay as they were.
  recomp::fill_guest(this->t.c, L::group_table - 4, 0x5A, groups + copies + 8);
  this->set_byte(L::group_cooldown + 7, 9);
  this->run(L::clear_group_records);
  for (u32 g = 0; g < GROUP_COUNT; ++g)
    for (u32 b = 0; b < GROUP_RECORD_SIZE; ++b) {
      const bool slot = b >= GroupRecord::first_member && b < GroupRecord::first_member + GROUP_MEMBER_SLOTS;
      ASSERT_EQ(this->byte(this->group(g) + b), slot ? 255 : 0) << g << " +" << b;
    }
  for (u32 b = 0; b < copies; ++b) ASSERT_EQ(this->byte(L::group_type_copies + b), 0) << b;
  EXPECT_EQ(this->dword(L::group_table - 4), 0x5A5A5A5Au);
  EXPECT_EQ(this->dword(L::group_type_copies + copies), 0x5A5A5A5Au);
  EXPECT_EQ(this->byte(L::group_cooldown + 7), 9);
}

TYPED_TEST(GroupTables, CooldownsAgeOncePerPass) {
  using L = TypeParam;
  // This byte lies just before the table; counted by mistake, it would fall from 7 and make the
  // first count 4.
  this->set_byte(L::group_cooldown - 1, 7);
  recomp::fill_guest(this->t.c, L::group_cooldown, 0, GROUP_COUNT);
  this->set_byte(L::group_cooldown + 0, 1);
  this->set_byte(L::group_cooldown + 5, 200);
  this->set_byte(L::group_cooldown + 239, 2);
  this->put(L::group_cooldown_low, 100);
  struct Pass {
    u16 count;
    i16 low;
  };
  // A byte of 1 is counted on the pass that brings it to 0; the low mark
  // only falls.
  const Pass passes[] = {{3, 3}, {2, 2}, {1, 1}};
  // Byte 5 is counted on each pass, going from 200 to 197, while byte 0 runs out on the first and
  // byte 239 on the second, which gives 3, 2 and 1.
  for (const Pass& p : passes) {
    this->run(L::count_group_cooldowns);
    EXPECT_EQ(this->get(L::group_cooldown_count), p.count);
    EXPECT_EQ(this->get(L::group_cooldown_low), p.low);
  }
  EXPECT_EQ(this->byte(L::group_cooldown + 0), 0);
  EXPECT_EQ(this->byte(L::group_cooldown + 5), 197);
  EXPECT_EQ(this->byte(L::group_cooldown + 239), 0);
  // The mark is compared as a signed number: the count is 1 here, and -5 read as 65535 - 4 would
  // be lowered to it.
  this->put(L::group_cooldown_low, -5);
  this->run(L::count_group_cooldowns);
  EXPECT_EQ(this->get(L::group_cooldown_low), -5);
  // Clearing stops every cool-down and nothing before the table.
  this->run(L::clear_group_cooldowns);
  for (u32 g = 0; g < GROUP_COUNT; ++g) ASSERT_EQ(this->byte(L::group_cooldown + g), 0);
  EXPECT_EQ(this->byte(L::group_cooldown - 1), 7);
  this->put(L::group_cooldown_low, 4);
  this->run(L::count_group_cooldowns);
  EXPECT_EQ(this->get(L::group_cooldown_count), 0);
  EXPECT_EQ(this->get(L::group_cooldown_low), 0);
}

}  // namespace
}  // namespace kolv
