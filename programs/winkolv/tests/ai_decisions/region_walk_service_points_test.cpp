// The service points that the computer player's walks over territories, map
// items, structures and tiles pass: the bordering territories, the marks
// around structures, the searches for items, structures and terrain tiles,
// the rate census, the kind table and the upkeep walks over the groups.
// Callees are stubs, so every count is the routine's own.
#include <gtest/gtest.h>

#include <vector>

#include "../core_services/core_services_fixture.h"
#include "ai_decisions/region_marks.h"
#include "ai_decisions/upkeep.h"
#include "ai_fixture.h"
#include "../core_services/service_point_counts.h"

namespace kolv {
namespace {

using namespace kolv::testing;
namespace kept = recomp::testing::kept_registers;

// Runs each routine on hand-built territories, groups, units, items and structures and compares
// the service points it passes with the records its loop should visit. A test builds a fresh
// harness for each case, stubs the callees, fills in the records and input registers, then calls
// `count`, which runs the routine and returns the number. The same harness is read afterwards for
// flags, memory and recorded calls, so setup has to come before `count` and the result checks
// after it.
template <class L>
class RegionWalkServicePoints : public AiHarness<L> {
 public:
  // GoogleTest leaves TestBody pure virtual; the empty override lets the tests create this harness
  // as a local object, with new memory for each case.
  void TestBody() override {}
  std::size_t count(recomp::Routine r) { return count_service_points_of(*this, r); }
  static constexpr u32 item(u32 i) { return L::map_item_records + i * 40; }
  static constexpr u32 structure(u32 i) { return L::structure_records + i * 80; }
  // 0xFFFF in the first word marks a record as free. A test then puts another value, such as 40,
  // into the one item it wants found.
  void free_all_items() {
    for (u32 i = 0; i < 200; ++i) this->set_word(item(i), 0xFFFF);
  }
  // The territory lookup: every point lies in `found` (CF set for 0).
  void every_point_in(u32 found) {
    // The answer comes back in esi, so esi is left out of the kept registers. For `found` == 0 the
    // carry is set and esi points just past the 64 territory records, as after a search that ran
    // off the table.
    this->stub(L::find_region_at_point, {.body =
                                             [found](CpuState& c) {
                                               c.cf = found == 0;
                                               c.esi = found == 0 ? L::region_table + 64 * REGION_RECORD_SIZE : found;
                                             },
                                         .kept = kept::all & ~kept::esi});
  }
};

// The Windows release keeps the kind list in a table of another name.
template <class L>
constexpr u32 kind_list() {
  // Both operands of the conditional are compiled for either release, so both names have to exist
  // in each address set; only the value differs.
  return L::is_dos ? static_cast<u32>(L::kind_list_table) : static_cast<u32>(L::side_table_b);
}

template <class L>
class RegionWalkPoints : public RegionWalkServicePoints<L> {};
TYPED_TEST_SUITE(RegionWalkPoints, Releases);

// The expected count is the full table, whether a record is in use or not. A few records are
// filled, among them the first and last of the territories and groups, so that the walks also take
// their working branches and still pass one point per record. All six routines share one setup,
// hence stubs that a given case may not need.
TYPED_TEST(RegionWalkPoints, TableWalksTurnOncePerRecord) {
  using L = TypeParam;
  struct Case {
    const char* what;
    recomp::Routine routine;
    std::size_t records;
  };
  const Case cases[] = {
      {"rate census", L::side_one_region_percent, REGION_COUNT},
      {"region marks cleared", L::clear_region_marks, REGION_COUNT},
      {"regions in radius", L::mark_regions_in_radius, REGION_COUNT},
      {"near units moved", L::move_near_units_onto_region_targets, AI_GROUP_COUNT},
      {"committed groups rerouted", L::reroute_committed_groups, AI_GROUP_COUNT},
      {"routes ended in side 1's territories", L::end_ai_moves_in_side_one_regions, AI_GROUP_COUNT},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    RegionWalkServicePoints<L> f;
    f.stub(L::ai_record_unit_on_side_one, {.body = [](CpuState& c) { c.cf = true; }});
    f.stub(L::start_move_to_point, keeping(kept::none));
    f.stub(L::find_group_goal_region, {.body = [](CpuState& c) { c.cf = true; }});
    f.stub(L::order_unit_to_region, keeping(kept::none));
    f.stub(L::reroute_unit_to_group_point, keeping(kept::ebp));
    f.every_point_in(f.region(5));
    f.no_territories();
    // Territory 5 gets side 5 % 2 = 1. The lookup stub places every point there, so the units on a
    // route below count as standing in side 1's territory and reach the reroute branch.
    for (const u32 i : {0u, 5u, 63u}) f.territory(i, static_cast<u8>(i % 2), 0, 10, 10);
    for (const u32 i : {0u, 77u, 239u}) {
      f.set_group(i, AiGroupState::claim_assigned, f.region(5));
      f.set_dword(f.ai(i) + AiGroupRecord::region, f.region(5));
      f.set_byte(f.group(i) + 18, 2);
      f.set_byte(f.group(i) + 19, static_cast<u8>(i));
    }
    for (const u32 u : {4u, 200u}) {  // live units on a computer-player route
      f.set_byte(f.unit(u) + ObjectRecord::side_flags, 4);
      f.set_byte(f.unit(u) + 135, 4);
    }
    f.set_dword(L::view_rect + 12, 0xFFFFFFFFu);  // every territory within the radius
    EXPECT_TRUE(passes_each_turn(f.count(k.routine), k.records));
  }
}

// The count must come from the census alone: with mode byte 0 it walks all territories, with 1 it
// is skipped and no point is passed.
TYPED_TEST(RegionWalkPoints, RateSettingPassesOnlyTheCensusPoints) {
  using L = TypeParam;
  for (const u8 several_players : {0, 1}) {
    SCOPED_TRACE(::testing::Message() << "game mode " << int{several_players});
    RegionWalkServicePoints<L> f;
    f.no_territories();
    f.territory(3, 1);
    f.territory(8, 0);
    f.put(L::game_mode_byte, several_players);
    const std::size_t counted = f.count(L::set_ai_rate);
    if (several_players != 0) {
      EXPECT_EQ(counted, 0u);
    } else {
      EXPECT_TRUE(passes_each_turn(counted, REGION_COUNT));
    }
  }
}

// The two mark routines are stubbed, so the points counted belong to the structure loop. It visits
// all 35 slots, although only slots 0, 3 and 12 hold a structure and lead to a radius call.
TYPED_TEST(RegionWalkPoints, StructureMarksStepThirtyFiveTimes) {
  using L = TypeParam;
  RegionWalkServicePoints<L> f;
  f.stub(L::clear_region_marks, keeping(kept::none));
  f.stub(L::mark_regions_in_radius, keeping(kept::ebp));
  f.stub(L::percent_of_capacity, keeping(kept::all & ~kept::eax, [](CpuState& c) { c.eax = 10; }));
  f.territory(2, 1);
  for (const u32 slot : {0u, 3u, 12u}) {
    f.set_word(f.structure(slot), 100);
    f.set_byte(f.structure(slot) + 4, 8);
    f.set_dword(f.structure(slot) + 30, f.region(2));
  }
  EXPECT_TRUE(passes_each_turn(f.count(L::mark_regions_near_structures), 35));
  EXPECT_EQ(f.calls_of(L::mark_regions_in_radius).size(), 3u);
}

TYPED_TEST(RegionWalkPoints, BorderingTerritoriesWalkTheWholeTable) {
  using L = TypeParam;
  RegionWalkServicePoints<L> f;
  f.no_territories();
  // A at tiles (10, 10)-(20, 20) and one territory right of it.
  const auto rect = [&f](u32 i, u16 left, u16 top, u16 right, u16 bottom) {
    f.set_word(f.region(i) + Region::left, left);
    f.set_word(f.region(i) + Region::top, top);
    f.set_word(f.region(i) + Region::right, right);
    f.set_word(f.region(i) + Region::bottom, bottom);
  };
  rect(4, 10, 10, 20, 20);
  // Shares the edge x = 20 with territory 4, and its rows 12 to 18 lie within that one's 10 to 20,
  // so it is the single neighbour expected.
  rect(9, 20, 12, 30, 18);
  f.t.c.esi = f.region(4);
  EXPECT_TRUE(passes_each_turn(f.count(L::match_unit_regions), REGION_COUNT));
  EXPECT_EQ(f.get(L::neighbour_region_count), 1u);
  // No territory, or one not in use: nothing is walked.
  for (const u32 a : {ai_none, f.region(5)}) {
    // The run before left a neighbour count of 1. Reading 0 here shows that the routine resets the
    // count even when it returns before the walk.
    f.t.c.esi = a;
    EXPECT_EQ(f.count(L::match_unit_regions), 0u);
    EXPECT_EQ(f.get(L::neighbour_region_count), 0u);
  }
}

// Finding or missing an item does not shorten these walks: both go through all 200 records.
TYPED_TEST(RegionWalkPoints, ItemWalksTurnOncePerItem) {
  using L = TypeParam;
  // The marks of a territory's items.
  for (const u8 level : {0, 5, 18}) {
    SCOPED_TRACE(::testing::Message() << "level " << int{level});
    RegionWalkServicePoints<L> f;
    f.every_point_in(f.region(3));
    f.free_all_items();
    f.set_word(f.item(7), 40);
    f.set_dword(f.item(7) + 4, L::map_item_descriptor_table + 200);
    f.set_byte(f.item(7) + 26, 1);
    f.put(L::current_level, level);
    f.t.c.esi = f.region(3);
    const std::size_t counted = f.count(L::clear_map_item_marks_in_region);
    // On level 18 the routine leaves before its loop, so the mark on item 7 stays at 1; on levels
    // 0 and 5 it is cleared.
    if (level == 18) {
      EXPECT_EQ(counted, 0u);
      EXPECT_EQ(f.byte(f.item(7) + 26), 1);
    } else {
      EXPECT_TRUE(passes_each_turn(counted, 200));
      EXPECT_EQ(f.byte(f.item(7) + 26), 0);
    }
  }
  // The nearest item for an idle unit: none to be had.
  RegionWalkServicePoints<L> f;
  f.free_all_items();
  f.t.c.eax = f.unit(3);
  EXPECT_TRUE(passes_each_turn(f.count(L::send_unit_to_nearest_item), 200));
  EXPECT_TRUE(f.t.c.cf);
}

// Two searches run one after the other, structures first, and each stops at its first match. A
// structure found does not spare the item search, so the turns of both are added; the carry is set
// if either found something.
TYPED_TEST(RegionWalkPoints, StructureAndItemSearchTurnUpToWhatItFinds) {
  using L = TypeParam;
  constexpr u32 none = 0xFFFF;
  struct Case {
    u32 structure_at, item_at;  // `none`: nothing of that kind
  };
  for (const Case k : {Case{0, 0}, Case{3, 1}, Case{34, 199}, Case{none, 50}, Case{10, none}, Case{none, none}}) {
    SCOPED_TRACE(::testing::Message() << "structure " << k.structure_at << ", item " << k.item_at);
    RegionWalkServicePoints<L> f;
    f.every_point_in(f.region(3));
    f.free_all_items();
    for (u32 s = 0; s < 35; ++s) f.set_byte(f.structure(s) + 4, 255);
    if (k.structure_at != none) {
      const u32 s = f.structure(k.structure_at);
      f.set_byte(s + 4, 2);
      f.set_word(s + 28, 50);
    }
    if (k.item_at != none) {
      f.set_word(f.item(k.item_at), 40);
      f.set_dword(f.item(k.item_at) + 4, L::map_item_descriptor_table + 625);
    }
    f.t.c.esi = f.region(3);
    // A match at index i costs i + 1 turns, a miss the whole table. Structure 3 with item 1 gives
    // 4 + 2 = 6; no structure with item 50 gives 35 + 51 = 86.
    const std::size_t structures = k.structure_at == none ? 35 : k.structure_at + 1;
    const std::size_t items = k.item_at == none ? 200 : k.item_at + 1;
    EXPECT_TRUE(passes_each_turn(f.count(L::find_structure_or_item_in_region), structures + items, 2));
    EXPECT_EQ(f.t.c.cf, k.structure_at != none || k.item_at != none);
  }
}

// The right and bottom edges are exclusive: left 20 and right 20 + columns give exactly `columns`
// tiles in a row. For 3 x 2 with `found_at` 4, five tiles are examined and four points passed; a
// single tile passes none. The carry is set on failure here, the reverse of the structure and item
// search.
TYPED_TEST(RegionWalkPoints, TerrainSearchPassesOneAtEveryFurtherTile) {
  using L = TypeParam;
  constexpr u32 cells = 0x00680000;
  constexpr u32 none = 0xFFFFFFFFu;
  struct Case {
    u16 columns, rows;
    u32 found_at;  // tiles examined before the accepted one, row by row
  };
  const Case cases[] = {{1, 1, none}, {1, 1, 0}, {4, 1, none}, {1, 4, none},
                        {3, 2, 4},    {5, 5, none}, {8, 6, 13}, {16, 16, none}};
  for (const Case& k : cases) {
    SCOPED_TRACE(::testing::Message() << k.columns << " x " << k.rows << ", found at " << k.found_at);
    RegionWalkServicePoints<L> f;
    u32 tiles = 0;
    // Each tile gets a cell of its own; only the sought one holds code 5.
    f.stub(L::tile_cell_of_point, {.body =
                                       [&f, &tiles, k](CpuState& c) {
                                         c.esi = cells + tiles;
                                         // The sought tile holds 0x85, not plain 5, so the match
                                         // with ecx = 5 has to ignore the top bit. With `none` the
                                         // tile counter never reaches `found_at`, and every tile
                                         // gets 3.
                                         f.set_byte(c.esi + 0x4000, tiles == k.found_at ? 0x85 : 0x03);
                                         ++tiles;
                                       },
                                   .kept = kept::all & ~(kept::eax | kept::ebx | kept::esi)});
    f.stub(L::check_placement_at_point, {.body = [](CpuState& c) { c.cf = false; }, .kept = kept::none});
    const u32 r = f.region(5);
    f.set_word(r + Region::left, 20);
    f.set_word(r + Region::top, 30);
    f.set_word(r + Region::right, 20 + k.columns);
    f.set_word(r + Region::bottom, 30 + k.rows);
    f.t.c.edi = r;
    f.t.c.ecx = 5;
    const std::size_t examined = k.found_at == none ? u32{k.columns} * k.rows : k.found_at + 1;
    // Every step back to the next tile passes the service point; the first
    // tile is reached without one.
    EXPECT_EQ(f.count(L::find_terrain_tile_in_region), examined - 1);
    // Checks the tile lookups themselves, so a search that went on after the accepted tile would
    // fail here.
    EXPECT_EQ(tiles, examined);
    EXPECT_EQ(f.t.c.cf, k.found_at == none);
  }
}

// Site records are 10 bytes, kind first and enable byte second. Site 5 puts its kind 9 at index 5
// of the list; site 4, not enabled, leaves 255.
TYPED_TEST(RegionWalkPoints, KindTableCopiesEverySite) {
  using L = TypeParam;
  RegionWalkServicePoints<L> f;
  f.set_byte(L::map_site_table + 5 * 10, 9);
  f.set_byte(L::map_site_table + 5 * 10 + 1, 1);
  EXPECT_TRUE(passes_each_turn(f.count(L::reset_kind_table_and_scan), 26));
  const u32 kinds = kind_list<L>();
  EXPECT_EQ(f.byte(kinds + 5), 9);
  EXPECT_EQ(f.byte(kinds + 4), 255);
}

// This entry takes its records from esi and their number from ecx instead of the fixed 26 sites.
// Kind i in record i makes the last copied entry equal n - 1.
TEST(RegionWalkPointsWin, TheKindCopyEntryTurnsOncePerGivenRecord) {
  constexpr u32 sites = 0x00690000;
  for (const u32 n : {1u, 2u, 7u, 26u}) {
    SCOPED_TRACE(::testing::Message() << n << " records");
    RegionWalkServicePoints<Win> f;
    for (u32 i = 0; i < n; ++i) {
      f.set_byte(sites + 10 * i, static_cast<u8>(i));
      f.set_byte(sites + 10 * i + 1, 1);
    }
    f.t.c.esi = sites;
    f.t.c.ecx = n;
    EXPECT_TRUE(passes_each_turn(f.count(Win::reset_kind_table_copy_entry), n));
    EXPECT_EQ(f.byte(kind_list<Win>() + n - 1), n - 1);
  }
}

// The stub for the neighbour search writes the list and its count directly, so the length can be
// chosen freely. It goes up to 63 because territory 0 holds the point itself, leaving 63 of the
// 64. All listed territories get the same 2 that edx passes, and the walk still goes through the
// whole list.
TEST(RegionWalkPointsDos, NearestBorderingTerritoryTurnsOncePerListedTerritory) {
  for (const u32 listed : {0u, 1u, 3u, 20u, 63u}) {
    SCOPED_TRACE(::testing::Message() << listed << " bordering territories");
    RegionWalkServicePoints<Dos> f;
    f.every_point_in(f.region(0));
    f.stub(Dos::match_unit_regions, keeping(kept::all, [&f, listed](CpuState&) {
             for (u32 i = 0; i < listed; ++i) f.set_dword(Dos::neighbour_region_list + 4 * i, f.region(1 + i));
             f.put(Dos::neighbour_region_count, listed);
           }));
    f.no_territories();
    for (u32 i = 0; i < listed; ++i) f.territory(1 + i, 2, 0, static_cast<u8>(i), 3);
    f.t.c.eax = 100;
    f.t.c.ebx = 100;
    f.t.c.edx = 2;
    const std::size_t counted = f.count(Dos::find_nearest_neighbour_region);
    if (listed == 0) {
      EXPECT_EQ(counted, 0u);
      EXPECT_TRUE(f.t.c.cf);
    } else {
      EXPECT_TRUE(passes_each_turn(counted, listed));
      EXPECT_FALSE(f.t.c.cf);
    }
  }
}

}  // namespace
}  // namespace kolv
