#include "object_geometry/route_zone_builder.h"

#include <string>
#include <tuple>
#include <vector>

#include "geometry_fixture.h"
#include "map/map_area.h"

namespace kolv::testing {
namespace {

using D = Dos;

constexpr u32 zones = 0x38000000;
constexpr u32 patterns = 0x38100000;
constexpr u32 ZONE_SIZE = 136;

class ZoneBuilder : public GeometryHarness<Dos> {
 public:
  ZoneBuilder() {
    put(D::route_zone_table, zones);
    for (u32 i = 0; i < 9; ++i) {
      set_dword(D::zone_pattern_pointers + 4 * i, patterns + 64 * i);
      for (u32 k = 0; k < 64; ++k) set_byte(patterns + 64 * i + k, 3);  // matches nothing
    }
  }
  static constexpr u32 zone(u32 k) { return zones + k * ZONE_SIZE; }
  static constexpr u32 cell(i32 column, i32 row) { return terrain_layer<D>() + row * 128 + column; }
  void set_code(i32 column, i32 row, u8 code) { set_byte(cell(column, row), code); }
  void set_zone(u32 k, i32 c0, i32 r0, i32 c1, i32 r1) {
    set_word(zone(k), c0 * 16);
    set_word(zone(k) + 2, r0 * 16);
    set_word(zone(k) + 4, c1 * 16);
    set_word(zone(k) + 6, r1 * 16);
  }
  // The zones stored, as tile rectangles with their centre tiles.
  std::vector<std::tuple<i32, i32, i32, i32, u16>> stored() {
    std::vector<std::tuple<i32, i32, i32, i32, u16>> out;
    for (u32 k = 0; k < 96; ++k) {
      if (word(zone(k)) == 0) continue;
      const auto tile = [this, k](u32 f) { return static_cast<i32>(static_cast<i16>(word(zone(k) + f))) / 16; };
      out.emplace_back(tile(0), tile(2), tile(4), tile(6), word(zone(k) + 8));
    }
    return out;
  }
  // The builder in the frame it expects, from its first seed scan.
  void build() {
    auto& c = t.c;
    recomp::push32(c, recomp::testing::sentinel_return_address);
    for (const u32 v : {0xB0u, 0xC0u, 0xD0u, 0x51u, 0xD1u, 0xBBu}) recomp::push32(c, v);
    c.ebp = c.esp;
    c.esp -= 4;
    put(D::route_zone_scan_column, 0);
    put(D::route_zone_scan_row, 0);
    recomp::enter_guest_function(c, D::build_route_zones_loop_head.address);
    EXPECT_EQ(c.return_check, recomp::testing::sentinel_return_address);
    EXPECT_EQ(c.esp, recomp::testing::initial_stack_pointer);
    EXPECT_EQ(c.ebx, 0xB0u);
    EXPECT_EQ(c.esi, 0x51u);
    EXPECT_EQ(c.ebp, 0xBBu);
  }
  static u16 centre(i32 column, i32 row) { return static_cast<u16>(row * 128 + column); }
};

using Zones = std::vector<std::tuple<i32, i32, i32, i32, u16>>;

TEST_F(ZoneBuilder, NoSeedNoZoneAndTheScanEndsPastTheMap) {
  set_code(5, 5, 43);
  build();
  EXPECT_TRUE(stored().empty());
  EXPECT_EQ(get(D::route_zone_scan_column), 0u);
  EXPECT_EQ(get(D::route_zone_scan_row), 128u);
}

TEST_F(ZoneBuilder, RunZonesAroundSeeds) {
  // A lone 23 at (20, 30); a row of five 23s from (40, 10); a 7 at (60, 50)
  // with a 51 right of it and a 7 below it.
  set_code(20, 30, 23);
  for (i32 k = 0; k < 5; ++k) set_code(40 + k, 10, 23);
  set_code(60, 50, 7);
  set_code(61, 50, 51);
  set_code(60, 51, 7 | 0x80);
  build();
  const Zones expected = {
      {39, 9, 45, 11, centre(42, 10)},
      {19, 29, 21, 31, centre(20, 30)},
      {59, 49, 62, 52, centre(60, 50)},
  };
  EXPECT_EQ(stored(), expected);
}

TEST_F(ZoneBuilder, TheScanWrapsFromColumn127ToTheNextRow) {
  // The right run of (127, 5) goes on at (0, 6), the next cell, as column
  // 128: its zone reaches column 129, and a scan that went on in column 128
  // would read (0, 6) as a tile inside it. The left run of (0, 6) likewise
  // takes (127, 5) as column -1.
  set_code(127, 5, 23);
  set_code(0, 6, 23);
  build();
  const Zones expected = {{126, 4, 129, 6, centre(127, 5)}, {-2, 5, 1, 7, centre(0, 6)}};
  EXPECT_EQ(stored(), expected);
}

TEST_F(ZoneBuilder, APatternFitsAroundASeedOf7) {
  // Pattern 4 matches any tile, with the zone's inner corner 3 right of and
  // 1 below its top-left tile; it fits at the first block (column x - 2).
  for (u32 k = 0; k < 64; ++k) set_byte(patterns + 64 * 4 + k, 2);
  set_dword(D::zone_pattern_offsets + 8 * 4, 3);
  set_dword(D::zone_pattern_offsets + 8 * 4 + 4, 1);
  set_code(30, 20, 7);
  build();
  // Tiles 28 + 3 - 1 .. 28 + 3 + 6 and 20 + 1 - 1 .. 20 + 1 + 6.
  const Zones expected = {{30, 20, 37, 27, centre(33, 23)}};
  EXPECT_EQ(stored(), expected);
}

TEST_F(ZoneBuilder, PatternCells) {
  put(D::route_zone_table, zones);
  set_zone(0, 10, 10, 12, 12);
  struct Case {
    std::string name;
    i32 column, row;
    u8 code, wanted;
    bool match;
  };
  const std::vector<Case> cases = {
      {"2 takes any tile", 1, 1, 43, 2, true},      {"1 takes code 7", 1, 1, 7 | 0x80, 1, true},
      {"1 refuses another", 1, 1, 51, 1, false},    {"0 takes another", 1, 1, 51, 0, true},
      {"0 refuses code 7", 1, 1, 7, 0, false},      {"3 takes nothing", 1, 1, 7, 3, false},
      {"no tile inside a zone", 11, 12, 43, 2, false}, {"outside the map", -1, -1, 43, 2, false},
  };
  for (const Case& k : cases) {
    if (k.row >= 0) set_code(k.column, k.row, k.code);
    set_byte(patterns, k.wanted);
    t.c.eax = cell(k.column, k.row);
    t.c.edx = patterns;
    t.c.ebx = 0xB0;
    run(D::match_zone_pattern_cell);
    EXPECT_EQ(t.c.eax, k.match ? 1u : 0u) << k.name;
    EXPECT_EQ(t.c.ebx, 0xB0u) << k.name;
  }
}

TEST_F(ZoneBuilder, AFullTableStoresNothingAndAZoneAtColumn0IsFree) {
  for (u32 k = 0; k < 96; ++k) set_zone(k, 100, 100, 101, 101);
  put(D::route_zone_scan_column, 20);
  put(D::route_zone_scan_row, 30);
  set_code(20, 30, 23);
  t.c.eax = cell(20, 30);
  t.c.edx = 0xD0;
  run(D::add_run_zone_23);
  EXPECT_EQ(t.c.eax & 0xFF, 0u);
  EXPECT_EQ(t.c.edx, 0xD0u);
  // Record 7 holds a zone whose left edge is column 0: it reads as free.
  set_zone(7, 0, 0, 3, 3);
  t.c.eax = cell(20, 30);
  run(D::add_run_zone_23);
  EXPECT_EQ(t.c.eax & 0xFF, 1u);
  EXPECT_EQ(word(zone(7)), 19u * 16);
  EXPECT_EQ(word(zone(7) + 8), centre(20, 30));
}

TEST_F(ZoneBuilder, RunsStopAtZonesAndFollowTheSeedsLines) {
  // Codes 7 and 51 qualify. Left of the seed (50, 50): 7, 7, then a tile
  // inside a zone; above it: 51 up to row 47; right: none; below: 7, 51.
  set_zone(0, 40, 40, 47, 60);
  for (const auto& [col, row, code] : std::vector<std::tuple<i32, i32, u8>>{
           {49, 50, 7}, {48, 50, 7}, {47, 50, 7}, {50, 49, 51}, {50, 48, 51}, {50, 47, 51}, {50, 51, 7}, {50, 52, 51},
           {51, 51, 7}}) {
    set_code(col, row, code);
  }
  t.c.eax = 50, t.c.edx = 50, t.c.ebx = cell(50, 50), t.c.ecx = 7;
  t.c.esi = 0x51;
  recomp::push32(t.c, 51);
  ASSERT_TRUE(t.run(D::measure_tile_runs.address));
  EXPECT_EQ(t.c.esp, recomp::testing::initial_stack_pointer);
  EXPECT_EQ(get(D::run_box_left), 48u);
  EXPECT_EQ(get(D::run_box_top), 47u);
  EXPECT_EQ(get(D::run_box_right), 50u);
  EXPECT_EQ(get(D::run_box_bottom), 52u);
  EXPECT_EQ(t.c.esi, 0x51u);
}

TEST_F(ZoneBuilder, CentresAndZoneTestsTruncateTowardsZero) {
  struct Case {
    i16 x1, y1, x2, y2;
    u16 centre;
  };
  for (const Case& k : std::vector<Case>{{16, 32, 48, 80, centre(2, 3)}, {-40, 16, 8, 16, centre(-1, 1)},
                                         {-8, 0, -8, 0, centre(0, 0)}}) {
    set_word(zone(0), static_cast<u16>(k.x1));
    set_word(zone(0) + 2, static_cast<u16>(k.y1));
    set_word(zone(0) + 4, static_cast<u16>(k.x2));
    set_word(zone(0) + 6, static_cast<u16>(k.y2));
    t.c.eax = zone(0);
    t.c.edx = 0xD0;
    run(D::set_zone_centre_tile_dos);
    EXPECT_EQ(word(zone(0) + 8), k.centre) << k.x1 << " " << k.x2;
    EXPECT_EQ(t.c.edx, 0xD0u);
  }
  // The zone of edges -8 .. -8: tile column 0 by truncation.
  set_word(zone(0), 0xFFF8);
  set_word(zone(0) + 4, 0xFFF8);
  set_word(zone(0) + 2, 0);
  set_word(zone(0) + 6, 0);
  t.c.eax = 0, t.c.edx = 0;
  run(D::is_tile_in_route_zone);
  EXPECT_EQ(t.c.eax, 1u);
  t.c.eax = 0xFFFFFFFF, t.c.edx = 0;
  run(D::is_tile_in_route_zone);
  EXPECT_EQ(t.c.eax, 0u);
}

TEST_F(ZoneBuilder, ClearingFillsEveryRecordWithZeros) {
  stub(D::fill_memory_dos, keeping(kept_registers::none));
  t.c.ebx = 0xB0, t.c.edx = 0xD0;
  run(D::clear_route_zones);
  const auto calls = calls_of(D::fill_memory_dos);
  ASSERT_EQ(calls.size(), 96u);
  for (u32 k = 0; k < 96; ++k) {
    EXPECT_EQ(calls[k].eax, zone(k)) << k;
    EXPECT_EQ(calls[k].edx & 0xFF, 0u) << k;
    EXPECT_EQ(calls[k].ebx, ZONE_SIZE) << k;
  }
  EXPECT_EQ(t.c.ebx, 0xB0u);
  EXPECT_EQ(t.c.edx, 0xD0u);
}

}  // namespace
}  // namespace kolv::testing
