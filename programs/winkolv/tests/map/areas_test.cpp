/*
 * Checks the routines that build, revalidate, search and measure the map's table of areas, once
 * for each type in Releases. A test paints cell codes into the terrain layer or writes records
 * directly, runs one routine on the emulated CPU, then reads the records, registers and carry flag
 * it left. Cells are 16 units wide, and a built rectangle covers its block of span cells plus one
 * cell on every side. Records hold the state that the routines share, so each test sets up its own
 * before the run.
 */
#include "map/areas.h"

#include <vector>

#include "map_fixture.h"

namespace kolv::testing {
namespace {

template <class L>
class MapAreaSetUp : public MapHarness<L> {};
TYPED_TEST_SUITE(MapAreaSetUp, Releases);

// Words are unsigned here, so a negative coordinate is written in its wrapped form, such as 0xFFF0
// for -16.
struct ExpectedArea {
  u16 x, y, width, height, axis, strength, full_strength;
};

TYPED_TEST(MapAreaSetUp, EverySpanOnTheMapGetsAFreshRecordInScanOrder) {
  using L = TypeParam;
  // A one-cell span in row 0: its upper-left neighbour is the last row of
  // layer 1.
  this->set_code(5, 0, span_cell_code);
  this->set_byte(L::tile_map + MAP_LAYER_SIZE - MAP_COLUMNS - 1 + 5, edge_cell_code);
  // Only columns 61-62 of rows 11-12 hold the span code, so the block is 2 by 2 cells and the
  // rectangle (2 + 2) * 16 = 64 each way.
  this->lay_band_along_y(60, 10, 4);
  // A one-cell span with a free neighbour to its left.
  this->set_code(10, 20, span_cell_code);
  this->set_code(9, 19, edge_cell_code);
  this->lay_band_along_x(20, 40, 5);
  // A free record's full strength is used as it was loaded.
  this->set_area_word(3, MapArea::full_strength, 450);
  this->set_area_byte(3, MapArea::flags, 0xFF);

  this->t.poison_registers();
  this->run(L::build_map_areas);

  // Rows are scanned from the top, so the order is row 0, 11, 20, 41, not the order of the calls
  // above. The last entry has 3 by 2 span cells: (3 + 2) * 16 = 80 and (2 + 2) * 16 = 64. Its
  // strength starts at the loaded 450, while the other records start at 0xFFFF with a full
  // strength of 600.
  const std::vector<ExpectedArea> expected = {
      {64, 0xFFF0, 48, 48, 0, 0xFFFF, 600},
      {960, 160, 64, 64, 16, 0xFFFF, 600},
      {144, 304, 48, 48, 0, 0xFFFF, 600},
      {320, 640, 80, 64, 0, 450, 450},
  };
  for (u32 i = 0; i < expected.size(); ++i) {
    const ExpectedArea &e = expected[i];
    EXPECT_EQ(this->area_word(i, MapArea::x), e.x) << i;
    EXPECT_EQ(this->area_word(i, MapArea::y), e.y) << i;
    EXPECT_EQ(this->area_word(i, MapArea::width), e.width) << i;
    EXPECT_EQ(this->area_word(i, MapArea::height), e.height) << i;
    EXPECT_EQ(this->area_word(i, MapArea::axis), e.axis) << i;
    EXPECT_EQ(this->area_word(i, MapArea::strength), e.strength) << i;
    EXPECT_EQ(this->area_word(i, MapArea::full_strength), e.full_strength) << i;
    EXPECT_EQ(this->area_byte(i, MapArea::flags), 0) << i;
  }
  EXPECT_EQ(this->area_word(4, MapArea::x), free_area);
  // The pointer is left on the first cell of the last block found.
  EXPECT_EQ(this->get(L::map_cell_pointer), this->cell(21, 41));
}

TYPED_TEST(MapAreaSetUp, ALoadedRecordOnItsSpanKeepsItsStateAndGetsItsRectangle) {
  using L = TypeParam;
  this->lay_band_along_x(20, 40, 5);
  // Width and height are deliberately wrong; the build must replace them with 80 and 64 from the
  // terrain.
  this->set_area(2, 320, 640, 1, 2, 0);
  this->set_area_word(2, MapArea::full_strength, 450);
  this->set_area_word(2, MapArea::strength, 100);
  this->set_area_byte(2, MapArea::flags, area_rebuild_armed | area_rebuild_held | area_listed);
  this->set_area_byte(2, MapArea::rebuild_time, 10);
  this->set_area_byte(2, MapArea::state_byte, 7);
  // The same span loaded a second time, along the wrong axis: freed, while
  // the first record takes the span.
  this->set_area(5, 320, 640, 80, 64, 16);
  this->set_area_byte(5, MapArea::rebuild_time, 0xFF);

  this->run(L::build_map_areas);

  EXPECT_EQ(this->area_word(2, MapArea::x), 320);
  EXPECT_EQ(this->area_word(2, MapArea::width), 80);
  EXPECT_EQ(this->area_word(2, MapArea::height), 64);
  EXPECT_EQ(this->area_word(2, MapArea::strength), 100);
  EXPECT_EQ(this->area_word(2, MapArea::full_strength), 450);
  // Of the three flags set above, just the held one is dropped.
  EXPECT_EQ(this->area_byte(2, MapArea::flags), area_rebuild_armed | area_listed);
  EXPECT_EQ(this->area_byte(2, MapArea::state_byte), 0);
  // The countdown is rebuilt from the loaded time, 10 * 1700 = 17000.
  EXPECT_EQ(this->countdown(2), 17000u);
  // Freeing a record writes 0xFFFF to both x and y, which one dword read covers.
  EXPECT_EQ(this->dword(area_record<L>(5)), 0xFFFFFFFFu);
  // Still free, so the span already taken by record 2 was not given a second record.
  for (u32 i : {0u, 1u, 3u, 4u}) EXPECT_EQ(this->area_word(i, MapArea::x), free_area) << i;
}

TYPED_TEST(MapAreaSetUp, RevalidationChecksTheEdgeCellsOfEachAxis) {
  using L = TypeParam;
  this->lay_band_along_x(20, 40, 5);  // first span cell (21, 41)
  this->lay_band_along_y(60, 10, 4);  // first span cell (61, 11)
  struct Case {
    u16 x, y, axis;
    u8 rebuild_time;
    bool kept;
    u32 countdown;
  };
  // The cell tested lies one right and one down from the position: (320, 640) is tile (20, 40), so
  // cell (21, 41). Axis 0 needs an edge cell above it, axis 16 one to its left. A time of 3 gives
  // 3 * 1700 = 5100, and 0xFF gives a countdown of all ones instead of a product.
  const std::vector<Case> cases = {
      {320, 640, 0, 0xFF, true, 0xFFFFFFFFu},
      {320, 640, 16, 3, false, 0},  // no edge cell to the left
      {960, 160, 16, 0, true, 0},
      {960, 160, 0, 3, false, 0},    // no edge cell above
      {336, 640, 0, 3, true, 5100},  // a later cell of the span's first row passes too
      {320, 656, 0, 3, false, 0},    // not a span cell
  };
  for (u32 i = 0; i < cases.size(); ++i) {
    this->set_area(i, cases[i].x, cases[i].y, 0, 0, cases[i].axis);
    this->set_area_byte(i, MapArea::rebuild_time, cases[i].rebuild_time);
    this->set_area_byte(i, MapArea::flags, 0xFF);
    this->set_countdown(i, 0x12345678);
  }
  this->run(L::revalidate_map_areas);
  for (u32 i = 0; i < cases.size(); ++i) {
    // The held flag is cleared in dropped records too.
    EXPECT_EQ(this->area_byte(i, MapArea::flags), 0xFF & ~area_rebuild_held) << i;
    if (cases[i].kept) {
      EXPECT_EQ(this->area_word(i, MapArea::x), cases[i].x) << i;
      EXPECT_EQ(this->countdown(i), cases[i].countdown) << i;
    } else {
      EXPECT_EQ(this->dword(area_record<L>(i)), 0xFFFFFFFFu) << i;
      // A dropped record's countdown is left as it was, so the marker value survives.
      EXPECT_EQ(this->countdown(i), 0x12345678u) << i;
    }
  }
}

TYPED_TEST(MapAreaSetUp, SpansBeyondTheTableGetNoAreaAndTheCompanionsStay) {
  using L = TypeParam;
  for (u32 k = 0; k < 13; ++k) this->lay_band_along_x(2 + 8 * k, 2, 3);
  // Companions follow directly after the records, so a build that ran past the table would write
  // here. The marker differs from the free value, which makes such a write visible.
  for (u32 i = L::map_area_count; i < 2 * L::map_area_count; ++i) this->set_word(area_record<L>(i), 0x5A5A);
  this->run(L::build_map_areas);
  // Thirteen bands are laid, one more than the DOS build places.
  const u32 made = L::is_dos ? 12 : 13;
  for (u32 k = 0; k < made; ++k) EXPECT_EQ(this->area_word(k, MapArea::x), (2 + 8 * k) * 16) << k;
  for (u32 k = made; k < L::map_area_count; ++k) EXPECT_EQ(this->area_word(k, MapArea::x), free_area) << k;
  for (u32 i = L::map_area_count; i < 2 * L::map_area_count; ++i) EXPECT_EQ(this->word(area_record<L>(i)), 0x5A5A);
}

TYPED_TEST(MapAreaSetUp, TheSlotSearchPrefersTheRecordAtThePosition) {
  using L = TypeParam;
  this->set_area(1, 100, 200, 0, 0);
  this->set_area(4, 100, 300, 0, 0);
  struct Case {
    u16 x, y;
    u32 record;
    u8 reused;
  };
  // Records 1 and 4 share x = 100, so y must be compared as well. Record 0 is free and comes
  // first, yet it is chosen only for (100, 250), which no record holds; the reuse flag is then 0.
  for (const Case &k : {Case{100, 300, 4, 1}, Case{100, 200, 1, 1}, Case{100, 250, 0, 0}}) {
    this->t.poison_registers();
    const u32 eax = this->t.c.eax, ecx = this->t.c.ecx, esi = this->t.c.esi;
    recomp::set_bx(this->t.c, k.x);
    recomp::set_dx(this->t.c, k.y);
    this->run(L::find_area_slot);
    EXPECT_EQ(this->t.c.edi, area_record<L>(k.record));
    EXPECT_EQ(this->get(L::area_slot_reused), k.reused);
    EXPECT_EQ(this->t.c.eax, eax);
    EXPECT_EQ(this->t.c.ecx, ecx);
    EXPECT_EQ(this->t.c.esi, esi);
  }
}

TYPED_TEST(MapAreaSetUp, TheBlockIsMeasuredInMemoryOrderInsideTheLayer) {
  using L = TypeParam;
  // A row's last two cells and the next row's first two.
  for (u32 col : {126u, 127u}) this->set_code(col, 5, span_cell_code);
  for (u32 col : {0u, 1u}) this->set_code(col, 6, span_cell_code);
  this->set_code(126, 6, span_cell_code);
  this->set_byte(this->cell(126, 7),
                 0x80 | span_cell_code);  // bit 7 is not part of the code
  this->t.c.esi = this->cell(126, 5);
  this->t.c.ecx = 0x1234;
  this->run(L::measure_area_block);
  // Four cells in a row through the row break make 4 * 16 = 64; three cells down column 126 make 3
  // * 16 = 48.
  EXPECT_EQ(this->t.c.eax, 64u);
  EXPECT_EQ(this->t.c.ebx, 48u);
  EXPECT_EQ(this->t.c.esi, this->cell(126, 5));
  EXPECT_EQ(this->t.c.ecx, 0x1234u);
  // The layer's last cell: the bytes behind the layer are not counted.
  this->set_code(127, 127, span_cell_code);
  // Without the layer's bound the run would go on through these 256 bytes, and the column would
  // gain two more rows.
  for (u32 k = 0; k < 256; ++k) this->set_byte(terrain_layer<L>() + MAP_LAYER_SIZE + k, span_cell_code);
  this->t.c.esi = this->cell(127, 127);
  this->run(L::measure_area_block);
  EXPECT_EQ(this->t.c.eax, 16u);
  EXPECT_EQ(this->t.c.ebx, 16u);
}

template <class L>
class MapAreaLookup : public MapHarness<L> {};
TYPED_TEST_SUITE(MapAreaLookup, Releases);

// Right and bottom edges belong to the rectangle: record 1 spans x 100 to 148, so 148 hits it and
// 149 falls through to record 2. Coordinates compare as signed words.
TYPED_TEST(MapAreaLookup, TheFirstRecordOfTheRightKindHoldingThePointIsFound) {
  using L = TypeParam;
  this->set_area(0, 0xFFFF, 100, 50, 50);  // free, whatever else it holds
  this->set_area(1, 100, 200, 48, 32);
  this->set_area(2, 120, 210, 100, 100);  // overlaps record 1
  this->set_area(3, 400, 400, 10, 10);
  this->set_area_byte(3, MapArea::flags, area_destroyed);
  // 32760 + 20 is 32780, which reads as -32756, so even x = 32765 lies beyond the right edge.
  this->set_area(4, 32760, 0, 20, 20);  // its right edge wraps below zero
  this->set_area(5, 0xFF00, 0xFF00, 0x200,
                 0x200);  // a rectangle at negative coordinates
  struct Case {
    u16 x, y;
    int standing;  // record found by find_area_at_point, -1 = none
    int flagged;   // by find_flagged_area_at_point
  };
  // The point (0xFFFF, 100) is (-1, 100). It would also fit record 0's rectangle if that record
  // were not free, so finding 5 proves the skip.
  const std::vector<Case> cases = {
      {100, 200, 1, -1},    {148, 232, 1, -1},        {149, 232, 2, -1},  {148, 233, 2, -1},  {130, 220, 1, -1},
      {221, 300, -1, -1},   {400, 410, -1, 3},        {410, 410, -1, 3},  {411, 410, -1, -1}, {32765, 5, -1, -1},
      {0xFFFF, 100, 5, -1}, {0x8000, 0x8000, -1, -1}, {0x00FF, 0, 5, -1},
  };
  for (const Case &k : cases) {
    for (const bool flagged : {false, true}) {
      this->t.poison_registers();
      const u32 ebp = this->t.c.ebp, edi = this->t.c.edi;
      recomp::set_ax(this->t.c, k.x);
      recomp::set_bx(this->t.c, k.y);
      // Read after the point is loaded, so the later comparison covers the whole registers,
      // poisoned upper halves included.
      const u32 eax = this->t.c.eax, ebx = this->t.c.ebx;
      this->run(flagged ? L::find_flagged_area_at_point : L::find_area_at_point);
      const int want = flagged ? k.flagged : k.standing;
      SCOPED_TRACE(::testing::Message() << k.x << "," << k.y << (flagged ? " flagged" : " standing"));
      EXPECT_EQ(this->t.c.cf, want >= 0);
      if (want >= 0) {
        EXPECT_EQ(this->t.c.esi, area_record<L>(want));
        // CX counts the records left, the found one included: record 0 would leave the full count.
        // A miss runs it down to 0.
        EXPECT_EQ(recomp::cx(this->t.c), L::map_area_count - want);
      } else {
        EXPECT_EQ(this->t.c.esi, area_table_end<L>());
        EXPECT_EQ(this->t.c.ecx, 0u);
      }
      EXPECT_EQ(this->t.c.eax, eax);
      EXPECT_EQ(this->t.c.ebx, ebx);
      EXPECT_EQ(this->t.c.ebp, ebp);
      EXPECT_EQ(this->t.c.edi, edi);
    }
  }
}

TYPED_TEST(MapAreaLookup, OnlyTheReleasesOwnRecordsAreScanned) {
  using L = TypeParam;
  // The first companion record, shaped like an area holding the point.
  this->set_area(L::map_area_count, 0, 0, 100, 100);
  recomp::set_ax(this->t.c, 50);
  recomp::set_bx(this->t.c, 50);
  this->run(L::find_area_at_point);
  EXPECT_EQ(this->t.c.cf, 0);
  // The last record of the release is scanned.
  this->set_area(L::map_area_count - 1, 0, 0, 100, 100);
  // AX and BX are not loaded again: the search keeps them, so the point is still (50, 50).
  this->run(L::find_area_at_point);
  EXPECT_EQ(this->t.c.cf, 1);
  EXPECT_EQ(this->t.c.esi, area_record<L>(L::map_area_count - 1));
  EXPECT_EQ(recomp::cx(this->t.c), 1);
}

}  // namespace
}  // namespace kolv::testing
