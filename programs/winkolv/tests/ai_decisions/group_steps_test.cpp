// Re-sending committed groups to the territory they were ordered to, and
// calling back the groups whose structure task is over.
#include <array>

#include "ai_tick_fixture.h"

namespace kolv::testing {
namespace {

// Sets up one group that reroute_committed_groups must act on, with the goal lookup and the order
// routine as stubs. A test changes one detail after committed_group(), runs the walk and reads
// from the recorded calls whether the goal was asked for and which order went out.
template <class L>
class GroupStepsTest : public AiTickFixture<L> {
 protected:
  static constexpr u32 index = 3;
  static constexpr u32 lead = 5;

  // Group 3 committed, two members led by unit 5; it heads into territory
  // 2 (side 0's, no hold timer) and was last ordered to territory 7.
  void committed_group() {
    this->clear_tables();
    this->set_byte(this->ai(index) + AiGroupRecord::active, 1);
    // 0x18 is 0x08 together with 0x10. The case "not committed" below leaves 0x08 alone, and the
    // group is then passed over.
    this->set_byte(this->ai(index) + AiGroupRecord::flags, 0x18);
    this->set_byte(this->group(index) + GroupRecord::member_count, 2);
    this->set_byte(this->group(index) + GroupRecord::first_member, lead);
    // Offset 12 holds the territory of the last order. It differs from the goal, territory 2, so
    // the test can tell which of the two the new order names.
    this->set_dword(this->group(index) + 12, this->region(7));
    this->set_byte(this->region(2) + Region::owner, 0);
    this->set_word(this->region(2) + Region::capture_timer, 0);
    goal_found = true;
    // The body reads goal_found when it is called, so a test may clear it after committed_group().
    // EAX names territory 2 on a miss as well, which means that the caller has to go by CF.
    this->stub(L::find_group_goal_region, {.body = [this](CpuState& c) {
                                             c.eax = this->region(2);
                                             c.cf = !goal_found;
                                           },
                                           .kept = kept_registers::all & ~kept_registers::eax});
    this->stub(L::order_unit_to_region);
  }
  bool goal_found = true;
};
TYPED_TEST_SUITE(GroupStepsTest, Releases);

TYPED_TEST(GroupStepsTest, ResendsTheLeadOfACommittedGroupToItsOrderedTerritory) {
  using L = TypeParam;
  this->committed_group();
  this->t.poison_registers();
  const CpuState before = this->t.c;
  this->run(L::reroute_committed_groups);
  const auto goals = this->calls_of(L::find_group_goal_region);
  // One call for the whole table: the other records were cleared and drop out before the goal
  // lookup.
  ASSERT_EQ(goals.size(), 1u);
  EXPECT_EQ(goals[0].ebp, this->ai(3));
  EXPECT_EQ(goals[0].esi, this->group(3));
  const auto orders = this->calls_of(L::order_unit_to_region);
  ASSERT_EQ(orders.size(), 1u);
  EXPECT_EQ(orders[0].ebp, this->unit(5));
  // The goal, territory 2, only decides whether an order is sent; the order itself repeats
  // territory 7 from the group record.
  EXPECT_EQ(orders[0].esi, this->region(7));
  EXPECT_EQ(orders[0].eax, 0u);
  // EBX and EDX are not touched; the walk ends past both tables with CL 0.
  EXPECT_EQ(this->t.c.ebx, before.ebx);
  EXPECT_EQ(this->t.c.edx, before.edx);
  // EBP steps through the computer player's records and ESI through the group records in parallel,
  // so both must end behind their last entry, index 239.
  EXPECT_EQ(this->t.c.ebp, TestFixture::ai_table_end);
  EXPECT_EQ(this->t.c.esi, this->group(240));
  EXPECT_EQ(this->t.c.ecx & 0xFF, 0u);
  EXPECT_EQ(this->t.c.edi, this->region(2));
  // Nothing in the records changes, so the group qualifies again.
  this->run(L::reroute_committed_groups);
  // The call log runs on over both walks, so 2 means one order from each.
  EXPECT_EQ(this->calls_of(L::order_unit_to_region).size(), 2u);
}

TYPED_TEST(GroupStepsTest, LeavesGroupsThatDoNotQualify) {
  using L = TypeParam;
  // Each case spoils one byte of a group that would otherwise qualify. asks_goal tells on which
  // side of the goal lookup the refusal falls: the first four drop out before it, the owner of the
  // goal can only be judged after it.
  struct Case {
    const char* what;
    u32 field;
    u32 value;
    bool asks_goal;
  };
  const Case cases[] = {
      {"not active", TestFixture::ai(3) + AiGroupRecord::active, 0, false},
      {"no members", TestFixture::group(3) + GroupRecord::member_count, 0, false},
      {"no lead although members", TestFixture::group(3) + GroupRecord::first_member, 255, false},
      {"not committed", TestFixture::ai(3) + AiGroupRecord::flags, 0x08, false},
      {"heading into side one's territory", TestFixture::region(2) + Region::owner, 1, true},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    this->committed_group();
    this->set_byte(k.field, k.value);
    this->run(L::reroute_committed_groups);
    EXPECT_EQ(this->calls_of(L::find_group_goal_region).size(), k.asks_goal ? 1u : 0u);
    EXPECT_TRUE(this->calls_of(L::order_unit_to_region).empty());
    // Without this the calls of one case would be counted again in the next.
    this->t.forget_calls();
  }
  // This case stands outside the table because the table writes bytes, and a timer of 510 needs
  // the whole word.
  this->committed_group();
  this->set_word(this->region(2) + Region::capture_timer, 510);
  this->run(L::reroute_committed_groups);
  EXPECT_TRUE(this->calls_of(L::order_unit_to_region).empty());
  this->t.forget_calls();
  this->committed_group();
  this->goal_found = false;
  this->run(L::reroute_committed_groups);
  EXPECT_EQ(this->calls_of(L::find_group_goal_region).size(), 1u);
  EXPECT_TRUE(this->calls_of(L::order_unit_to_region).empty());
}

// The structure task check.
template <class L>
class StructureTaskTest : public AiTickFixture<L> {
 protected:
  static constexpr u32 index = 4;
  static constexpr u32 lead = 6;
  static constexpr u32 site = 0x00300000;  // the linked structure or map area
  static constexpr u32 area_region = 9;

  // Builds group 4 with unit 6 as its lead and links that unit to the site. State 7 or 9 selects
  // the rule under test, and area selects whether the site is a map area or a structure. The
  // defaults for the unit's bytes 131 and 150, 255 and 0, stand for a unit without a link. The
  // filling, the site's flags and its marks are left to the test.
  void task_group(u8 state, bool area) {
    this->clear_tables();
    this->set_byte(this->ai(index) + AiGroupRecord::active, 1);
    this->set_byte(this->ai(index) + AiGroupRecord::state, state);
    this->set_byte(this->group(index) + GroupRecord::member_count, 1);
    this->set_byte(this->group(index) + GroupRecord::first_member, lead);
    const u32 u = this->unit(lead);
    this->set_dword(u + 40, site);
    this->set_byte(u + 135, area ? 0x40 : 0);
    this->set_byte(u + 131, 255);
    this->set_byte(u + 150, 0);
    // A structure names its region at offset 30. For an area the region comes from the point
    // lookup stubbed below, which returns the same region, so one owner byte serves both kinds.
    this->set_dword(site + 30, this->region(area_region));
    this->set_byte(this->region(area_region) + Region::owner, 1);
    // The recall order is aimed relative to this point: 560 + 80 gives 640 and 128 + 200 gives
    // 328, the words expected below. The site's own point, 300 and 400, is kept different so that
    // a mix-up would show.
    this->set_word(L::side_point + 0, 560);
    this->set_word(L::side_point + 2, 128);
    this->set_word(site + 0, 300);
    this->set_word(site + 2, 400);
    on_side_one = true;
    this->stub(L::ai_record_unit_on_side_one, {.body = [this](CpuState& c) {
                                                 c.eax = this->unit(lead);
                                                 c.cf = !on_side_one;
                                               },
                                               .kept = kept_registers::all & ~kept_registers::eax});
    this->stub(L::find_region_at_point, {.body = [this](CpuState& c) {
                                           c.esi = this->region(area_region);
                                           c.cf = 0;
                                         },
                                         .kept = kept_registers::eax | kept_registers::ebx | kept_registers::ecx});
    // The order's globals are copied at the moment of the call, so the checks see what was
    // submitted and not what the walk left there later. No register is kept, so the walk must save
    // its counter and both table pointers around the order.
    this->stub(L::submit_order, {.body = [this](CpuState&) {
                                   seen_words = {this->word(L::order_words), this->word(L::order_words + 2),
                                                 this->word(L::order_words + 4)};
                                   seen_subject = this->get(L::order_subject);
                                   seen_code = this->get(L::order_code);
                                 },
                                 .kept = 0});
  }
  // A recall has two halves, the order and the change to state 8, and this check fails if one
  // comes without the other. It needs a call log that was emptied since the last case and a group
  // that did not start in state 8.
  bool recalled() {
    const bool ordered = !this->calls_of(L::submit_order).empty();
    EXPECT_EQ(ordered, this->byte(this->ai(index) + AiGroupRecord::state) == 8);
    return ordered;
  }
  bool on_side_one = true;
  std::array<u16, 3> seen_words{};
  u32 seen_subject = 0;
  u8 seen_code = 0;
};
TYPED_TEST_SUITE(StructureTaskTest, Releases);

TYPED_TEST(StructureTaskTest, StructureOfAGroupBuildingDecidesByItsFilling) {
  using L = TypeParam;
  struct Case {
    u8 owner;
    i16 capacity, filled;
    bool recall;
  };
  // A group in state 7 goes on only while side 1 owns the region and the filling lies above 0 and
  // below the capacity. So 9 of 10 continues, while 10, 11, 0 and -3 of 10 end the task, as does 9
  // of 10 under another owner.
  const Case cases[] = {
      {1, 10, 9, false}, {1, 10, 10, true}, {1, 10, 11, true}, {1, 10, 0, true},
      {1, 10, -3, true}, {0, 10, 9, true},  {2, 10, 9, true},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(::testing::Message() << int(k.owner) << " " << k.capacity << " " << k.filled);
    this->task_group(7, false);
    this->set_byte(this->region(TestFixture::area_region) + Region::owner, k.owner);
    // The casts keep the bit pattern, so a filling of -3 is stored as 0xFFFD.
    this->set_word(TestFixture::site + 26, static_cast<u16>(k.capacity));
    this->set_word(TestFixture::site + 28, static_cast<u16>(k.filled));
    this->set_byte(TestFixture::site + 6, 0x06);
    this->set_byte(TestFixture::site + 55, 9);
    this->run(L::check_structure_task_groups);
    EXPECT_EQ(this->recalled(), k.recall);
    // State 7 never clears the marks.
    EXPECT_EQ(this->byte(TestFixture::site + 6), 0x06);
    EXPECT_EQ(this->byte(TestFixture::site + 55), 9);
    if (k.recall) {
      EXPECT_EQ(this->seen_words, (std::array<u16, 3>{640, 328, 0}));
      EXPECT_EQ(this->seen_subject, this->unit(TestFixture::lead));
      EXPECT_EQ(this->seen_code, 1);
      EXPECT_EQ(this->get(L::saved_object_record), this->unit(TestFixture::lead));
    }
    this->t.forget_calls();
  }
}

TYPED_TEST(StructureTaskTest, StaffedSiteEndsWhenTakenOverOrClosed) {
  using L = TypeParam;
  struct Case {
    const char* what;
    bool area;
    u8 owner, flags, filled_byte, link150, link131;
    bool recall;
  };
  // In state 9 the flags decide: 0x06 is staffed, 0x04 lacks the bit 0x02 for taken, and 0x0E adds
  // the bit 0x08 for closed. A unit link through byte 150 or 131 makes up for the missing 0x02,
  // but not for a lost territory. The filled byte counts against a structure and is ignored for an
  // area.
  const Case cases[] = {
      {"structure still staffed", false, 1, 0x06, 0, 0, 255, false},
      {"structure lost", false, 0, 0x06, 0, 0, 255, true},
      {"structure not taken", false, 1, 0x04, 0, 0, 255, true},
      {"structure closed", false, 1, 0x0E, 0, 0, 255, true},
      {"structure filled byte", false, 1, 0x06, 1, 0, 255, true},
      {"unit still linked (150)", false, 0, 0x04, 0, 3, 255, true},
      {"unit still linked (150), own territory", false, 1, 0x04, 0, 3, 255, false},
      {"unit linked by 131", false, 1, 0x04, 0, 255, 2, false},
      {"area staffed, filled byte not read", true, 1, 0x06, 1, 0, 255, false},
      {"area not taken", true, 1, 0x04, 0, 0, 255, true},
      {"area lost", true, 0, 0x06, 0, 0, 255, true},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    this->task_group(9, k.area);
    this->set_byte(this->region(TestFixture::area_region) + Region::owner, k.owner);
    const u32 site = TestFixture::site;
    const u32 u = this->unit(TestFixture::lead);
    this->set_byte(u + 150, k.link150);
    this->set_byte(u + 131, k.link131);
    this->set_byte(site + (k.area ? 15 : 6), k.flags);
    this->set_byte(site + 28, k.filled_byte);
    // The marks of both kinds of site are set, so the checks can also see that the walk leaves the
    // other kind's marks alone.
    this->set_byte(site + 55, 7);
    this->set_byte(site + 17, 7);
    this->set_byte(site + 25, 7);
    this->run(L::check_structure_task_groups);
    EXPECT_EQ(this->recalled(), k.recall);
    const u8 marks_left = k.recall ? 0 : 7;
    // A recall takes the bit 0x04 out and keeps the rest: 0x06 becomes 0x02 and 0x0E becomes 0x0A.
    EXPECT_EQ(this->byte(site + (k.area ? 15 : 6)), k.recall ? (k.flags & ~0x04) : k.flags);
    if (k.area) {
      EXPECT_EQ(this->byte(site + 17), marks_left);
      EXPECT_EQ(this->byte(site + 25), marks_left);
      EXPECT_EQ(this->byte(site + 55), 7);
      // An area's region is looked up from its own point, once for the group, with the two
      // coordinates in AX and BX. A structure needs no lookup.
      const auto lookups = this->calls_of(L::find_region_at_point);
      ASSERT_EQ(lookups.size(), 1u);
      EXPECT_EQ(lookups[0].eax & 0xFFFF, 300u);
      EXPECT_EQ(lookups[0].ebx & 0xFFFF, 400u);
    } else {
      EXPECT_EQ(this->byte(site + 55), marks_left);
      EXPECT_EQ(this->byte(site + 17), 7);
      EXPECT_TRUE(this->calls_of(L::find_region_at_point).empty());
    }
    this->t.forget_calls();
  }
}

TYPED_TEST(StructureTaskTest, SkipsGroupsWithoutATaskOrASideOneLead) {
  using L = TypeParam;
  // The marker in place of a structure pointer.
  this->task_group(7, false);
  // A filling of 0 would end the task at once, so a group that was wrongly looked at would show up
  // as a recall.
  this->set_word(TestFixture::site + 28, 0);
  this->set_dword(this->unit(TestFixture::lead) + 40, 8324);
  this->run(L::check_structure_task_groups);
  EXPECT_FALSE(this->recalled());
  this->t.forget_calls();
  // A lead of another side.
  this->task_group(7, false);
  this->set_word(TestFixture::site + 28, 0);
  this->on_side_one = false;
  this->run(L::check_structure_task_groups);
  EXPECT_EQ(this->calls_of(L::ai_record_unit_on_side_one).size(), 1u);
  EXPECT_FALSE(this->recalled());
  this->t.forget_calls();
  // States other than 7 and 9 (8 included) are not looked at.
  for (u8 state : {u8{0}, u8{8}, u8{255}}) {
    this->task_group(state, false);
    this->set_word(TestFixture::site + 28, 0);
    this->run(L::check_structure_task_groups);
    EXPECT_TRUE(this->calls_of(L::ai_record_unit_on_side_one).empty());
    EXPECT_EQ(this->byte(this->ai(TestFixture::index) + AiGroupRecord::state), state);
    this->t.forget_calls();
  }
  // The walk leaves CL 0 and EBP, ESI past the tables; EDI is kept.
  this->task_group(7, false);
  this->t.c.edi = 0x1234;
  this->run(L::check_structure_task_groups);
  EXPECT_EQ(this->t.c.ecx & 0xFF, 0u);
  EXPECT_EQ(this->t.c.ebp, TestFixture::ai_table_end);
  EXPECT_EQ(this->t.c.esi, this->group(240));
  EXPECT_EQ(this->t.c.edi, 0x1234u);
}

}  // namespace
}  // namespace kolv::testing
