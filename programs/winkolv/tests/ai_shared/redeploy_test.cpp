// The redeploy of units out of foreign territories, slice by slice, and the
// search for a side's nearest territory.
#include "region_steps_fixture.h"

namespace kolv::testing {
namespace {

// Drives the redeploy step over a small world and checks which territory a unit is sent to, what
// happens to its group's home and target, and how the scan cursor moves. scene() rebuilds the
// whole starting state, a test changes one part of it, run_step() handles one slice of 20 records,
// and the recorded order calls give the result. A second fixture calls the nearest-territory
// search directly with its arguments in registers.
template <class L>
class RedeployTest : public RegionStepsFixture<L> {
 protected:
  static constexpr u32 foreign = 1;
  static constexpr u32 far_own = 4;
  static constexpr u32 near_own = 6;
  static constexpr u32 mover = 30;

  // Unit 30 of side 1, listed, stands for group 30 in territory 1 of side 0
  // (tiles 0-8); side 1 owns territories 4 (marker tile (20, 2)) and 6
  // (marker tile (10, 2)). The cursor starts the slice at unit 20.
  void scene() {
    // Tests call scene() several times on one machine, so calls logged by an earlier run must not
    // count in the next.
    this->t.forget_calls();
    this->clear_world();
    this->territory(foreign, 0, 0, 0, 8, 8);
    this->territory(far_own, 1, 20, 0, 30, 8, 20, 2);
    this->territory(near_own, 1, 10, 0, 19, 8, 10, 2);
    this->unit_at(mover, 0x05, 40, 40);
    this->set_byte(this->unit(mover) + 111, 0x10);
    this->group_unit(mover, mover, this->region(foreign));
    // The home starts as the territory the unit should leave, because only such a home is replaced
    // when the order is given.
    this->set_dword(this->group(mover) + GroupRecord::ai_record, this->region(foreign));
    // The value 7 is a filler target. The step writes 255 over it once it decides that the unit
    // should leave, so a remaining 7 means the unit was passed over.
    this->set_byte(this->group(mover) + GroupRecord::target_object, 7);
    this->put(L::ai_object_scan_pointer, this->unit(20));
    // The count matches the pointer: 20 records done and 220 left make the table's 240. The slice
    // covers units 20 to 39 and so includes the mover.
    this->put(L::ai_object_scan_remaining, 220u);
    this->put(L::ai_guard_factor, 2u);
    this->refused.clear();
    this->group_points.clear();
    this->stub_region_lookup();
    this->stub_unit_records();
    this->stub_group_points();
    // The order is only recorded. Its stub does not preserve eax and ebx, so the step may not
    // count on them afterwards.
    this->stub(L::order_unit_to_region, {.body = nullptr, .kept = kept_registers::all & ~(kept_registers::eax | kept_registers::ebx)});
  }
  void run_step() {
    this->t.poison_registers();
    this->run(L::redeploy_units_from_foreign_regions);
  }
  // Returns the territories passed in esi, one per order, and checks on the way that each order
  // names the mover in ebp and has 1 in the low word of eax.
  std::vector<u32> ordered_regions() {
    std::vector<u32> out;
    for (const StubCall& call : this->calls_of(L::order_unit_to_region)) {
      EXPECT_EQ(call.ebp, this->unit(mover));
      EXPECT_EQ(call.eax & 0xFFFF, 1u);
      out.push_back(call.esi);
    }
    return out;
  }
  u32 home() { return this->dword(this->group(mover) + GroupRecord::ai_record); }
  u8 engaged() { return this->byte(this->group(mover) + GroupRecord::target_object); }
};
TYPED_TEST_SUITE(RedeployTest, Releases);

TYPED_TEST(RedeployTest, SendsAUnitInAForeignTerritoryToTheNearestOwnOne) {
  using L = TypeParam;
  this->scene();
  this->run_step();
  // Both markers are in tile row 2, so x decides: from 40 it is 120 to territory 6 at 160, and 280
  // to territory 4 at 320.
  EXPECT_EQ(this->ordered_regions(), (std::vector<u32>{this->region(TestFixture::near_own)}));
  EXPECT_EQ(this->get(L::chosen_region), this->region(TestFixture::near_own));
  EXPECT_EQ(this->home(), this->region(TestFixture::near_own));
  EXPECT_EQ(this->engaged(), 255);
  EXPECT_EQ(this->get(L::working_point_x), 40);
  // One slice of 20 records.
  EXPECT_EQ(this->t.c.ebp, this->unit(40));
  EXPECT_EQ(this->t.c.ecx, 0u);
  EXPECT_EQ(this->get(L::ai_object_scan_pointer), this->unit(40));
  // 220 less the slice of 20.
  EXPECT_EQ(this->get(L::ai_object_scan_remaining), 200u);
  EXPECT_EQ(this->calls_of(L::find_region_at_point).size(), 1u);
  // A home elsewhere is kept.
  this->scene();
  this->set_dword(this->group(TestFixture::mover) + GroupRecord::ai_record, this->region(9));
  this->run_step();
  EXPECT_EQ(this->ordered_regions().size(), 1u);
  EXPECT_EQ(this->home(), this->region(9));
}

TYPED_TEST(RedeployTest, AGroupPointInTheNearestTerritoryGetsNoNewOrder) {
  this->scene();
  this->group_points[this->unit(TestFixture::mover)] = this->region(TestFixture::near_own);
  this->run_step();
  EXPECT_TRUE(this->ordered_regions().empty());
  // The target is cleared although no order follows, while the home changes only together with an
  // order.
  EXPECT_EQ(this->engaged(), 255);
  EXPECT_EQ(this->home(), this->region(TestFixture::foreign));
  // A group point in another territory is not enough.
  this->scene();
  this->group_points[this->unit(TestFixture::mover)] = this->region(TestFixture::far_own);
  this->run_step();
  EXPECT_EQ(this->ordered_regions().size(), 1u);
}

TYPED_TEST(RedeployTest, UnitsThatStay) {
  using L = TypeParam;
  struct Case {
    const char* what;
    int change;
    u32 lookups;  // calls of the region lookup
  };
  // The lookup count shows how far a unit gets: 0 means it was turned away before its territory
  // was asked for, 1 that the territory or a later test kept it. The committed flag is thus tested
  // before the lookup, the ready and bound flags after it.
  const Case cases[] = {
      {"not on the map", 0, 0},    {"group member", 1, 0},       {"not listed", 2, 0},
      {"state 18", 3, 0},          {"kind 38", 4, 0},            {"kind 36", 5, 0},
      {"kept in place", 6, 0},     {"no record", 7, 0},          {"committed", 8, 0},
      {"in its own territory", 9, 1}, {"outside every territory", 10, 1}, {"on a region task", 11, 1},
      {"not bound", 12, 1},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    this->scene();
    const u32 u = this->unit(TestFixture::mover);
    const u32 a = this->ai(TestFixture::mover);
    switch (k.change) {
      case 0: this->set_byte(u + ObjectRecord::side_flags, 0x01); break;
      case 1: this->set_byte(u + ObjectRecord::group_link, 5); break;
      case 2: this->set_byte(u + 111, 0x00); break;
      case 3: this->set_byte(u + ObjectRecord::state, 18); break;
      case 4: this->set_byte(u + ObjectRecord::kind, 38); break;
      case 5: this->set_byte(u + ObjectRecord::kind, 36); break;
      case 6: this->set_byte(u + ObjectRecord::side_flags, 0x45); break;
      case 7: this->refused.insert(u); break;
      case 8: this->set_byte(a + AiGroupRecord::flags, ai_group_bound | ai_group_committed); break;
      case 9: this->set_byte(this->region(TestFixture::foreign) + Region::owner, 1); break;
      // Tile column 40 lies beyond the last territory, which ends at column 30.
      case 10: this->set_word(u + ObjectRecord::x, 16 * 40); break;
      case 11: this->set_byte(a + AiGroupRecord::flags, ai_group_bound | ai_group_ready); break;
      case 12: this->set_byte(a + AiGroupRecord::flags, 0); break;
    }
    this->run_step();
    EXPECT_TRUE(this->ordered_regions().empty());
    // The group's point is not asked for when the unit stays.
    EXPECT_TRUE(this->calls_of(L::region_of_ready_group).empty());
    EXPECT_EQ(this->calls_of(L::find_region_at_point).size(), k.lookups);
    EXPECT_EQ(this->engaged(), 7);
    EXPECT_EQ(this->home(), this->region(TestFixture::foreign));
    this->t.forget_calls();
  }
}

TYPED_TEST(RedeployTest, ANewlyTakenTerritoryIsLeftOnlyWhenSideOneIsTooWeakThere) {
  using L = TypeParam;
  struct Case {
    const char* what;
    u16 countdown;
    u8 guard, importance;
    u16 side_0, side_1;
    bool leaves;
  };
  // While the countdown runs, the unit leaves only if side 1's strength, less the guard, less side
  // 0's strength, is negative as a signed 16-bit number. The guard is factor times importance
  // times 16, so 2 * 3 * 16 = 96, and 255 * 255 * 16 = 1040400 wraps to 57360. With the countdown
  // at 0 even a strength of 500 does not hold the unit.
  const Case cases[] = {
      {"countdown 0", 0, 2, 3, 0, 500, true},
      {"keeps its guard", 9, 2, 3, 0, 100, false},       // 100 - 96 - 0 = 4
      {"weaker than side 0", 9, 2, 3, 5, 100, true},     // 100 - 96 - 5 = -1
      {"all zero", 9, 0, 0, 0, 0, false},
      {"guard wraps in 16 bits", 9, 255, 255, 0, 0, false},  // 0 - 57360 = 8176
      {"strength reads negative", 9, 0, 0, 0, 0x9000, true},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    this->scene();
    const u32 r = this->region(TestFixture::foreign);
    this->set_word(r + Region::capture_timer, k.countdown);
    this->put(L::ai_guard_factor, k.guard);
    this->set_byte(r + Region::threat, k.importance);
    this->strengths(TestFixture::foreign, k.side_0, k.side_1);
    this->run_step();
    // A result of exactly 0, as in the all-zero case, keeps the unit.
    EXPECT_EQ(this->ordered_regions().size(), k.leaves ? 1u : 0u);
    this->t.forget_calls();
  }
}

TYPED_TEST(RedeployTest, ASideWithoutTerritoriesGivesNoOrderAndKeepsTheHome) {
  using L = TypeParam;
  this->scene();
  // Handing the two territories to sides 0 and 2 leaves side 1 with none, so the search finds
  // nothing.
  this->set_byte(this->region(TestFixture::far_own) + Region::owner, 0);
  this->set_byte(this->region(TestFixture::near_own) + Region::owner, 2);
  this->run_step();
  EXPECT_TRUE(this->ordered_regions().empty());
  EXPECT_EQ(this->calls_of(L::region_of_ready_group).size(), 1u);
  EXPECT_EQ(this->home(), this->region(TestFixture::foreign));
  EXPECT_EQ(this->engaged(), 255);
}

TYPED_TEST(RedeployTest, TwelveCallsSweepTheTable) {
  using L = TypeParam;
  this->scene();
  // Every unit asks for its record and is refused.
  for (u32 i = 0; i < OBJECT_COUNT; ++i) {
    this->unit_at(i, 0x05, 40, 40);
    this->set_byte(this->unit(i) + ObjectRecord::group_link, 255);
    this->set_byte(this->unit(i) + 111, 0x10);
    // A refused unit is still logged as a request but goes no further, so the log lists exactly
    // the records visited.
    this->refused.insert(this->unit(i));
  }
  // scene() leaves the cursor at unit 20; a full sweep has to start at the table's first record.
  this->put(L::ai_object_scan_pointer, L::object_table);
  this->put(L::ai_object_scan_remaining, 240u);
  for (u32 call = 0; call < 12; ++call) {
    SCOPED_TRACE(call);
    this->t.forget_calls();
    this->run_step();
    const auto asked = this->calls_of(L::get_ai_unit_record);
    ASSERT_EQ(asked.size(), 20u);
    EXPECT_EQ(asked.front().ebp, this->unit(20 * call));
    EXPECT_EQ(asked.back().ebp, this->unit(20 * call + 19));
  }
  // Twelve slices of 20 cover the 240 records, and the twelfth call rewinds the stored cursor,
  // although ebp is left at the table's end.
  EXPECT_EQ(this->get(L::ai_object_scan_pointer), L::object_table);
  EXPECT_EQ(this->get(L::ai_object_scan_remaining), 240u);
  EXPECT_EQ(this->t.c.ebp, TestFixture::unit(240));
}

TYPED_TEST(RedeployTest, ACursorOffTheTableStartsANewSweep) {
  using L = TypeParam;
  // Left by a saved game: a count that never reaches 0, a pointer past the
  // table or outside it.
  struct Case {
    u32 pointer, count;
    u32 next_pointer, next_count;
  };
  // Unit 200 with 30 left disagrees with the table's size but is simply advanced by 20. From unit
  // 230 a slice would run to 250, past the end, and 0x1000 lies outside the table, so both go back
  // to the first record with a full count.
  const Case cases[] = {
      {TestFixture::unit(200), 30, TestFixture::unit(220), 10},
      {TestFixture::unit(230), 10, L::object_table, 240},
      {0x1000, 100, L::object_table, 240},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.pointer);
    this->scene();
    this->put(L::ai_object_scan_pointer, k.pointer);
    this->put(L::ai_object_scan_remaining, k.count);
    this->run_step();
    EXPECT_EQ(this->get(L::ai_object_scan_pointer), k.next_pointer);
    EXPECT_EQ(this->get(L::ai_object_scan_remaining), k.next_count);
  }
}

template <class L>
class NearestRegionTest : public RegionStepsFixture<L> {
 protected:
  // Calls the search with x, y and side in the low parts of eax, ebx and edx, filler above them,
  // and in esi the territory to leave out. The answer comes back in esi, the one register allowed
  // to change.
  u32 search(u16 x, u16 y, u8 side, u32 left_out) {
    this->t.poison_registers();
    this->t.c.eax = 0xAAAA0000u | x;
    this->t.c.ebx = 0xBBBB0000u | y;
    this->t.c.edx = 0xDDDDDD00u | side;
    this->t.c.esi = left_out;
    const CpuState before = this->t.c;
    this->run(L::find_nearest_side_region);
    this->expect_registers_kept(before, kept_registers::esi);
    // The search leaves the left-out territory here, not its answer.
    EXPECT_EQ(this->get(L::chosen_region), left_out);
    EXPECT_EQ(this->get(L::working_point_x), x);
    EXPECT_EQ(this->get(L::working_point_y), y);
    return this->t.c.esi;
  }
};
TYPED_TEST_SUITE(NearestRegionTest, Releases);

TYPED_TEST(NearestRegionTest, NearestMarkerOfTheSideTiesToTheEarlier) {
  this->clear_world();
  this->territory(3, 1, 0, 0, 1, 1, 10, 10);
  this->territory(5, 1, 0, 0, 1, 1, 4, 4);
  this->territory(7, 1, 0, 0, 1, 1, 6, 4);  // as near as 8 from (80, 64)
  this->territory(8, 1, 0, 0, 1, 1, 4, 2);
  this->territory(9, 0, 0, 0, 1, 1, 5, 4);  // nearest, another side's
  // Point (80, 64): territory 5 at (64, 64) and 7 at (96, 64), 8 at (64, 32).
  EXPECT_EQ(this->search(80, 64, 1, ai_none), this->region(5));
  // Left out, the nearest yields to the next; ties fall to the earlier.
  EXPECT_EQ(this->search(80, 64, 1, this->region(5)), this->region(7));
  EXPECT_EQ(this->search(80, 64, 0, ai_none), this->region(9));
  // Side 0 owns only territory 9, so leaving that out gives ai_none, the same answer as for side
  // 2, which owns nothing.
  EXPECT_EQ(this->search(80, 64, 0, this->region(9)), ai_none);
  EXPECT_EQ(this->search(80, 64, 2, ai_none), ai_none);
}

TYPED_TEST(NearestRegionTest, DifferencesWrapInSixteenBits) {
  this->clear_world();
  this->territory(0, 1, 0, 0, 1, 1, 200, 0);  // x 3200
  this->territory(1, 1, 0, 0, 1, 1, 0, 0);    // x 0, 536 away in 16 bits
  // From 65000, x 0 is 65536 - 65000 = 536 away and x 3200 is 3736 away; without the wrap
  // territory 0 would be the nearer one.
  EXPECT_EQ(this->search(65000, 0, 1, ai_none), this->region(1));
  // From 3000 nothing wraps, and 200 to territory 0 beats 3000 to territory 1.
  EXPECT_EQ(this->search(3000, 0, 1, ai_none), this->region(0));
}

}  // namespace
}  // namespace kolv::testing
