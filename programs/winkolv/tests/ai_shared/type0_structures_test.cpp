// The units short of half their value and the step that sends them to the
// nearest working type-0 structure of side 1.
#include "unit_jobs_fixture.h"

namespace kolv {
namespace {

using testing::GivenOrder;
using testing::Releases;
namespace kept = recomp::testing::kept_registers;

// Guest address of the first queued record. Records lie 32 bytes apart by unit index, so the 40
// units of the room test take 0x500 bytes from here without overlapping.
inline constexpr u32 QUEUED_RECORDS = 0x00300000;

// Writes the guest memory that the two lists are built from. A unit made by short_unit with its
// default 1 of 10 qualifies for the list until a test spoils one of its fields, so a test needs to
// change just the condition it is about.
template <class L>
struct BelowHalf : testing::UnitJobHarness<L> {
  // Group `index` led by unit `index` of kind 5, in mode 1, whose queued
  // record holds (value, limit).
  void short_unit(u32 index, u16 x, u16 y, u16 value = 1, u16 limit = 10) {
    this->unit_group(index, static_cast<u8>(index), 1, 5, x, y);
    const u32 u = this->unit(index);
    this->set_byte(u + ObjectRecord::mode, 1);
    const u32 q = QUEUED_RECORDS + 32 * index;
    this->set_dword(u + ObjectRecord::queued_record, q);
    this->set_word(q + 8, value);
    this->set_word(q + 10, limit);
  }
  // A list entry takes 8 bytes: the address of the group's AI record, then the unit's x and y as
  // words at +4 and +6.
  u32 listed(u32 n) { return this->dword(L::below_half_unit_list + 8 * n); }
  void type0_structure(u32 index, u16 x, u16 y) { this->place_structure(index, 0, x, y, 1); }
  // Region 1 belongs to side 1 and region 2 to side 0. The region number passed to place_structure
  // therefore decides whether a structure counts as side 1's.
  void setup_regions() {
    this->no_territories();
    this->territory(1, 1);
    this->territory(2, 0);
  }
};

TYPED_TEST_SUITE(BelowHalf, Releases);

TYPED_TEST(BelowHalf, ListsUnitsBelowHalfTheirLimitAndKeepsTheRegisters) {
  using L = TypeParam;
  struct Case {
    u16 value, limit;
    bool listed;
  };
  // The limit is halved as an unsigned word, rounding down, and the value is then compared as a
  // signed one. 5 of 10 is not below 5; 0xFFFF reads as -1 and is below 1 / 2 = 0. A limit of
  // 0xFFFF halves to 0x7FFF, so 0x7FFE is listed and 0x7FFF is not. Halving it as a signed word
  // would give a negative bound and drop 0x7FFE.
  const Case cases[] = {{4, 10, true}, {5, 10, false}, {6, 10, false}, {0xFFFF, 1, true}, {0, 1, false},
                        {0x8000, 0, true}, {0x7FFF, 0xFFFF, false}, {0x7FFE, 0xFFFF, true}};
  for (u32 i = 0; i < std::size(cases); ++i)
    this->short_unit(i, static_cast<u16>(10 * i + 10), 7, cases[i].value, cases[i].limit);
  this->t.poison_registers();
  const CpuState before = this->t.c;
  this->run(L::list_below_half_units);
  this->expect_registers_kept(before);
  u32 n = 0;
  // The list is packed and in group order: n moves on just for qualifying cases, so groups 0, 3, 5
  // and 7 must fill entries 0 to 3.
  for (u32 i = 0; i < std::size(cases); ++i) {
    if (!cases[i].listed) continue;
    EXPECT_EQ(this->listed(n), this->ai(i)) << i;
    EXPECT_EQ(this->word(L::below_half_unit_list + 8 * n + 4), this->word(this->unit(i) + ObjectRecord::x));
    EXPECT_EQ(this->word(L::below_half_unit_list + 8 * n + 6), 7);
    ++n;
  }
  EXPECT_EQ(this->get(L::below_half_unit_count), n);
}

TYPED_TEST(BelowHalf, ListsOnlyIdleLiveUnitsOfSideOneInModeOne) {
  using L = TypeParam;
  // Nine units that would qualify as they stand. Groups 0 to 7 are then spoiled in one way apiece,
  // so a condition the routine failed to test would add an entry; unit 8 is the control.
  for (u32 i = 0; i < 9; ++i) this->short_unit(i, 100, 100);
  this->set_byte(this->ai(0) + AiGroupRecord::active, 0);
  this->set_byte(this->ai(1) + AiGroupRecord::flags, 0);                                    // not bound
  this->set_byte(this->ai(2) + AiGroupRecord::flags, ai_group_bound | ai_group_committed);  // kept out
  this->set_byte(this->ai(3) + AiGroupRecord::state, unit_job_type0_structure);
  this->set_byte(this->unit(4) + ObjectRecord::side_flags, present_on_map | 0);
  this->set_byte(this->unit(5) + ObjectRecord::mode, 2);
  this->set_byte(this->unit(6) + 111, 1);
  this->set_byte(this->group(7) + GroupRecord::first_member, empty_member);
  // A stale entry past the first sixteen is left as it was.
  this->set_dword(L::below_half_unit_list + 128, 0xABCD);
  this->run(L::list_below_half_units);
  EXPECT_EQ(this->get(L::below_half_unit_count), 1u);
  EXPECT_EQ(this->listed(0), this->ai(8));
  EXPECT_EQ(this->listed(1), 0u);
  EXPECT_EQ(this->dword(L::below_half_unit_list + 128), 0xABCDu);
}

TYPED_TEST(BelowHalf, ListHoldsNoMoreThanItsRoom) {
  using L = TypeParam;
  for (u32 i = 0; i < 40; ++i) this->short_unit(i, 100, 100);
  // Marks the head of the structure list, so that a unit entry spilling into it would show.
  this->set_dword(L::type0_structure_list, 0x5555);
  this->run(L::list_below_half_units);
  EXPECT_EQ(this->get(L::below_half_unit_count), BELOW_HALF_UNIT_ROOM);
  // Index 31 is the last that fits: 40 units qualify, the first 32 are kept and the remaining
  // eight are dropped without disturbing them.
  EXPECT_EQ(this->listed(31), this->ai(31));
  EXPECT_EQ(this->dword(L::type0_structure_list), 0x5555u);
}

TYPED_TEST(BelowHalf, UnitWithoutQueuedRecordReadsAsItsReleaseDoes) {
  using L = TypeParam;
  this->short_unit(0, 100, 100);
  // With this value as the record's address, adding 8 and 10 wraps round to 7 and 9, which is
  // where the DOS release reads. The Windows release takes the two words from its empty record
  // instead.
  this->set_dword(this->unit(0) + ObjectRecord::queued_record, 0xFFFFFFFFu);
  if constexpr (L::is_dos) {
    // The words at guest addresses 7 and 9: 3 of a limit of 8.
    this->set_word(7, 3);
    this->set_word(9, 8);
  } else {
    this->set_word(L::empty_queued_record + 8, 3);
    this->set_word(L::empty_queued_record + 10, 8);
  }
  this->run(L::list_below_half_units);
  EXPECT_EQ(this->get(L::below_half_unit_count), 1u);
  // Changing just the limit flips the result: 3 is below 8 / 2 = 4 but not below 6 / 2 = 3. That
  // proves the limit is read from this word in both runs.
  if constexpr (L::is_dos) this->set_word(9, 6);
  else this->set_word(L::empty_queued_record + 10, 6);
  this->run(L::list_below_half_units);
  EXPECT_EQ(this->get(L::below_half_unit_count), 0u);
}

TYPED_TEST(BelowHalf, ListsWorkingTypeZeroStructuresOfSideOne) {
  using L = TypeParam;
  this->setup_regions();
  this->type0_structure(3, 100, 200);
  this->place_structure(4, 2, 100, 200, 1);  // another type
  this->type0_structure(5, 100, 200);
  this->set_word(this->structure(5) + StructureRecord::active, 0);
  this->place_structure(6, 0, 100, 200, 2);  // side 0's territory
  this->type0_structure(9, 300, 400);
  this->run(L::list_type0_structures);
  EXPECT_EQ(this->get(L::type0_structure_count), 2u);
  EXPECT_EQ(this->dword(L::type0_structure_list), this->structure(3));
  EXPECT_EQ(this->dword(L::type0_structure_list + 8), this->structure(9));
  // The entry holds the structure's own position; the 8 pixels that lead to the point used for
  // distances are not yet added.
  EXPECT_EQ(this->word(L::type0_structure_list + 12), 300);
  EXPECT_EQ(this->word(L::type0_structure_list + 14), 400);

  // All 35: the list keeps 33 and the word after it stays.
  for (u32 i = 0; i < STRUCTURE_COUNT; ++i) this->type0_structure(i, 100, 100);
  this->put(L::claimant_distance, 0x1234);
  this->run(L::list_type0_structures);
  EXPECT_EQ(this->get(L::type0_structure_count), TYPE0_STRUCTURE_ROOM);
  EXPECT_EQ(this->get(L::claimant_distance), 0x1234u);
}

TYPED_TEST(BelowHalf, StepSendsTheFirstUnitAndStopsAtOneOutOfReach) {
  using L = TypeParam;
  this->setup_regions();
  // The structure's point is (208, 208): 100 pixels from the first unit, 300
  // from the second.
  this->type0_structure(2, 200, 200);
  this->short_unit(4, 308, 208);
  this->short_unit(6, 508, 208);
  this->run(L::send_units_to_type0_structures);
  ASSERT_EQ(this->orders.size(), 1u);
  // The unit is sent to (200 + 4, 200 + 20), which is not the point (208, 208) that its distance
  // was measured to.
  EXPECT_EQ(this->orders[0], (GivenOrder{this->unit(4), 1, 204, 220, 0}));
  EXPECT_EQ(this->byte(this->ai(4) + AiGroupRecord::state), unit_job_type0_structure);
  EXPECT_EQ(this->byte(this->ai(6) + AiGroupRecord::state), AiGroupState::idle);
  // The count serves as the loop counter. It falls from 2 to 1 once unit 4 has its order; unit 6
  // finds no candidate within 256 pixels, and the step ends before counting it off. The scan point
  // still holds that unit's x, 508.
  EXPECT_EQ(this->get(L::below_half_unit_count), 1u);
  EXPECT_EQ(this->get(L::nearest_candidate), ai_none);
  EXPECT_EQ(this->word(L::scan_point_x.address), 508);
}

TYPED_TEST(BelowHalf, StepTakesTheNearestInReachAndTheFirstOfEqualOnes) {
  using L = TypeParam;
  this->setup_regions();
  // Distances run from the structure's position plus 8 to the unit, so the 8 cancels against the
  // units at (208, 208) and the offsets written here are the distances themselves.
  this->type0_structure(1, 200 + 256, 200);  // exactly 256 pixels: out of reach
  this->type0_structure(3, 200, 200 + 100);
  this->type0_structure(5, 200, 200 - 100);  // as near as structure 3
  this->type0_structure(7, 200, 200 + 150);
  this->short_unit(0, 208, 208);
  this->short_unit(1, 208, 208);
  this->run(L::send_units_to_type0_structures);
  ASSERT_EQ(this->orders.size(), 2u);
  // Both units go to structure 3: the step claims nothing.
  EXPECT_EQ(this->orders[0], (GivenOrder{this->unit(0), 1, 204, 320, 0}));
  EXPECT_EQ(this->orders[1], (GivenOrder{this->unit(1), 1, 204, 320, 0}));
  // Structures 3 and 5 are both 100 pixels away. A later candidate replaces the current one just
  // when it is strictly nearer, so the lower index wins.
  EXPECT_EQ(this->get(L::nearest_candidate), this->structure(3));
  // Distances are kept squared: 100 x 100.
  EXPECT_EQ(this->get(L::nearest_distance), 10000);
  EXPECT_EQ(this->get(L::below_half_unit_count), 0u);
}

TYPED_TEST(BelowHalf, StepWithoutUnitsOrStructuresOnlyRebuildsTheLists) {
  using L = TypeParam;
  this->setup_regions();
  // A marker that a search would overwrite. The first run has a structure but no unit, the second
  // a unit but no type-0 structure, and neither may start searching.
  this->put(L::nearest_candidate, 0x77u);
  this->type0_structure(1, 200, 200);
  this->run(L::send_units_to_type0_structures);
  this->place_structure(1, 3, 200, 200, 1);
  this->short_unit(0, 208, 208);
  this->run(L::send_units_to_type0_structures);
  EXPECT_TRUE(this->orders.empty());
  EXPECT_EQ(this->get(L::nearest_candidate), 0x77u);
  // One call over both runs, since just the second has a unit to examine.
  EXPECT_EQ(this->calls_of(L::ai_record_unit_on_side_one).size(), 1u);
}

TYPED_TEST(BelowHalf, StructureOrderUsesSignedOffsetsAndKeepsTheRegisters) {
  using L = TypeParam;
  this->setup_regions();
  // The last two arguments are signed byte offsets: the order goes to 300 - 8 = 292 and 400 + 127
  // = 527. Read as unsigned, -8 would be 248 and give 548. Type 4 is accepted because this routine
  // leaves the choice of structure to its caller.
  this->place_structure(0, 4, 300, 400, 1, -8, 0x7F);
  this->short_unit(2, 0, 0);
  this->t.poison_registers();
  // EBP takes the group's AI record and ESI the structure. Both are set before the snapshot, so
  // they too must come back unchanged; the second run below relies on that and does not load them
  // again.
  this->t.c.ebp = this->ai(2);
  this->t.c.esi = this->structure(0);
  const CpuState before = this->t.c;
  this->run(L::order_unit_to_structure_point);
  // Carry clear means the order was given, carry set that it was refused.
  EXPECT_FALSE(this->t.c.cf);
  this->expect_registers_kept(before);
  ASSERT_EQ(this->orders.size(), 1u);
  EXPECT_EQ(this->orders[0], (GivenOrder{this->unit(2), 1, 292, 527, 0}));
  EXPECT_EQ(this->byte(this->ai(2) + AiGroupRecord::state), unit_job_type0_structure);

  // A lead unit of side 0 is refused: nothing is written.
  this->set_byte(this->unit(2) + ObjectRecord::side_flags, present_on_map);
  // The first run left the job state here, so it is put back to idle; otherwise a state written
  // despite the refusal would go unnoticed.
  this->set_byte(this->ai(2) + AiGroupRecord::state, AiGroupState::idle);
  this->run(L::order_unit_to_structure_point);
  EXPECT_TRUE(this->t.c.cf);
  this->expect_registers_kept(before);
  EXPECT_EQ(this->orders.size(), 1u);
  EXPECT_EQ(this->byte(this->ai(2) + AiGroupRecord::state), AiGroupState::idle);
}

}  // namespace
}  // namespace kolv
