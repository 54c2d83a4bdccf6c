/*
 * Checks the routines that write terrain codes for areas and keep the route zones in step with
 * them. Destroying an area lays a narrow band, and the cut clears the ground under the zone
 * holding the point, saves the zone's rectangle beside the area and zeroes the zone. Laying a
 * standing area writes a wider band and copies the saved rectangle back through the area's link,
 * so a cut has to come first for the link and rectangle to be valid. The setup at the start of
 * play runs the destroying steps for areas without full strength.
 */
#include "map/area_terrain.h"

#include <string>
#include <utility>
#include <vector>

#include "map_fixture.h"
#include "panic_message.h"

namespace kolv::testing {
namespace {

template <class L>
class AreaTerrain : public MapHarness<L> {
 public:
  static constexpr u32 zones = 0x00E00000;
  static constexpr u32 zone(u32 i) { return zones + i * L::route_zone_size; }

  AreaTerrain() {
    // Turns a point into a cell address at 128 one-byte cells a row. For (48, 64), 64 * 8 = 512 is
    // the start of row 4, and 48 >> 4 adds column 3.
    this->stub(L::map_cell_at_point, {.body = [this](CpuState& c) {
                                        const StubCall& in = this->t.calls().back();
                                        c.esi = L::tile_map + (in.ebx & 0xFFF0) * 8 + ((in.eax >> 4) & 0xFFF);
                                      }});
    this->put(L::route_zone_table, zones);
  }
  void set_zone(u32 i, u16 x0, u16 y0, u16 x1, u16 y1) {
    const u16 words[4] = {x0, y0, x1, y1};
    for (u32 w = 0; w < 4; ++w) this->set_word(zone(i) + 2 * w, words[w]);
  }
  std::vector<u16> zone_words(u32 i) {
    std::vector<u16> out;
    for (u32 w = 0; w < 4; ++w) out.push_back(this->word(zone(i) + 2 * w));
    return out;
  }
  // The zone rectangle saved by a cut is the first four words of the area's companion record.
  std::vector<u16> saved_rect(u32 area) {
    std::vector<u16> out;
    for (u32 w = 0; w < 4; ++w) out.push_back(this->word(area_companion<L>(area_record<L>(area)) + 2 * w));
    return out;
  }
  // The codes of `count` cells from (column, row) in steps of (dc, dr).
  std::vector<u8> codes(u32 column, u32 row, u32 count, u32 dc, u32 dr) {
    std::vector<u8> out;
    for (u32 k = 0; k < count; ++k) out.push_back(this->code(column + k * dc, row + k * dr));
    return out;
  }
  // Runs `r` on area `index` with (x, y) and checks the registers it keeps.
  void run_on_area(recomp::Routine r, u32 index, u16 x, u16 y) {
    // Poisoning comes first, since the two setters below replace just the low halves of EAX and
    // EBX. The copy in before is taken last so that it includes the arguments.
    this->t.poison_registers();
    this->t.c.esi = area_record<L>(index);
    recomp::set_ax(this->t.c, x);
    recomp::set_bx(this->t.c, y);
    before = this->t.c;
    this->run(r);
  }
  CpuState before;
};
TYPED_TEST_SUITE(AreaTerrain, Releases);

using Codes = std::vector<u8>;

// Bit 7 of a cell is separate from its code and must survive a change of code. With code 43, 0x97
// becomes 0xAB and 0x17 becomes 0x2B. The new byte is also left in AL, and carry starts at 1 so
// that clearing it can be seen.
TYPED_TEST(AreaTerrain, TheSettersKeepBitSevenAndSetTheSignFromIt) {
  using L = TypeParam;
  struct Case {
    recomp::Routine setter;
    u8 code;
  };
  std::vector<Case> cases = {{L::set_cell_terrain_50, 50}, {L::set_cell_terrain_47, 47}, {L::set_cell_terrain_43, 43},
                             {L::set_cell_terrain_23, 23}, {L::set_cell_terrain_7, 7}};
  // The branch is dropped at compile time for other releases, so they need not have this setter.
  if constexpr (L::is_dos) cases.push_back({L::set_cell_terrain_49, 49});
  for (const Case& k : cases)
    for (const u8 old : {u8{0x97}, u8{0x17}}) {
      this->set_byte(this->cell(3, 3), old);
      this->t.c.ebx = this->cell(3, 3);
      this->t.c.eax = 0x12345678;
      this->t.c.cf = 1;
      this->run(k.setter);
      EXPECT_EQ(this->byte(this->cell(3, 3)), (old & 0x80) | k.code);
      EXPECT_EQ(this->t.c.eax, 0x12345600u | ((old & 0x80) | k.code));
      EXPECT_EQ(this->t.c.sf, old >> 7);
      EXPECT_EQ(this->t.c.cf, 0);
      EXPECT_EQ(this->t.c.zf, 0);
    }
}

TYPED_TEST(AreaTerrain, ADestroyedAreaGetsATwoCellBandAlongItsAxis) {
  using L = TypeParam;
  struct Case {
    u16 width, height, axis;
    u32 column, row, dc, dr, count;  // the band's first line
    u32 other_dc, other_dr;          // the second line's offset
    Codes band;
    u32 ecx;
  };
  // The band starts one cell in across the axis: the area's corner is cell (2, 3), so along x the
  // first line is row 4. ECX ends as length / 16 - 1: 64 gives 3, 16 gives 0, and 8 gives 0xFF, a
  // byte gone below zero. Even that shortest span gets one pair of end cells.
  for (const Case& k : {Case{64, 64, 0, 2, 4, 1, 0, 4, 0, 1, {50, 47, 47, 50}, 3},
                        Case{64, 48, 16, 3, 3, 0, 1, 3, 1, 0, {50, 47, 50}, 2},
                        Case{32, 64, 0, 2, 4, 1, 0, 2, 0, 1, {50, 50}, 1},
                        Case{16, 64, 0, 2, 4, 1, 0, 2, 0, 1, {50, 0}, 0},
                        Case{64, 8, 1, 3, 3, 0, 1, 2, 1, 0, {50, 0}, 0xFF}}) {
    FreshMachine<AreaTerrain<L>> f;
    f.set_area(0, 32, 48, k.width, k.height, k.axis);
    // Both bytes hold code 23 and differ in bit 7, so one background shows changed codes and lost
    // bits alike.
    for (u32 row = 0; row < 12; ++row)
      for (u32 column = 0; column < 12; ++column) f.set_byte(f.cell(column, row), (column + row) % 2 ? 0x97 : 0x17);
    f.run_on_area(L::lay_destroyed_area_terrain, 0, 32, 48);
    Codes expected = k.band;
    // A 0 in the table stands for a cell the band must not reach, which still has the background
    // code 23.
    for (u8& e : expected)
      if (e == 0) e = 23;
    EXPECT_EQ(f.codes(k.column, k.row, k.count, k.dc, k.dr), expected) << k.width << "x" << k.height;
    EXPECT_EQ(f.codes(k.column + k.other_dc, k.row + k.other_dr, k.count, k.dc, k.dr), expected);
    // Bit 7 stays as it was; nothing outside the band changes.
    for (u32 row = 0; row < 12; ++row)
      for (u32 column = 0; column < 12; ++column) EXPECT_EQ(f.byte(f.cell(column, row)) & 0x80, (column + row) % 2 ? 0x80 : 0);
    u32 changed = 0;
    for (u32 row = 0; row < 12; ++row)
      for (u32 column = 0; column < 12; ++column) changed += f.code(column, row) != 23;
    // Each code in the table is written on two lines, so {50, 47, 47, 50} accounts for 8 changed
    // cells and anything beyond that is a stray write.
    u32 written = 0;
    for (u8 e : k.band) written += e != 0 ? 2 : 0;
    EXPECT_EQ(changed, written);
    EXPECT_EQ(f.t.c.ecx, k.ecx);
    for (auto r : {&CpuState::eax, &CpuState::ebx, &CpuState::edx, &CpuState::esi, &CpuState::ebp, &CpuState::edi})
      EXPECT_EQ(f.t.c.*r, f.before.*r);
  }
}

TYPED_TEST(AreaTerrain, AStandingAreaGetsItsFourLineBandAndItsZoneBack) {
  using L = TypeParam;
  struct Case {
    u16 width, height, axis, anchor_x;
    u32 positions;
    u32 column, row, dc, dr;  // the first position's top or left cell and the step along
    u32 ac, ar;               // the step across
  };
  // Along x the anchor is one cell right of the area's corner, and the band starts one cell left
  // of the anchor: 48 / 16 - 1 = 2. Along y the anchor is the corner itself. A length of 64 gives
  // four positions, 16 gives one, and 8 gives none, though the zone is still restored.
  for (const Case& k : {Case{64, 64, 0, 32 + 16, 4, 2, 3, 1, 0, 0, 1}, Case{64, 48, 16, 32, 3, 2, 3, 0, 1, 1, 0},
                        Case{16, 64, 0, 48, 1, 2, 3, 1, 0, 0, 1}, Case{8, 64, 0, 48, 0, 2, 3, 1, 0, 0, 1}}) {
    FreshMachine<AreaTerrain<L>> f;
    f.set_area(1, 32, 48, k.width, k.height, k.axis);
    // The zone starts out empty and the companion holds 100 to 103, so those words can reach the
    // zone only by being copied back.
    f.set_zone(5, 0, 0, 0, 0);
    f.set_dword(area_record<L>(1) + MapArea::route_rect, f.zone(5));
    const u32 rect = area_companion<L>(area_record<L>(1));
    for (u32 w = 0; w < 4; ++w) f.set_word(rect + 2 * w, 100 + w);
    f.set_byte(f.cell(k.column, k.row), 0x80);
    f.run_on_area(L::lay_area_terrain, 1, k.anchor_x, 48);
    for (u32 p = 0; p < k.positions; ++p) {
      const bool end = p == 0 || p + 1 == k.positions;
      const Codes expected = end ? Codes{43, 7, 7, 43} : Codes{43, 23, 23, 43};
      EXPECT_EQ(f.codes(k.column + p * k.dc, k.row + p * k.dr, 4, k.ac, k.ar), expected) << p;
    }
    // The position after the last must be untouched. With no positions this is the first one,
    // where the planted bit 7 is not part of the code.
    EXPECT_EQ(f.codes(k.column + k.positions * k.dc, k.row + k.positions * k.dr, 4, k.ac, k.ar), (Codes{0, 0, 0, 0}));
    if (k.positions) {
      EXPECT_EQ(f.byte(f.cell(k.column, k.row)), 0x80 | 43);
    }
    EXPECT_EQ(f.zone_words(5), (std::vector<u16>{100, 101, 102, 103}));
    EXPECT_EQ(f.dword(area_record<L>(1) + MapArea::route_rect), f.zone(5));
    EXPECT_EQ(f.get(L::route_zone_update_state), 1);
    // The label moves on by 0x11d when a zone is written back; without a linked zone it stays at
    // the first label.
    EXPECT_EQ(f.get(L::step_label_pointer), L::area_terrain_first_label + 0x11d);
    EXPECT_EQ(f.t.c.ebx, area_record<L>(1));
    EXPECT_EQ(f.t.c.ecx, MAP_AREA_RECORD_SIZE);
    for (auto r : {&CpuState::eax, &CpuState::edx, &CpuState::esi, &CpuState::ebp, &CpuState::edi})
      EXPECT_EQ(f.t.c.*r, f.before.*r);
  }
}

TYPED_TEST(AreaTerrain, AStandingBandIsClippedToTheMap) {
  using L = TypeParam;
  struct Case {
    const char* what;
    u16 axis, anchor_x, anchor_y;
    u32 tiles;
    i32 column, row;  // the band's first cell, on the map or not
  };
  // Cells are stored row after row, so column 128 of one row is column 0 of the next, and a write
  // past the right edge would land on the map again. In the third case columns 116 to 139 are
  // asked for and 128 to 139 must be dropped, not wrapped.
  const Case cases[] = {
      {"along x, ending in the last column and row", 0, 125 * 16, 124 * 16, 4, 124, 124},
      {"along y, ending in the last column and row", 16, 124 * 16, 124 * 16, 4, 124, 124},
      {"along x, 12 columns past the last in the last rows", 0, 117 * 16, 124 * 16, 24, 116, 124},
      {"along x, past the last column above other rows", 0, 126 * 16, 10 * 16, 6, 125, 10},
      {"along x, from the column left of the first", 0, 0, 0, 3, -1, 0},
      {"along y, past the last row", 16, 0, 126 * 16, 4, 0, 126},
      {"along y, past the last column", 16, 126 * 16, 50 * 16, 3, 126, 50},
      {"an anchor far below the map", 0, 32, 0xFFF0, 4, 1, 4095},
  };
  constexpr u32 guard = 64;
  constexpr i32 side = MAP_COLUMNS;
  for (const Case& k : cases) {
    FreshMachine<AreaTerrain<L>> f;
    const u16 length = static_cast<u16>(16 * k.tiles);
    f.set_area(0, 0, 0, length, length, k.axis);
    // No zone is linked, so the band is the one thing that may change the layer.
    f.set_dword(area_record<L>(0) + MapArea::route_rect, 0xFFFFFFFF);
    std::vector<u8> layer(MAP_LAYER_SIZE);
    // Code 17 is none of the codes the band writes, so a stray write shows up, and bit 7 on every
    // third cell shows whether it is kept.
    for (u32 i = 0; i < MAP_LAYER_SIZE; ++i) f.set_byte(terrain_layer<L>() + i, layer[i] = (i % 3 ? 0 : 0x80) | 17);
    for (u32 i = 0; i < guard; ++i) {
      f.set_byte(terrain_layer<L>() - guard + i, 0x5A);
      f.set_byte(terrain_layer<L>() + MAP_LAYER_SIZE + i, 0x5A);
    }
    // The band's cells that lie on the map.
    for (u32 p = 0; p < k.tiles; ++p) {
      const bool end = p == 0 || p + 1 == k.tiles;
      const u8 codes[4] = {43, end ? u8{7} : u8{23}, end ? u8{7} : u8{23}, 43};
      for (u32 q = 0; q < 4; ++q) {
        const i32 column = k.column + static_cast<i32>(k.axis == 0 ? p : q);
        const i32 row = k.row + static_cast<i32>(k.axis == 0 ? q : p);
        // The expected layer is clipped by column and row, not by address, because a wrapped cell
        // would still have a valid address inside the layer.
        if (column >= 0 && column < side && row < side) {
          u8& cell = layer[static_cast<u32>(row * side + column)];
          cell = (cell & 0x80) | codes[q];
        }
      }
    }
    f.run_on_area(L::lay_area_terrain, 0, k.anchor_x, k.anchor_y);
    for (u32 i = 0; i < MAP_LAYER_SIZE; ++i)
      ASSERT_EQ(f.byte(terrain_layer<L>() + i), layer[i]) << k.what << ": column " << i % side << ", row " << i / side;
    for (u32 i = 0; i < guard; ++i) {
      ASSERT_EQ(f.byte(terrain_layer<L>() - guard + i), 0x5A) << k.what << ": " << guard - i << " before the layer";
      ASSERT_EQ(f.byte(terrain_layer<L>() + MAP_LAYER_SIZE + i), 0x5A) << k.what << ": " << i << " after the layer";
    }
    EXPECT_EQ(f.get(L::route_zone_update_state), 1) << k.what;
  }
}

TYPED_TEST(AreaTerrain, ARebuildWithoutALinkedZoneWritesNoZone) {
  using L = TypeParam;
  for (const u32 link : {0xFFFFFFFFu, 0u}) {
    FreshMachine<AreaTerrain<L>> f;
    f.set_area(0, 32, 48, 64, 64, 0);
    f.set_dword(area_record<L>(0) + MapArea::route_rect, link);
    // A link of 0 used as an address would write the zone's four words here, so these eight bytes
    // must keep their pattern.
    f.set_dword(0, 0x5A5A5A5A);
    f.set_dword(4, 0x5A5A5A5A);
    f.run_on_area(L::lay_area_terrain, 0, 48, 48);
    EXPECT_EQ(f.dword(0), 0x5A5A5A5Au);
    EXPECT_EQ(f.dword(4), 0x5A5A5A5Au);
    EXPECT_EQ(f.get(L::route_zone_update_state), 1);
    EXPECT_EQ(f.get(L::step_label_pointer), L::area_terrain_first_label);
    EXPECT_EQ(f.code(2, 3), 43);
  }
}

TYPED_TEST(AreaTerrain, TheCutWipesRouteGroundUnderTheGrownZoneAndTakesTheZoneOut) {
  using L = TypeParam;
  // Zones 2 and 3 both hold the point; the lower index is cut.
  this->set_zone(1, 1000, 1000, 1100, 1100);
  // The point (50, 70) is inside this zone. Its top left corner grows by 16 before the division,
  // so rows run from (64 - 16) / 16 = 3 to 95 / 16 = 5.
  this->set_zone(2, 48, 64, 79, 95);
  this->set_zone(3, 32, 32, 200, 200);
  this->set_area(4, 50, 70, 64, 64, 0);
  this->set_dword(area_record<L>(4) + MapArea::route_rect, 0xFFFFFFFF);
  // Route ground everywhere in the corner, with and without bit 7, and the
  // codes a cut keeps.
  for (u32 row = 0; row < 10; ++row)
    for (u32 column = 0; column < 10; ++column)
      this->set_byte(this->cell(column, row), (row * 10 + column) % 2 ? 0x80 | 23 : 7);
  // Code 51 is wiped like codes 7 and 23, while 43 stays with or without bit 7.
  this->set_byte(this->cell(3, 4), 51);
  this->set_byte(this->cell(4, 4), 43);
  this->set_byte(this->cell(3, 5), 0x80 | 43);
  this->run_on_area(L::cut_area_route_rectangle, 4, 50, 70);

  // Columns 2-4 and rows 3-5 are wiped: (48 - 16) / 16 to 79 / 16.
  for (u32 row = 0; row < 10; ++row)
    for (u32 column = 0; column < 10; ++column) {
      const u8 was = (row * 10 + column) % 2 ? 0x80 | 23 : 7;
      const bool inside = column >= 2 && column <= 4 && row >= 3 && row <= 5;
      u8 want = inside ? (was & 0x80) : was;
      if (column == 3 && row == 4) want = 0;
      if (column == 4 && row == 4) want = 43;
      if (column == 3 && row == 5) want = 0x80 | 43;
      EXPECT_EQ(this->byte(this->cell(column, row)), want) << column << "," << row;
    }
  EXPECT_EQ(this->saved_rect(4), (std::vector<u16>{48, 64, 79, 95}));
  EXPECT_EQ(this->dword(area_record<L>(4) + MapArea::route_rect), this->zone(2));
  EXPECT_EQ(this->zone_words(2), (std::vector<u16>{0, 0, 0, 0}));
  EXPECT_EQ(this->get(L::route_zone_update_state), 1);
  for (auto r : {&CpuState::eax, &CpuState::ebx, &CpuState::ecx, &CpuState::edx, &CpuState::esi, &CpuState::ebp,
                 &CpuState::edi})
    EXPECT_EQ(this->t.c.*r, this->before.*r);

  // A second cut finds the next zone holding the point; then the rebuild
  // writes that zone back.
  this->run_on_area(L::cut_area_route_rectangle, 4, 50, 70);
  // Zone 2 is now all zeros and no longer holds the point. The area has room for one link and one
  // rectangle, so this cut replaces those of zone 2, and the rebuild below brings back zone 3
  // alone.
  EXPECT_EQ(this->dword(area_record<L>(4) + MapArea::route_rect), this->zone(3));
  EXPECT_EQ(this->saved_rect(4), (std::vector<u16>{32, 32, 200, 200}));
  EXPECT_EQ(this->zone_words(2), (std::vector<u16>{0, 0, 0, 0}));
  this->run_on_area(L::lay_area_terrain, 4, 66, 70);
  EXPECT_EQ(this->zone_words(3), (std::vector<u16>{32, 32, 200, 200}));
}

TYPED_TEST(AreaTerrain, ACutWithoutAZoneChangesNothingAndAZoneAtTheMapsEdgesEnds) {
  using L = TypeParam;
  this->set_area(0, 50, 70, 64, 64, 0);
  this->set_dword(area_record<L>(0) + MapArea::route_rect, 0xFFFFFFFF);
  this->set_code(3, 4, 7);
  this->run_on_area(L::cut_area_route_rectangle, 0, 50, 70);
  EXPECT_EQ(this->code(3, 4), 7);
  EXPECT_EQ(this->get(L::route_zone_update_state), 0);
  EXPECT_EQ(this->dword(area_record<L>(0) + MapArea::route_rect), 0xFFFFFFFFu);

  // A zone whose bottom lies at the end of the 16-bit range, and one in the
  // map's top-left corner: both walks end inside the map.
  // In the corner the grown rectangle's first row lies above the map: the
  // walk writes nothing there and ends.
  for (const auto& [y0, wiped] : {std::pair<u16, bool>{2000, true}, {0, false}}) {
    FreshMachine<AreaTerrain<L>> f;
    f.set_zone(0, 16, y0, 40, 0xFFF8);
    f.set_area(0, 16, y0, 64, 64, 0);
    f.set_code(1, 127, 23);
    f.set_code(2, 127, 7);
    f.run_on_area(L::cut_area_route_rectangle, 0, 20, y0);
    EXPECT_EQ(f.code(1, 127), wiped ? 0 : 23);
    EXPECT_EQ(f.code(2, 127), wiped ? 0 : 7);
    EXPECT_EQ(f.zone_words(0), (std::vector<u16>{0, 0, 0, 0}));
  }
}

TYPED_TEST(AreaTerrain, ABrokenZoneLinkStopsTheGame) {
  using L = TypeParam;
  this->set_zone(0, 16, 16, 40, 40);
  this->set_area(0, 20, 20, 64, 64, 0);
  // After a cut the link is the zone; a caller's EDI naming a record whose
  // link is the broken mark stops the game when no zone is found.
  this->set_dword(0x00D00000 + MapArea::route_rect, 0xFFFFFFFC);
  this->t.c.esi = area_record<L>(0);
  this->t.c.edi = 0x00D00000;
  // The point (500, 500) lies outside zone 0, so the search finds nothing and EDI still names the
  // planted record when the link is checked.
  recomp::set_ax(this->t.c, 500);
  recomp::set_bx(this->t.c, 500);
  EXPECT_NE(panic_message([&] { (void)this->t.run(L::cut_area_route_rectangle.address); }), "");
}

TYPED_TEST(AreaTerrain, AtTheStartOfPlayAreasOfNoFullStrengthStartDestroyed) {
  using L = TypeParam;
  // The stub returns 3 in CL, the count the real routine leaves for a span of 64; setup has to
  // store it as the area's span_tiles.
  this->stub(L::lay_destroyed_area_terrain, {.body = [](CpuState& c) { recomp::set_cl(c, 3); }});
  this->stub(L::cut_area_route_rectangle);
  this->set_area(0, 32, 48, 64, 64);
  this->set_area_word(0, MapArea::full_strength, 600);
  this->set_area_word(0, MapArea::strength, 0xFFFF);
  // This area has full strength, so it gets its strength of 600 and its flags must stay as they
  // are.
  this->set_area_byte(0, MapArea::flags, area_listed);
  this->set_area(2, 96, 160, 64, 64);
  this->set_area_byte(2, MapArea::flags, area_listed);
  this->set_area(L::map_area_count - 1, 200, 300, 64, 64);
  this->set_area_word(1, MapArea::full_strength, 0);  // a free record
  this->t.c.edx = 0x11111111, this->t.c.edi = 0x22222222, this->t.c.ebp = 0x33333333;
  this->t.c.ecx = 0xABCD0000;
  this->run(L::set_up_area_strength);

  EXPECT_EQ(this->area_word(0, MapArea::strength), 600);
  EXPECT_EQ(this->area_byte(0, MapArea::flags), area_listed);
  for (const u32 i : {2u, L::map_area_count - 1}) {
    EXPECT_EQ(this->area_word(i, MapArea::full_strength), 600) << i;
    EXPECT_EQ(this->area_word(i, MapArea::strength), 0xFFFF) << i;
    EXPECT_EQ(this->area_byte(i, MapArea::flags) & area_destroyed, area_destroyed) << i;
    EXPECT_EQ(this->area_byte(i, MapArea::span_tiles), 3) << i;
  }
  EXPECT_EQ(this->area_word(1, MapArea::x), free_area);
  EXPECT_EQ(this->area_word(1, MapArea::full_strength), 0);
  const auto laid = this->calls_of(L::lay_destroyed_area_terrain);
  const auto cut = this->calls_of(L::cut_area_route_rectangle);
  ASSERT_EQ(laid.size(), 2u);
  ASSERT_EQ(cut.size(), 2u);
  EXPECT_EQ(laid[0].esi, area_record<L>(2));
  // Both routines get the area's own corner in AX and BX, with no shift along the axis.
  EXPECT_EQ(laid[0].eax & 0xFFFF, 96u);
  EXPECT_EQ(laid[0].ebx & 0xFFFF, 160u);
  EXPECT_EQ(cut[1].esi, area_record<L>(L::map_area_count - 1));
  EXPECT_EQ(cut[1].eax & 0xFFFF, 200u);
  EXPECT_EQ(cut[1].ebx & 0xFFFF, 300u);
  // CH counts the two areas destroyed, CL ends at 0 and the upper half of ECX is kept.
  EXPECT_EQ(this->t.c.ecx, 0xABCD0200u);
  EXPECT_EQ(this->t.c.edx, 0x11111111u);
  EXPECT_EQ(this->t.c.edi, 0x22222222u);
  EXPECT_EQ(this->t.c.ebp, 0x33333333u);

  // Nothing to destroy: CH = 0 and no terrain laid.
  FreshMachine<AreaTerrain<L>> f;
  f.stub(L::lay_destroyed_area_terrain);
  f.set_area(0, 32, 48, 64, 64);
  // A value other than 600 shows that strength is copied from the record and not set to a
  // constant.
  f.set_area_word(0, MapArea::full_strength, 450);
  f.run(L::set_up_area_strength);
  EXPECT_EQ(f.t.c.ecx & 0xFFFF, 0u);
  EXPECT_EQ(f.area_word(0, MapArea::strength), 450);
  EXPECT_TRUE(f.calls_of(L::lay_destroyed_area_terrain).empty());
}

}  // namespace
}  // namespace kolv::testing
