// The path-zone rebuild on synthetic tile maps: the four passes, the full
// table, the free-record rule, the walks at the map's border, the pattern
// matches and the junctions between touching zones.
#include "sound_win/path_zones.h"

#include <gtest/gtest.h>

#include <vector>

#include "function_tables.h"
#include "guest_harness.h"
#include "layout/layout.h"

namespace kolv::testing {
namespace {

using L = Win;
using recomp::rd16;
using recomp::rd8;
using recomp::wr16;
using recomp::wr32;
using recomp::wr8;
using recomp::testing::GuestHarness;
namespace kept = recomp::testing::kept_registers;

// Guest addresses picked for the tests. The patterns start 1 MB above the zone table, so a test
// that fills one block leaves the other alone.
constexpr u32 zone_block = 0x10000000;
constexpr u32 pattern_block = 0x10100000;
// A pattern byte of 3 matches neither code 7 nor code 0, as PatternTileMatches shows, so a pattern
// filled with it places no zone.
constexpr u32 never_matches = 3;

// The right and bottom edges name the last tile's own upper-left pixel, not the pixel after it. A
// zone one tile wide therefore has left equal to right.
struct Zone {
  i32 left, top, right, bottom;  // pixels
  bool operator==(const Zone&) const = default;
};
// Takes the first and last tile, both included. tiles(8, 9, 12, 11) gives {128, 144, 192, 176},
// which is 5 tiles wide and 3 high.
Zone tiles(i32 left, i32 top, i32 right, i32 bottom) { return {left * 16, top * 16, right * 16, bottom * 16}; }

class PathZonesTest : public ::testing::Test {
 protected:
  PathZonesTest() {
    for (const recomp::FunctionEntry& e : windows_function_table()) t.install(static_cast<u32>(e.address), e.function);
    // Stubbed after the loop above, so the stub takes the place of any installed hook. The counts
    // from t.calls() in the tests rest on it.
    t.stub(L::empty_hook.address, {.body = {}, .kept = kept::callee_saved});
    put(t.c, L::path_zone_table, zone_block);
    // All nine patterns start out unable to match. A test that wants a pattern zone has to fill
    // its pattern, and one about another pass needn't care about them.
    for (u32 i = 0; i < 9; ++i) {
      wr32(t.c, L::zone_pattern_table + 4 * i, pattern_block + 64 * i);
      fill_pattern(i, never_matches);
      set_offset(i, 0, 0);
    }
  }

  void fill_pattern(u32 i, u8 byte) {
    for (u32 b = 0; b < 64; ++b) wr8(t.c, pattern_block + 64 * i + b, byte);
  }
  // Each pattern has two signed dwords, x then y, in tiles. They are added to the upper-left tile
  // of the 8 by 8 window to give the zone's first tile.
  void set_offset(u32 i, i32 dx, i32 dy) {
    wr32(t.c, L::zone_pattern_offsets_win + 8 * i, static_cast<u32>(dx));
    wr32(t.c, L::zone_pattern_offsets_win + 8 * i + 4, static_cast<u32>(dy));
  }
  // A map row is 128 bytes, one per tile. Nothing checks the range, so an x of 128 lands on column
  // 0 of the next row.
  u32 cell(i32 x, i32 y) { return L::tile_map_layer_2 + static_cast<u32>(y * 128 + x); }
  void tile(i32 x, i32 y, u8 code) { wr8(t.c, cell(x, y), code); }
  u32 record(u32 i) { return zone_block + i * path_zone_record_size; }
  Zone zone(u32 i) {
    const auto e = [&](u32 field) { return static_cast<i32>(static_cast<i16>(rd16(t.c, record(i) + field))); };
    return {e(path_zone::left), e(path_zone::top), e(path_zone::right), e(path_zone::bottom)};
  }
  void set_zone(u32 i, Zone z) {
    wr16(t.c, record(i) + path_zone::left, static_cast<u16>(z.left));
    wr16(t.c, record(i) + path_zone::top, static_cast<u16>(z.top));
    wr16(t.c, record(i) + path_zone::right, static_cast<u16>(z.right));
    wr16(t.c, record(i) + path_zone::bottom, static_cast<u16>(z.bottom));
  }
  // A record counts as used when its first word isn't 0. The zones come back in table order, with
  // free records left out, so an index here need not be the record's index.
  std::vector<Zone> used_zones() {
    std::vector<Zone> zones;
    for (u32 i = 0; i < path_zone_record_count; ++i)
      if (rd16(t.c, record(i)) != 0) zones.push_back(zone(i));
    return zones;
  }
  // The stored word is a cell index, row * 128 + column, not a guest address.
  u32 centre(u32 i) { return rd16(t.c, record(i) + path_zone::centre_cell); }

  // Pushes the arguments last to first and snapshots the registers after poisoning them, so a
  // routine that changes a callee-saved register without restoring it is caught. The routine must
  // leave the arguments on the stack; they are dropped here after the checks.
  u32 call(recomp::Routine r, std::initializer_list<u32> arguments = {}) {
    for (auto it = std::rbegin(arguments); it != std::rend(arguments); ++it) recomp::push32(t.c, *it);
    t.poison_registers();
    const CpuState before = t.c;
    EXPECT_TRUE(t.run(r.address)) << std::hex << r.address;
    EXPECT_EQ(t.c.esp, before.esp);
    EXPECT_EQ(t.c.ebx, before.ebx);
    EXPECT_EQ(t.c.esi, before.esi);
    EXPECT_EQ(t.c.edi, before.edi);
    EXPECT_EQ(t.c.ebp, before.ebp);
    t.c.esp += 4 * static_cast<u32>(arguments.size());
    return t.c.eax;
  }
  // The tests look at the low byte of the result only: 1 when the rebuild ran to its end, 0 when
  // the table filled up.
  u32 rebuild() { return call(L::rebuild_path_zones, {56433}); }

  GuestHarness t;
};

TEST_F(PathZonesTest, MapWithoutZoneCodesClearsTheTable) {
  // The table starts dirty, so zeros afterwards prove that it was cleared. The 0x5A byte just past
  // the last record shows that the clearing stops there.
  for (u32 b = 0; b < path_zone_record_count * path_zone_record_size; ++b) wr8(t.c, zone_block + b, 0xCC);
  wr8(t.c, zone_block + path_zone_record_count * path_zone_record_size, 0x5A);
  tile(5, 5, 43);
  tile(6, 5, 0x80);  // bit 7 alone: code 0
  EXPECT_EQ(rebuild() & 0xFF, 1u);
  for (u32 b = 0; b < path_zone_record_count * path_zone_record_size; ++b) ASSERT_EQ(rd8(t.c, zone_block + b), 0) << b;
  EXPECT_EQ(rd8(t.c, zone_block + path_zone_record_count * path_zone_record_size), 0x5A);
  EXPECT_TRUE(t.calls().empty());
}

TEST_F(PathZonesTest, LoneCode23TileTakesItsShapeFromTheTileAbove) {
  // A code-7 tile above: 5 wide and 3 high; anything else: 3 wide, 5 high.
  tile(10, 10, 23);
  tile(10, 9, 7);
  EXPECT_EQ(rebuild() & 0xFF, 1u);
  EXPECT_EQ(used_zones(), std::vector<Zone>{tiles(8, 9, 12, 11)});
  EXPECT_EQ(centre(0), 10u * 128 + 10);
  EXPECT_EQ(t.calls().size(), 1u);  // the hook after the stored zone

  // Bit 7 is dropped before the compare, so this tile reads as code 43 and the tall shape is
  // chosen: columns 9 to 11, rows 8 to 12. The zone of the first rebuild must be gone too.
  tile(10, 9, 43 | 0x80);
  EXPECT_EQ(rebuild() & 0xFF, 1u);
  EXPECT_EQ(used_zones(), std::vector<Zone>{tiles(9, 8, 11, 12)});
}

TEST_F(PathZonesTest, StripTwoTilesWideIsWidenedToSix) {
  // The strip covers columns 20 to 21 and rows 30 to 33. Two columns on either side and one row
  // above and below give columns 18 to 23 and rows 29 to 34.
  for (i32 y = 30; y < 34; ++y) tile(20, y, 23), tile(21, y, 23);
  EXPECT_EQ(rebuild() & 0xFF, 1u);
  EXPECT_EQ(used_zones(), std::vector<Zone>{tiles(18, 29, 23, 34)});
  // A zone six tiles wide from column 18 has its centre in column 20.
  EXPECT_EQ(centre(0), 31u * 128 + 20);
}

TEST_F(PathZonesTest, FullTableEndsTheRebuildWithTheStoredZonesKept) {
  u32 seeds = 0;
  // Seeds four columns and six rows apart leave a free tile between the 3 by 5 zones. The limit is
  // tested once per row, so ten rows of 32 make 320 seeds, more than the table has records.
  for (i32 y = 3; y < 126 && seeds < 300; y += 6)
    for (i32 x = 2; x < 127; x += 4) tile(x, y, 23), ++seeds;
  tile(100, 127, 51);  // pass 3 never gets to it
  EXPECT_EQ(rebuild() & 0xFF, 0u);
  const std::vector<Zone> zones = used_zones();
  ASSERT_EQ(zones.size(), path_zone_record_count);
  EXPECT_EQ(zones.front(), tiles(1, 1, 3, 5));
  for (const Zone& z : zones) EXPECT_NE(z, tiles(99, 126, 101, 128));
  EXPECT_EQ(t.calls().size(), path_zone_record_count);
}

TEST_F(PathZonesTest, ZoneAtColumnZeroLeavesItsRecordFree) {
  tile(1, 20, 23);   // its zone starts at column 0: left word 0
  tile(10, 20, 23);
  EXPECT_EQ(rebuild() & 0xFF, 1u);
  // Record 0 still looked free when the tile at column 10 needed a place, so the second zone is
  // the one found there.
  EXPECT_EQ(zone(0), tiles(9, 18, 11, 22));
  EXPECT_TRUE(used_zones().size() == 1);
}

TEST_F(PathZonesTest, CrossWalksFollowTheirCodes) {
  // Started on code 51 with code 7 on both sides: the left walk follows
  // code 51 only, the right walk takes the code-7 tile in.
  tile(40, 40, 51);
  tile(39, 40, 7);
  tile(41, 40, 7);
  tile(40, 41, 51);
  tile(40, 39, 43);
  // The results are tile coordinates in four globals, not pixels. Upward the walk stops at once on
  // code 43, downward it takes one more code-51 tile.
  call(L::measure_terrain_cross, {40, 40, cell(40, 40), 7, 51});
  EXPECT_EQ(get(t.c, L::zone_rect_left), 40);
  EXPECT_EQ(get(t.c, L::zone_rect_right), 41);
  EXPECT_EQ(get(t.c, L::zone_rect_top), 40);
  EXPECT_EQ(get(t.c, L::zone_rect_bottom), 41);

  // A walk stops before a position that a zone holds.
  set_zone(0, tiles(41, 40, 41, 40));
  call(L::measure_terrain_cross, {40, 40, cell(40, 40), 7, 51});
  EXPECT_EQ(get(t.c, L::zone_rect_right), 40);
}

TEST_F(PathZonesTest, WalksAtTheBorderGoOnAsComputedForAtMost128Steps) {
  for (u32 b = 0; b < 128 * 128; ++b) wr8(t.c, L::tile_map_layer_2 + b, 23);
  call(L::measure_terrain_cross, {0, 0, cell(0, 0), 23, 23});
  EXPECT_EQ(get(t.c, L::zone_rect_left), 0);    // the byte before the layer is no code 23
  EXPECT_EQ(get(t.c, L::zone_rect_top), 0);
  // The steps run along memory, not along the row: step 128 from column 0 reads column 0 of row 1,
  // and the result is still counted as column 128.
  EXPECT_EQ(get(t.c, L::zone_rect_right), 128);  // into the next row, then the cap
  EXPECT_EQ(get(t.c, L::zone_rect_bottom), 127);  // the row below the layer is no code 23
  call(L::measure_terrain_cross, {127, 127, cell(127, 127), 23, 23});
  // 128 steps left of column 127 end at -1, by way of the end of row 126. Upward 127 steps reach
  // row 0, and the byte before the layer ends the walk.
  EXPECT_EQ(get(t.c, L::zone_rect_left), 127 - 128);
  EXPECT_EQ(get(t.c, L::zone_rect_top), 127 - 127);
  EXPECT_EQ(get(t.c, L::zone_rect_right), 127);
  EXPECT_EQ(get(t.c, L::zone_rect_bottom), 127);
}

TEST_F(PathZonesTest, ScanFindsTheNextUnzonedTileInRowOrder) {
  tile(0, 6, 23);
  tile(127, 5, 23);
  set_zone(0, tiles(127, 5, 127, 5));
  put(t.c, L::zone_scan_x, 126);
  put(t.c, L::zone_scan_y, 5);
  EXPECT_EQ(call(L::find_next_unzoned_cell, {23, 23}), cell(0, 6));
  EXPECT_EQ(get(t.c, L::zone_scan_x), 0);
  EXPECT_EQ(get(t.c, L::zone_scan_y), 6);
  // Starting one column past the tile at (0, 6), the scan runs off the map. It then answers 0 and
  // leaves its position at column 0, row 128.
  put(t.c, L::zone_scan_x, 1);
  EXPECT_EQ(call(L::find_next_unzoned_cell, {23, 23}), 0u);
  EXPECT_EQ(get(t.c, L::zone_scan_x), 0);
  EXPECT_EQ(get(t.c, L::zone_scan_y), 128);

}

TEST_F(PathZonesTest, PatternTileMatches) {
  struct Case {
    u8 pattern, code;
    u32 match;
  };
  // Pattern byte 2 takes any code, 1 takes code 7 alone, 0 takes anything but code 7, and 3 and
  // 0xFF take nothing. Bit 7 of the map byte is ignored, so 0x87 counts as 7.
  const Case cases[] = {{2, 7, 1}, {2, 0, 1}, {2, 23, 1}, {1, 7, 1}, {1, 0x87, 1}, {1, 0, 0}, {0, 7, 0},
                        {0, 5, 1}, {0, 0x80, 1}, {3, 7, 0}, {3, 0, 0}, {0xFF, 7, 0}};
  for (const Case& k : cases) {
    tile(3, 3, k.code);
    wr8(t.c, pattern_block, k.pattern);
    EXPECT_EQ(call(L::match_pattern_tile, {cell(3, 3), pattern_block}) & 0xFF, k.match)
        << int{k.pattern} << " " << int{k.code};
  }
}

TEST_F(PathZonesTest, FirstMatchingPatternPlacesASixBySixZone) {
  tile(20, 20, 7);
  // Patterns 2 and 4 match any window, so the offsets alone tell from the result which pattern was
  // used.
  fill_pattern(2, 2);
  fill_pattern(4, 2);
  set_offset(2, 1, 2);
  set_offset(4, 3, 3);
  // A pattern that wants code 7 at one window tile and any other code
  // elsewhere: window (17, 18), the tile itself at column 3, row 2.
  fill_pattern(0, 0);
  wr8(t.c, pattern_block + 2 * 8 + 3, 1);
  wr8(t.c, pattern_block + 7 * 8 + 7, 2);
  set_offset(0, 2, 0);
  EXPECT_EQ(rebuild() & 0xFF, 1u);
  // Window (17, 18) plus offset (2, 0) gives first tile (19, 18), and six tiles each way end at
  // (24, 23).
  EXPECT_EQ(used_zones(), std::vector<Zone>{tiles(19, 18, 24, 23)});
  EXPECT_EQ(centre(0), 20u * 128 + 21);

  // With pattern 0 failing, pattern 2 wins over pattern 4.
  tile(21, 20, 7);
  EXPECT_EQ(rebuild() & 0xFF, 1u);
  const std::vector<Zone> zones = used_zones();
  ASSERT_FALSE(zones.empty());
  EXPECT_EQ(zones[0], tiles(18, 20, 23, 25));
}

TEST_F(PathZonesTest, NoPatternZoneWhereAZoneStartsUpAndLeft) {
  fill_pattern(0, 2);
  tile(20, 20, 7);
  set_zone(0, tiles(18, 19, 19, 19));
  put(t.c, L::zone_scan_x, 20);
  put(t.c, L::zone_scan_y, 20);
  // The answer is 1 whether or not a zone was placed, so only the number of used records tells the
  // two cases apart.
  EXPECT_EQ(call(L::try_zone_patterns, {cell(20, 20)}) & 0xFF, 1u);
  EXPECT_EQ(used_zones().size(), 1u);
  // Moving the zone's first row from 19 to 18 lifts the block. The new zone overlaps this one, so
  // an overlap by itself doesn't prevent placing.
  set_zone(0, tiles(18, 18, 19, 19));
  EXPECT_EQ(call(L::try_zone_patterns, {cell(20, 20)}) & 0xFF, 1u);
  EXPECT_EQ(used_zones().size(), 2u);
  EXPECT_EQ(zone(1), tiles(17, 18, 22, 23));
}

TEST_F(PathZonesTest, JunctionsJoinZonesThatShareAWholeEdge) {
  struct Case {
    Zone first, second;
    u8 code_a, code_b;
    std::vector<Zone> junctions;
  };
  const Zone left_zone = tiles(10, 10, 15, 15);
  const Zone right_zone = tiles(16, 10, 21, 15);
  // Covers columns 15 to 16 and rows 10 to 15: the last column of the left zone and the first of
  // the right one, over their whole height.
  const Zone side_junction{240, 160, 256, 240};
  const Zone lower_zone = tiles(10, 16, 15, 20);
  // The sampled codes must go together: 7 pairs with 43 in either order and 23 with 23, but 7 with
  // 23 gives no junction. The order of the two zones in the table doesn't matter.
  const Case cases[] = {
      {left_zone, right_zone, 7, 43, {side_junction}},
      {right_zone, left_zone, 43, 7, {side_junction}},
      {left_zone, right_zone, 23, 23, {side_junction}},
      {left_zone, right_zone, 7, 23, {}},
      {left_zone, tiles(16, 11, 21, 15), 7, 7, {}},   // tops differ
      {left_zone, lower_zone, 7, 7, {Zone{160, 240, 240, 256}}},
      {tiles(10, 0, 15, 0), tiles(10, 1, 15, 4), 7, 7, {}},  // the upper zone ends in row 0
  };
  for (const Case& k : cases) {
    for (u32 b = 0; b < path_zone_record_count * path_zone_record_size; ++b) wr8(t.c, zone_block + b, 0);
    for (u32 b = 0; b < 128 * 128; ++b) wr8(t.c, L::tile_map_layer_2 + b, 0);
    set_zone(0, k.first);
    set_zone(1, k.second);
    // The junction's sample tiles: one in from its top-left and bottom-right.
    const Zone j = k.junctions.empty() ? Zone{240, 160, 256, 240} : k.junctions[0];
    tile(j.left / 16 + 1, j.top / 16 + 1, k.code_a);
    tile(j.right / 16 - 1, j.bottom / 16 - 1, k.code_b);
    EXPECT_EQ(call(L::add_zone_junctions) & 0xFF, 1u);
    std::vector<Zone> expected = {k.first, k.second};
    expected.insert(expected.end(), k.junctions.begin(), k.junctions.end());
    EXPECT_EQ(used_zones(), expected) << int{k.code_a} << " " << int{k.code_b} << " " << k.second.left;
  }
  EXPECT_TRUE(t.calls().empty());  // no hook after a junction
}

TEST_F(PathZonesTest, JunctionsStopWhenTheTableIsFull) {
  // One-tile fillers with a free tile between them, none at column 0, so every record counts as
  // used and no two fillers touch. Records 0 and 1 then become a pair that needs a junction, with
  // no record left for it.
  for (u32 i = 0; i < path_zone_record_count; ++i) set_zone(i, tiles(2 + 2 * (i % 60), 2 + 2 * (i / 60), 2 + 2 * (i % 60), 2 + 2 * (i / 60)));
  set_zone(0, tiles(10, 100, 15, 105));
  set_zone(1, tiles(16, 100, 21, 105));
  EXPECT_EQ(call(L::add_zone_junctions) & 0xFF, 0u);
}

TEST_F(PathZonesTest, CentreTileRoundsTowardTheUpperLeft) {
  // Columns 10 and 15 average 12.5, which is rounded down to 12.
  set_zone(0, tiles(10, 2, 15, 2));
  call(L::set_zone_centre_tile, {record(0)});
  EXPECT_EQ(centre(0), 2u * 128 + 12);
  set_zone(0, tiles(3, 7, 3, 9));
  call(L::set_zone_centre_tile, {record(0)});
  EXPECT_EQ(centre(0), 8u * 128 + 3);
  // A row of -1 isn't refused: the address is computed as is and lies one row before the layer.
  call(L::terrain_cell_address, {5, 0xFFFFFFFF});
  EXPECT_EQ(t.c.eax, L::tile_map_layer_2 - 128 + 5);
}

}  // namespace
}  // namespace kolv::testing
