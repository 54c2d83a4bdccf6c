// The territory passes of the computer player's set-up, and the territory
// search for a structure or a map item that the first of them runs, over
// synthetic territories with the lookups and the reach search as stubs.
#include <functional>
#include <set>
#include <utility>
#include <vector>

#include "../core_services/core_services_fixture.h"
#include "ai_shared/ai_setup.h"
#include "map/region_record.h"

namespace kolv {
namespace {

namespace kept = recomp::testing::kept_registers;
using recomp::testing::StubCall;

// A test sets `territory`, and the stub turns its answer into registers. A hit clears CF and puts
// the record's address in ESI; -1 sets CF and leaves ESI at the table's end.
template <class L>
class SetupLookups : public ReleaseHarness<L> {
 public:
  // An empty body makes the fixture a concrete class; the test macros override it again with each
  // test's own body.
  void TestBody() override {}
  // The address just past the last of 64 records of 30 bytes, where a walk over the whole table
  // ends.
  static constexpr u32 table_end = L::region_table + 64 * 30;
  static constexpr u32 region(u32 i) { return region_record<L>(i); }
  // The territory of a point: an index, or -1 for none.
  std::function<int(u16, u16)> territory = [](u16, u16) { return -1; };

  SetupLookups() {
    this->stub(L::find_region_at_point, {.body = [this](CpuState& c) {
                                           const StubCall& call = this->t.calls().back();
                                           const int r = territory(static_cast<u16>(call.eax), static_cast<u16>(call.ebx));
                                           c.cf = r < 0;
                                           c.esi = r < 0 ? table_end : region(r);
                                         },
                                         .kept = kept::all & ~kept::esi});
  }
};

// Adds the target search and the reach search as stubs, so a pass can be checked without running
// either. Both answer in CF, from sets the test fills; with the sets empty, no record has a target
// and no search runs out.
template <class L>
class SetupPasses : public SetupLookups<L> {
 public:
  void TestBody() override {}
  std::set<u32> with_targets;
  std::set<u32> cut_off_points;  // x << 16 | y of the searches that run out

  SetupPasses() {
    // The set holds record addresses, matched against ESI. Only ESI and EDI are promised back, so
    // the pass can't rely on any other register across the search.
    this->stub(L::ai_pick_targets, {.body = [this](CpuState& c) { c.cf = with_targets.count(this->t.calls().back().esi) != 0; },
                                    .kept = kept::esi | kept::edi});
    this->stub(L::find_reachable_region_marker,
               {.body = [this](CpuState& c) {
                  const StubCall& call = this->t.calls().back();
                  c.cf = cut_off_points.count(call.eax << 16 | call.ebx) != 0;
                },
                .kept = kept::none});
  }
  // A map point takes 4 bytes, x first: point 2 has its x at offset 8 and its y at offset 10.
  void map_point(u32 k, u16 x, u16 y) {
    this->set_word(L::map_point_table + 4 * k, x);
    this->set_word(L::map_point_table + 4 * k + 2, y);
  }
  u8 flags(u32 i) { return this->byte(this->region(i) + Region::flags24); }
};

TYPED_TEST_SUITE(SetupPasses, Releases);

TYPED_TEST(SetupPasses, RegionContentsMarkTheMapPointsAndTargetsOfEveryRecord) {
  using L = TypeParam;
  // Every flag starts set, so the checks show what the pass clears as well as what it sets: bits 0
  // to 4 are rebuilt and bits 5 to 7 survive as 0xE0.
  for (u32 i = 0; i < 64; ++i) {
    this->set_byte(this->region(i) + Region::flags24, 0xFF);
    this->set_byte(this->region(i) + Region::marked_target, 3);
  }
  this->set_word(this->region(0) + Region::left, 0xFFFF);  // not in use: marked all the same
  this->map_point(0, 100, 100);
  this->map_point(1, 200, 200);
  this->map_point(2, 300, 300);
  this->map_point(3, 400, 400);
  // Point k sets bit k of the territory that holds it. Points 0 and 2 fall in territory 2, which
  // ends at 0xE5; point 1 falls in territory 5 and point 3 in none.
  this->territory = [](u16 x, u16) { return x == 100 || x == 300 ? 2 : x == 200 ? 5 : -1; };
  // A target found sets bit 4, with or without a map point: territory 5 gets it beside bit 1,
  // territory 0 gets it alone.
  this->with_targets = {this->region(5), this->region(0)};
  this->t.poison_registers();
  this->run(L::mark_region_contents);
  EXPECT_EQ(this->t.c.edi, this->table_end);
  EXPECT_EQ(this->flags(2), 0xE0 | 0x01 | 0x04);
  EXPECT_EQ(this->flags(5), 0xE0 | 0x02 | 0x10);
  EXPECT_EQ(this->flags(0), 0xE0 | 0x10);
  EXPECT_EQ(this->flags(63), 0xE0);
  for (u32 i = 0; i < 64; ++i) EXPECT_EQ(this->byte(this->region(i) + Region::marked_target), 255) << i;
  EXPECT_EQ(this->get(L::map_point0_region), this->region(2));
  const auto lookups = this->calls_of(L::find_region_at_point);
  const auto searches = this->calls_of(L::ai_pick_targets);
  // The four points are looked up afresh for each record, 256 calls in all, so record 7's lookups
  // are calls 28 to 31.
  ASSERT_EQ(lookups.size(), 4u * 64);
  ASSERT_EQ(searches.size(), 64u);
  for (u32 k = 0; k < 4; ++k) EXPECT_EQ(lookups[4 * 7 + k].eax & 0xFFFF, 100u * (k + 1));
  for (u32 i = 0; i < 64; ++i) EXPECT_EQ(searches[i].esi, this->region(i));
  // Each record's four lookups come before its search.
  const std::vector<u32> order = this->calls();
  EXPECT_EQ(order[4], L::ai_pick_targets.address);
}

TYPED_TEST(SetupPasses, MapPointZeroOutsideEveryTerritoryKeepsItsRegion) {
  using L = TypeParam;
  // A marker value shows that the stored region is written only when point 0 is found; a miss
  // leaves the old address standing.
  this->put(L::map_point0_region, 0xDEADBEEFu);
  this->map_point(0, 100, 100);
  this->map_point(1, 200, 200);
  this->territory = [](u16 x, u16) { return x == 200 ? 9 : -1; };
  this->run(L::mark_region_contents);
  EXPECT_EQ(this->get(L::map_point0_region), 0xDEADBEEFu);
  EXPECT_EQ(this->flags(9), 0x02);
}

TYPED_TEST(SetupPasses, CountdownsAreClearedInEveryRecordAndNothingElse) {
  using L = TypeParam;
  // The two neighbouring fields get values of their own, so a write that strayed beyond the timer
  // would show.
  for (u32 i = 0; i < 64; ++i) {
    this->set_word(this->region(i) + Region::capture_timer, 510);
    this->set_byte(this->region(i) + Region::marked_target, 7);
    this->set_byte(this->region(i) + Region::flags24, 0x5A);
  }
  this->set_word(this->region(3) + Region::left, 0xFFFF);
  this->t.poison_registers();
  const CpuState before = this->t.c;
  this->run(L::clear_region_countdowns);
  for (u32 i = 0; i < 64; ++i) {
    EXPECT_EQ(this->word(this->region(i) + Region::capture_timer), 0) << i;
    EXPECT_EQ(this->byte(this->region(i) + Region::marked_target), 7) << i;
    EXPECT_EQ(this->flags(i), 0x5A) << i;
  }
  EXPECT_EQ(this->t.c.eax, 0u);
  EXPECT_EQ(this->t.c.ecx, 0u);
  EXPECT_EQ(this->t.c.edi, this->table_end);
  // The mask names the registers left out of the comparison; the others must still hold their
  // poisoned values.
  this->expect_registers_kept(before, kept::eax | kept::ecx | kept::edi);
}

// Bit 6 says the reach search from the marker tile ran out; records not in
// use keep it, records that hold a map point lose it without a search.
TYPED_TEST(SetupPasses, TargetTilesMarkTerritoriesCutOffFromTheOthers) {
  using L = TypeParam;
  for (u32 i = 0; i < 64; ++i) this->set_word(this->region(i) + Region::left, 0xFFFF);
  this->set_byte(this->region(0) + Region::flags24, 0x60);
  const auto territory = [this](u32 i, u8 flags, u8 column, u8 row) {
    this->set_word(this->region(i) + Region::left, 1);
    this->set_byte(this->region(i) + Region::flags24, flags);
    this->set_byte(this->region(i) + Region::target_tile_x, column);
    this->set_byte(this->region(i) + Region::target_tile_y, row);
  };
  territory(1, 0x48, 1, 1);  // holds map point 3
  territory(2, 0xE0, 3, 4);
  territory(3, 0x00, 7, 8);
  // Column 255 shows that the tile bytes are read as unsigned: 255 * 16 = 4080. Bit 4 alone
  // doesn't spare a territory the search.
  territory(4, 0x10, 255, 200);
  // Points are 16 to a tile, so tile (7, 8) is searched from (112, 128). Territories 3 and 4 gain
  // bit 6; territory 2, whose search succeeds, loses it and goes from 0xE0 to 0xA0.
  this->cut_off_points = {112u << 16 | 128u, 4080u << 16 | 3200u};
  this->run(L::test_region_target_tiles);
  EXPECT_EQ(this->flags(0), 0x60);
  EXPECT_EQ(this->flags(1), 0x08);
  EXPECT_EQ(this->flags(2), 0xA0);
  EXPECT_EQ(this->flags(3), 0x40);
  EXPECT_EQ(this->flags(4), 0x50);
  const auto searches = this->calls_of(L::find_reachable_region_marker);
  ASSERT_EQ(searches.size(), 3u);
  EXPECT_EQ(std::make_pair(searches[0].eax, searches[0].ebx), std::make_pair(48u, 64u));
  EXPECT_EQ(std::make_pair(searches[1].eax, searches[1].ebx), std::make_pair(112u, 128u));
  EXPECT_EQ(std::make_pair(searches[2].eax, searches[2].ebx), std::make_pair(4080u, 3200u));
  EXPECT_EQ(this->t.c.ecx, 0u);
  EXPECT_EQ(this->t.c.esi, this->table_end);
}

// The territory search takes the first structure in use whose point the
// lookup places in the territory: a point of an earlier, overlapping
// territory doesn't count for a later one. It keeps ESI, EDI, CH and DL.
TYPED_TEST_SUITE(SetupLookups, Releases);

TYPED_TEST(SetupLookups, TargetSearchCountsOnlyPointsTheLookupGivesTheTerritory) {
  using L = TypeParam;
  this->territory = [](u16 x, u16) { return x < 500 ? 1 : x < 1000 ? 2 : -1; };
  for (const auto& [n, x] : {std::pair{0u, u16{100}}, {1u, u16{700}}, {2u, u16{800}}}) {
    const u32 s = L::structure_records + 80 * n;
    this->set_word(s + 0, x);
    this->set_word(s + 2, 50);
    this->set_byte(s + 4, 6);
    this->set_word(s + 28, 1);
  }
  this->t.poison_registers();
  // ESI names the territory to search. The lookup overwrites ESI with its own answer, so the
  // routine has to save the caller's value to compare against and to give back.
  this->t.c.esi = this->region(2);
  const CpuState before = this->t.c;
  this->run(L::ai_pick_targets);
  EXPECT_TRUE(this->t.c.cf);
  EXPECT_EQ(recomp::al(this->t.c), 1);
  EXPECT_EQ(recomp::ah(this->t.c), 1);
  EXPECT_EQ(this->t.c.ebp, L::structure_records + 80);
  // Only CL and DH may change here. The mask below leaves out ECX and EDX whole, so their other
  // bytes need these checks.
  EXPECT_EQ(this->t.c.ecx & 0xFFFFFF00u, before.ecx & 0xFFFFFF00u);
  EXPECT_EQ(this->t.c.edx & 0xFFFF00FFu, before.edx & 0xFFFF00FFu);
  this->expect_registers_kept(before, kept::eax | kept::ebx | kept::ecx | kept::edx | kept::ebp);
  // Structure 0 misses and structure 1 hits; a third lookup would mean the search ran on to
  // structure 2.
  EXPECT_EQ(this->calls_of(L::find_region_at_point).size(), 2u);
}

}  // namespace
}  // namespace kolv
