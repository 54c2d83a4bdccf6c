// The work units' jobs: kinds 36 and 38 sent near map point 0, free units
// of kind 36 sent to inactive structures and to map areas.
#include "unit_jobs_fixture.h"

namespace kolv {
namespace {

using testing::GivenOrder;
using testing::Releases;
namespace kept = recomp::testing::kept_registers;

// Spare guest memory for the queued records, 32 bytes for each worker.
inline constexpr u32 QUEUED_RECORDS = 0x00300000;

// Lays out workers, inactive structures and map areas for the steps under test. The harness's
// stubs answer the lead-unit lookup from these records and collect the submitted orders, so a test
// reads its result from the orders, the group states and the target records.
template <class L>
struct WorkUnits : testing::UnitJobHarness<L> {
  WorkUnits() {
    this->no_territories();
    this->territory(1, 1);
    this->territory(2, 1, 1);  // flag bit 0
    // Orders to the map point are expected at an offset of (80, 200) from it: (560, 128) gives
    // (640, 328).
    this->set_word(L::map_point_table, 560);
    this->set_word(L::map_point_table + 2, 128);
  }
  // Group `index` led by unit `index` of `kind` on side 1, bound to territory 1.
  void worker(u32 index, u8 kind, u16 x = 100, u16 y = 100) {
    this->unit_group(index, static_cast<u8>(index), 1, kind, x, y);
    // This has to follow unit_group, which binds the group to territory 0.
    this->set_dword(this->ai(index) + AiGroupRecord::region, this->region(1));
    this->set_byte(this->unit(index) + ObjectRecord::group_index, static_cast<u8>(index));
    const u32 q = QUEUED_RECORDS + 32 * index;
    this->set_dword(this->unit(index) + ObjectRecord::queued_record, q);
  }
  // An entry takes 8 bytes: the group record's address, then the unit's x at +4 and its y at +6.
  u32 listed(u32 n) { return this->dword(L::free_unit_list + 8 * n); }
  // Structure `index` in slot `slot` of the inactive list: an inactive
  // structure of type 3 (2 x 2 tiles) at (x, y).
  void inactive_structure(u32 slot, u32 index, u16 x, u16 y) {
    this->place_structure(index, 3, x, y, 1);
    // place_structure marks the structure active, so the word is cleared after it.
    this->set_word(this->structure(index) + StructureRecord::active, 0);
    this->set_dword(L::inactive_structure_list + 4 * slot, this->structure(index));
  }
  // Map area `index` in slot `slot` of side 1's list: 64 x 32 pixels at (x, y).
  void listed_area(u32 slot, u32 index, u16 x, u16 y, u16 layout = 0) {
    const u32 a = this->area(index);
    this->set_word(a + MapArea::x, x);
    this->set_word(a + MapArea::y, y);
    this->set_word(a + MapArea::width, 64);
    this->set_word(a + MapArea::height, 32);
    this->set_word(a + MapArea::axis, layout);
    this->set_byte(a + MapArea::flags, 3);
    this->set_dword(L::side_one_area_list + 4 * slot, a);
  }
  // Leaves the area as a claim does: bit 2 of the flags set, the holder's number in byte 17 and
  // the state byte at 255. Workers use one number for both group and unit.
  void hold_area(u32 index, u8 holder) {
    this->set_byte(this->area(index) + MapArea::flags, 3 | 4);
    this->set_byte(this->area(index) + 17, holder);
    this->set_byte(this->area(index) + MapArea::state_byte, 255);
  }
  // get_ai_unit_record: the record of the unit's group, CF clear on side 1.
  void stub_unit_record() {
    this->stub(L::get_ai_unit_record,
               {.body =
                    [this](CpuState& c) {
                      const u32 unit = this->t.calls().back().ebp;
                      c.eax = this->ai(recomp::rd8(c, unit + ObjectRecord::group_index));
                      c.cf = (recomp::rd8(c, unit + ObjectRecord::side_flags) & side_mask) != 1;
                      // A failed lookup returns ai_none, as the real routine does. The stub tests
                      // the side alone, not a link game or a dead unit.
                      if (c.cf) c.eax = ai_none;
                    },
                .kept = kept::all & ~kept::eax});
  }
};

TYPED_TEST_SUITE(WorkUnits, Releases);

TYPED_TEST(WorkUnits, KindsThirtySixAndThirtyEightGoNearMapPointZero) {
  using L = TypeParam;
  this->worker(3, 38);
  this->worker(5, 36);
  this->worker(6, 36);
  this->set_dword(this->ai(6) + AiGroupRecord::region, this->region(2));  // flag bit 0
  this->worker(7, 38);
  this->set_byte(this->unit(7) + ObjectRecord::side_flags, present_on_map);  // side 0
  this->worker(8, 36);
  // The first member is still filled in, so the zero count alone has to keep this group out.
  this->set_byte(this->group(8) + GroupRecord::member_count, 0);
  this->worker(9, 5);
  this->worker(10, 36);
  this->set_byte(this->ai(10) + AiGroupRecord::state, unit_job_working);
  this->t.poison_registers();
  const CpuState before = this->t.c;
  this->run(L::send_kind36_38_units_to_map_point);
  ASSERT_EQ(this->orders.size(), 2u);
  EXPECT_EQ(this->orders[0], (GivenOrder{this->unit(3), 1, 640, 328, 0}));
  EXPECT_EQ(this->orders[1], (GivenOrder{this->unit(5), 1, 640, 328, 0}));
  for (u32 i : {3u, 5u}) EXPECT_EQ(this->byte(this->ai(i) + AiGroupRecord::state), unit_job_sent_to_map_point);
  // Group 10 is absent because its state stays at working; the count of two orders above covers
  // it.
  for (u32 i : {6u, 7u, 8u, 9u}) EXPECT_EQ(this->byte(this->ai(i) + AiGroupRecord::state), AiGroupState::idle);
  this->expect_registers_kept(before, kept::eax | kept::ecx | kept::esi | kept::ebp);
  // The loop counts down in CL, so the low byte ends at zero and the upper three bytes stay the
  // caller's.
  EXPECT_EQ(this->t.c.ecx, before.ecx & 0xFFFFFF00u);
}

TYPED_TEST(WorkUnits, UnboundUnitReadsTheFlagsAtAddressTwentyThree) {
  using L = TypeParam;
  this->worker(4, 36);
  this->set_dword(this->ai(4) + AiGroupRecord::region, ai_none);
  this->set_byte(23, 1);
  this->run(L::send_kind36_38_units_to_map_point);
  EXPECT_TRUE(this->orders.empty());
  // Every bit but bit 0 is set, so bit 0 alone held the unit back in the first run. The unit is
  // still idle because that run gave no order.
  this->set_byte(23, 0xFE);
  this->run(L::send_kind36_38_units_to_map_point);
  EXPECT_EQ(this->orders.size(), 1u);
}

// Each of the groups 0 to 4 fails one condition: state, the unit's byte 111, kind, bound flag or
// active marker. Group 5 was only sent to the map point, which still counts as free.
TYPED_TEST(WorkUnits, FreeUnitListTakesIdleKindThirtySixUnitsUpToItsRoom) {
  using L = TypeParam;
  this->worker(0, 36);
  this->set_byte(this->ai(0) + AiGroupRecord::state, unit_job_working);
  this->worker(1, 36);
  this->set_byte(this->unit(1) + 111, 1);
  this->worker(2, 38);
  this->worker(3, 36);
  this->set_byte(this->ai(3) + AiGroupRecord::flags, 0);
  this->worker(4, 36);
  this->set_byte(this->ai(4) + AiGroupRecord::active, 0);
  this->worker(5, 36, 77, 88);
  this->set_byte(this->ai(5) + AiGroupRecord::state, unit_job_sent_to_map_point);  // listed again
  this->t.poison_registers();
  const CpuState before = this->t.c;
  this->run(L::list_free_kind36_units);
  this->expect_registers_kept(before);
  EXPECT_EQ(this->get(L::free_unit_count), 1);
  EXPECT_EQ(this->listed(0), this->ai(5));
  EXPECT_EQ(this->word(L::free_unit_list + 4), 77);
  EXPECT_EQ(this->word(L::free_unit_list + 6), 88);

  // Twenty free units: sixteen are listed and the list after it stays.
  for (u32 i = 10; i < 30; ++i) this->worker(i, 36);
  this->set_dword(L::below_half_unit_list, 0x4444);
  this->run(L::list_free_kind36_units);
  EXPECT_EQ(this->get(L::free_unit_count), FREE_UNIT_ROOM);
  // Group 5 is still free and takes entry 0, so groups 10 to 24 fill entries 1 to 15 and the rest
  // are left out.
  EXPECT_EQ(this->listed(15), this->ai(24));
  EXPECT_EQ(this->dword(L::below_half_unit_list), 0x4444u);
}

// The step goes through the free units in order and looks for the nearest unclaimed structure for
// each. Unit 2 takes structure 4; unit 3 finds only claimed ones, which ends the step before unit
// 4 has its turn.
TYPED_TEST(WorkUnits, EachInactiveStructureGetsOneUnitAndTheStepEndsWithoutOne) {
  using L = TypeParam;
  // Structure points (208, 208), (408, 208) and (208, 408).
  this->inactive_structure(1, 4, 200, 200);
  this->inactive_structure(3, 7, 400, 200);  // claimed
  // A value of 255 in byte 55 marks a structure as claimed; an order to structure 4 below writes
  // the same value.
  this->set_byte(this->structure(7) + 55, 255);
  this->inactive_structure(5, 9, 200, 400);
  this->set_byte(this->structure(9) + 55, 255);
  this->worker(2, 36, 100, 100);
  this->worker(3, 36, 400, 250);
  this->worker(4, 36, 500, 500);
  this->run(L::send_units_to_inactive_structures);
  ASSERT_EQ(this->orders.size(), 1u);
  // The order goes to the work point, (200 + 4, 200 + 20), and not to the point (208, 208) used
  // for measuring the distance.
  EXPECT_EQ(this->orders[0], (GivenOrder{this->unit(2), 1, 204, 220, 0}));
  EXPECT_EQ(this->byte(this->ai(2) + AiGroupRecord::state), unit_job_working);
  // Three units were listed, and the one that got an order is no longer counted.
  EXPECT_EQ(this->get(L::free_unit_count), 2);
  EXPECT_EQ(this->get(L::nearest_candidate), ai_none);
  // The third entry is not tried: the scan point is the second unit's.
  EXPECT_EQ(this->get(L::scan_point_x), 400);
  EXPECT_EQ(this->byte(this->structure(4) + 55), 255);
  EXPECT_EQ(this->byte(this->structure(4) + StructureRecord::flags6), 4);
}

// Both points lie 100 pixels from the unit. A later slot has to be strictly nearer to win, so slot
// 2 keeps the choice even though slot 4 holds the structure with the lower index.
TYPED_TEST(WorkUnits, EqualDistancesGoToTheEarlierSlot) {
  using L = TypeParam;
  this->inactive_structure(2, 6, 300, 200);  // point (308, 208)
  this->inactive_structure(4, 1, 100, 200);  // point (108, 208)
  this->worker(0, 36, 208, 208);
  this->run(L::send_units_to_inactive_structures);
  EXPECT_EQ(this->get(L::nearest_candidate), this->structure(6));
  EXPECT_EQ(this->dword(this->unit(0) + ObjectRecord::structure_ptr), this->structure(6));
}

TYPED_TEST(WorkUnits, StructureOrderSetsTheWorkCountFromTheWorkRate) {
  using L = TypeParam;
  this->inactive_structure(0, 2, 300, 400);
  // Laid out again for a work point left of the structure: the offsets are signed, so (300, 400)
  // with (-8, 16) gives (292, 416). The call also sets the active word, which is cleared again
  // below.
  this->place_structure(2, 3, 300, 400, 1, -8, 16);
  this->set_word(this->structure(2) + StructureRecord::full_condition, 1000);
  this->set_word(this->structure(2) + StructureRecord::active, 0);
  this->worker(1, 36);
  const u32 u = this->unit(1);
  const u32 q = this->dword(u + ObjectRecord::queued_record);
  this->set_byte(u + ObjectRecord::flags135, 0xFF);
  struct Case {
    u32 queued;
    u8 rate_byte;
    u8 work;
  };
  const u8 missing_record_work = L::is_dos ? 125 : 25;  // the DOS copy works at rate 1
  // The results fit 1000 / 8 = 125 divided by the high four bits of the rate byte, rounded down:
  // 0x52 gives 125 / 5 = 25 and 0xF0 gives 125 / 15 = 8. A rate of zero, as in 0x0F, counts as 1
  // and gives 125.
  const Case cases[] = {{q, 0x52, 25}, {q, 0x0F, 125}, {q, 0xF0, 8}, {0, 0x52, missing_record_work},
                        {0xFFFFFFFFu, 0x52, missing_record_work}};
  for (const Case& k : cases) {
    this->set_dword(u + ObjectRecord::queued_record, k.queued);
    this->set_byte(q + 6, k.rate_byte);
    // The Windows release reads a stand-by record when the unit has no queued one, so it gets the
    // same rate byte here.
    if constexpr (!L::is_dos) this->set_byte(L::empty_queued_record + 6, k.rate_byte);
    this->t.poison_registers();
    this->t.c.ebp = this->ai(1);
    this->t.c.esi = this->structure(2);
    const CpuState before = this->t.c;
    this->run(L::order_unit_to_structure);
    EXPECT_FALSE(this->t.c.cf);
    this->expect_registers_kept(before);
    EXPECT_EQ(this->byte(u + ObjectRecord::time_estimate_a), k.work) << std::hex << k.queued << " " << +k.rate_byte;
    EXPECT_EQ(this->byte(u + ObjectRecord::time_estimate_b), k.work);
  }
  // Bit 6 is cleared for a structure and set for a map area. Both targets share structure_ptr, so
  // this bit tells them apart.
  EXPECT_EQ(this->byte(u + ObjectRecord::flags135), 0xBF);
  EXPECT_EQ(this->dword(u + ObjectRecord::structure_ptr), this->structure(2));
  EXPECT_EQ(this->byte(u + ObjectRecord::target_hold), 255);
  EXPECT_EQ(this->orders.back(), (GivenOrder{u, 1, 292, 416, 0}));
  EXPECT_EQ(this->byte(this->ai(1) + AiGroupRecord::state), unit_job_working);

  // A lead unit of side 0 is refused and nothing is written.
  this->set_byte(u + ObjectRecord::side_flags, present_on_map);
  // The earlier orders wrote these two bytes; they are put back so that a write by the refused
  // call would show.
  this->set_byte(this->structure(2) + 55, 0);
  this->set_byte(this->ai(1) + AiGroupRecord::state, AiGroupState::idle);
  // EBP and ESI still hold the group and the structure, since the routine keeps its registers.
  this->run(L::order_unit_to_structure);
  EXPECT_TRUE(this->t.c.cf);
  EXPECT_EQ(this->byte(this->structure(2) + 55), 0);
  EXPECT_EQ(this->byte(this->ai(1) + AiGroupRecord::state), AiGroupState::idle);
  EXPECT_EQ(this->orders.size(), std::size(cases));
}

// The point that ranks an area is not the point the unit is sent to. For this 64 x 32 area, layout
// 0 ranks by the corner plus (40, 8) and sends to plus (24, 15); layout 1 ranks by plus (32, 8)
// and sends to plus (31, 8).
TYPED_TEST(WorkUnits, MapAreaPointsFollowTheLayoutWord) {
  using L = TypeParam;
  this->worker(1, 36, 360, 168);
  this->listed_area(0, 3, 320, 160);
  this->run(L::send_units_to_map_areas);
  EXPECT_EQ(this->get(L::nearest_distance), 0);  // ranked by (360, 168)
  ASSERT_EQ(this->orders.size(), 1u);
  EXPECT_EQ(this->orders[0], (GivenOrder{this->unit(1), 1, 344, 175, 0}));
  EXPECT_EQ(this->byte(this->area(3) + MapArea::flags), 3 | 4);
  EXPECT_EQ(this->byte(this->area(3) + 17), 1);
  EXPECT_EQ(this->byte(this->area(3) + MapArea::state_byte), 255);
  const u32 u = this->unit(1);
  EXPECT_EQ(this->dword(u + ObjectRecord::structure_ptr), this->area(3));
  EXPECT_EQ(this->byte(u + ObjectRecord::flags135), 0x40);
  EXPECT_EQ(this->byte(u + ObjectRecord::target_hold), 255);
  EXPECT_EQ(this->byte(this->ai(1) + AiGroupRecord::state), unit_job_working);

  // Group 1 is working by now, so only this unit is free. It stands on the ranking point of area
  // 4, 8 pixels from that of the held area 3.
  this->worker(2, 36, 352, 168);
  this->listed_area(1, 4, 320, 160, 1);
  this->run(L::send_units_to_map_areas);
  EXPECT_EQ(this->get(L::nearest_distance), 0);  // ranked by (352, 168)
  ASSERT_EQ(this->orders.size(), 2u);
  EXPECT_EQ(this->orders[1], (GivenOrder{this->unit(2), 1, 351, 168, 0}));
}

TYPED_TEST(WorkUnits, HeldAreaGoesToAUnitAtLeastAsNearAsItsHolder) {
  using L = TypeParam;
  this->stub_unit_record();
  this->listed_area(0, 2, 320, 160);  // ranked by (360, 168)
  this->worker(8, 36, 360, 268);      // holder, 100 pixels away
  // A working group is not listed as free, so the holder does not compete for its own area.
  this->set_byte(this->ai(8) + AiGroupRecord::state, unit_job_working);
  this->hold_area(2, 8);
  this->worker(1, 36, 360, 269);  // farther: no area for it
  this->run(L::send_units_to_map_areas);
  EXPECT_TRUE(this->orders.empty());
  // Distances are compared as squares: 101 * 101 = 10201 is more than the holder's 100 * 100 =
  // 10000, so the area stays with the holder.
  EXPECT_EQ(this->get(L::claimant_distance), 101u * 101u);

  this->set_word(this->unit(1) + ObjectRecord::y, 68);  // as near as the holder
  this->run(L::send_units_to_map_areas);
  ASSERT_EQ(this->orders.size(), 2u);
  // The holder is released to the map point before the new unit gets its order. Its new state
  // makes it free again for a later listing.
  EXPECT_EQ(this->orders[0], (GivenOrder{this->unit(8), 1, 640, 328, 0}));
  EXPECT_EQ(this->orders[1], (GivenOrder{this->unit(1), 1, 344, 175, 0}));
  EXPECT_EQ(this->byte(this->ai(8) + AiGroupRecord::state), unit_job_sent_to_map_point);
  EXPECT_EQ(this->byte(this->area(2) + 17), 1);
  ASSERT_EQ(this->calls_of(L::get_ai_unit_record).size(), 1u);
  EXPECT_EQ(this->calls_of(L::get_ai_unit_record)[0].ebp, this->unit(8));
}

TYPED_TEST(WorkUnits, BusyClosedAndUnlistedAreasAreNeverChosen) {
  using L = TypeParam;
  this->worker(1, 36, 0, 0);
  this->listed_area(0, 0, 320, 160);
  this->set_byte(this->area(0) + MapArea::state_byte, 1);
  this->listed_area(1, 1, 320, 160);
  this->set_byte(this->area(1) + MapArea::flags, 3 | 8);
  this->listed_area(2, 5, 320, 160);
  this->hold_area(5, 9);
  // Bit 3 closes an area even when it is held, so the holder's distance does not matter here.
  this->set_byte(this->area(5) + MapArea::flags, 3 | 4 | 8);
  this->run(L::send_units_to_map_areas);
  EXPECT_TRUE(this->orders.empty());
  EXPECT_EQ(this->get(L::nearest_candidate), ai_none);

  // The last slot of the list is scanned in both releases: 11 in the DOS
  // release, 19 in the Windows release.
  this->listed_area(L::map_area_count - 1, 6, 320, 160);
  // The unit got no order in the first run and is still free, so the area in the last slot is the
  // only one it can choose.
  this->run(L::send_units_to_map_areas);
  EXPECT_EQ(this->get(L::nearest_candidate), this->area(6));
}

TYPED_TEST(WorkUnits, FirstUnitWithoutAnAreaEndsTheStep) {
  using L = TypeParam;
  this->stub_unit_record();
  this->listed_area(0, 2, 320, 160);
  this->worker(8, 36, 360, 168);  // the holder stands on the point
  this->set_byte(this->ai(8) + AiGroupRecord::state, unit_job_working);
  this->hold_area(2, 8);
  this->worker(1, 36, 360, 300);
  // This unit is as near as the holder and could take the area, but unit 1 comes first, is 132
  // pixels away and finds nothing. The step ends there, with both units still counted as free.
  this->worker(2, 36, 360, 168);
  this->run(L::send_units_to_map_areas);
  EXPECT_TRUE(this->orders.empty());
  EXPECT_EQ(this->get(L::free_unit_count), 2);
}

}  // namespace
}  // namespace kolv
