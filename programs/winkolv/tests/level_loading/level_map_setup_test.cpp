/*
 * Exercises the map set-up that turns marker cells into player start positions, and the smaller
 * routines it relies on, for both the DOS and the Windows release types. The fixture writes marker
 * cells and test codes into the two map layers, sets game mode and player count, runs a routine,
 * then reads back start slots, rewritten layer-2 cells and registers. Later tests call the helpers
 * directly with hand-set registers, and the Windows-only ones enter the set-up body at inner
 * labels. Memory persists between runs on one harness, so tests with several cases either set
 * their inputs again or build a new harness.
 */
#include <algorithm>
#include <vector>

#include "../core_services/core_services_fixture.h"
#include "object_geometry/structure_record.h"

namespace kolv {
namespace {

namespace kept = recomp::testing::kept_registers;

// A loaded map with start markers, over the release's installed table: the
// set-up runs with the real marker routines.
template <class L>
class StartMarkers : public ReleaseHarness<L> {
 public:
  // The empty override makes the fixture a concrete class, so tests can also construct it as a
  // local object and get fresh memory for a case.
  void TestBody() override {}
  static constexpr u8 level = 3;
  // The current level selects the record that amounts() fills, so both use the same constant.
  StartMarkers() {
    this->put(L::current_level_number, level);
    amounts(1000, 2000);
  }
  // Does no range check: a column of 128 or more runs on into the next row, and rows from 128 up
  // address bytes behind the layer. Some cases below depend on both.
  static constexpr u32 cell(u32 row, u32 column) { return row * 128 + column; }
  void amounts(u32 first, u32 second) {
    // Level records are 240 bytes apart, so for level 3 the record starts at 720 and the two
    // dwords lie at 844 and 848 from the table's start.
    const u32 record = L::level_records + level * 240;
    this->set_dword(record + 124, first);
    this->set_dword(record + 128, second);
  }
  // A block of marker cells with its top-left cell at (row, column).
  void marker(u32 row, u32 column, u32 height = 1, u32 width = 1) {
    for (u32 r = row; r < row + height; ++r)
      for (u32 k = column; k < column + width; ++k) {
        this->set_byte(L::tile_map_layer_1 + cell(r, k), 0xEE);
        // Only bit 7 is added. The low seven bits stay, so a code or a rewrite already in the cell
        // survives the marking.
        this->set_byte(L::tile_map_layer_2 + cell(r, k), 0x80 | this->byte(L::tile_map_layer_2 + cell(r, k)));
      }
  }
  // The test cell of the marker cell at (row, column).
  void code(u32 row, u32 column, u8 value) { this->set_byte(L::tile_map_layer_2 + cell(row + 4, column + 5), value); }
  u8 layer_2(u32 index) { return this->byte(L::tile_map_layer_2 + index); }
  struct Point {
    u16 x, y;
    bool operator==(const Point&) const = default;
  };
  // Slots count from 1 and take four bytes each, the x word before the y word.
  Point slot(u32 n) { return {this->word(L::start_positions + 4 * (n - 1)), this->word(L::start_positions + 4 * (n - 1) + 2)}; }
  void set_slot(u32 n, u16 x, u16 y) {
    this->set_word(L::start_positions + 4 * (n - 1), x);
    this->set_word(L::start_positions + 4 * (n - 1) + 2, y);
  }
  // A linked game of `players` that takes the multi-player layout.
  void linked(u16 players) {
    this->put(L::game_mode_byte, 1);
    this->put(L::link_mode, 2);
    this->put(L::session_player_count, players);
  }
  // The layer-2 bytes other than those at `expected` are all 0 (or 0x80
  // on marker cells).
  std::vector<u32> changed_cells() {
    // Collects the index of each cell whose low seven bits are not 0, which includes the test
    // codes a test placed itself. Bit 7 is masked because marker() sets it.
    std::vector<u32> out;
    // The range goes 1200 cells past the layer to catch stray writes: the farthest rewrite, 1157
    // cells on from the last cell 16383, would land on 17540, below the limit of 17584.
    for (u32 i = 0; i < 128 * 128 + 1200; ++i)
      if ((layer_2(i) & 0x7F) != 0) out.push_back(i);
    return out;
  }
};

TYPED_TEST_SUITE(StartMarkers, Releases);

// Code 21 belongs to slot 1 and code 20 to slot 2. Positions are in pixels at 16 per cell, so the
// marker at row 7, column 104 gives x = 1664 and y = 112.
TYPED_TEST(StartMarkers, TwoPlayerMarkersSetBothSlotsAndRewriteTheirCells) {
  using L = TypeParam;
  this->marker(7, 104);
  this->code(7, 104, 21);
  this->marker(40, 10);
  this->code(40, 10, 20);
  // EDI gets a recognisable value to show that the set-up hands it back unchanged.
  this->t.c.edi = 0x1234ABCD;
  this->run(L::set_up_level_map);
  EXPECT_EQ(this->slot(1), (typename TestFixture::Point{1664, 112}));
  EXPECT_EQ(this->slot(2), (typename TestFixture::Point{160, 640}));
  const u32 c1 = 1000, c2 = TestFixture::cell(40, 10);
  // The +517 entries are the test codes placed above. Slot 1 rewrites the cells at +900, +901,
  // +1156 and +1157, that is columns 4 and 5 in the rows 7 and 9 below the marker; slot 2 rewrites
  // +132 and +133, one row below.
  EXPECT_EQ(this->changed_cells(), (std::vector<u32>{c1 + 517, 1900, 1901, 2156, 2157, c2 + 132, c2 + 133, c2 + 517}));
  EXPECT_EQ(this->layer_2(1901), 21);
  EXPECT_EQ(this->layer_2(1900), 21);
  EXPECT_EQ(this->layer_2(2156), 63);
  EXPECT_EQ(this->layer_2(2157), 63);
  EXPECT_EQ(this->layer_2(c2 + 132), 62);
  EXPECT_EQ(this->layer_2(c2 + 133), 62);
  EXPECT_EQ(this->t.c.edi, 0x1234ABCDu);
}

// Slot 1 falls back to (560, 128) and slot 2 to (560, 1248), each on its own: a hit for the first
// slot leaves the second at its default.
TYPED_TEST(StartMarkers, TwoPlayerScansKeepTheDefaultsWhereTheyFindNothing) {
  using L = TypeParam;
  using P = typename TestFixture::Point;
  {
    SCOPED_TRACE("no marker");
    this->run(L::set_up_level_map);
    EXPECT_EQ(this->slot(1), (P{560, 128}));
    EXPECT_EQ(this->slot(2), (P{560, 1248}));
    EXPECT_TRUE(this->changed_cells().empty());
  }
  {
    // The second scan starts 13 rows below the first hit.
    SCOPED_TRACE("one marker in row 70");
    // The block is two rows high, yet its lower row does not count as the second marker, because
    // the second scan begins well below it.
    this->marker(70, 3, 2, 2);
    this->run(L::set_up_level_map);
    EXPECT_EQ(this->slot(1), (P{48, 1120}));
    EXPECT_EQ(this->slot(2), (P{560, 1248}));
  }
}

TYPED_TEST(StartMarkers, TestCodesOfTheTwoPlayerScanAreWholeBytes) {
  using L = TypeParam;
  this->marker(7, 104);
  // 0x95 is 21 with bit 7 set. The two-player scan compares the full byte, so it stores the
  // position but makes no rewrites, and the test cell at 1517 stays the only changed one. The
  // multi-player scan does mask bit 7.
  this->code(7, 104, 0x95);
  this->run(L::set_up_level_map);
  EXPECT_EQ(this->slot(1), (typename TestFixture::Point{1664, 112}));
  EXPECT_EQ(this->changed_cells(), (std::vector<u32>{1517}));
}

// Windows: in a linked game's two-player layout the second scan starts at
// the cell after the first hit, so a marker two cells wide gives both
// slots.
TEST(StartMarkersWindows, LinkedTwoPlayerScanGoesOnAfterTheHit) {
  StartMarkers<Win> h;
  // The adjoining cells in columns 20 and 21 give x = 320 and x = 336 on the same row.
  h.marker(30, 20, 1, 2);
  h.put(Win::game_mode_byte, 1);
  h.run(Win::set_up_level_map);
  EXPECT_EQ(h.slot(1), (StartMarkers<Win>::Point{320, 480}));
  EXPECT_EQ(h.slot(2), (StartMarkers<Win>::Point{336, 480}));
}

TYPED_TEST(StartMarkers, LayoutChoiceByLinkModeAndPlayers) {
  using L = TypeParam;
  struct Case {
    u8 game_mode, link_mode;
    u16 players;
    bool dos_multi, windows_multi;
  };
  // DOS takes the multi-player layout only with the game mode set and at least 3 players; Windows
  // also takes it with mode 0 or 2 players. Just the low byte of the count matters, as a signed
  // value: 0x0103 acts as 3, while 0x0180 acts as -128 and fails.
  const Case cases[] = {
      {1, 2, 3, true, true},    {0, 2, 3, false, true},  {1, 1, 3, false, false}, {1, 2, 2, false, true},
      {1, 5, 4, true, true},    {1, 2, 0x0180, false, false}, {1, 2, 0x0103, true, true},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(::testing::Message() << int{k.game_mode} << " " << int{k.link_mode} << " " << k.players);
    this->put(L::game_mode_byte, k.game_mode);
    this->put(L::link_mode, k.link_mode);
    this->put(L::session_player_count, k.players);
    // Slot 3 serves as the probe. The multi-player layout clears it to (0, 0), while the
    // two-player layout leaves this (7, 8), so it must be set again before each run.
    this->set_slot(3, 7, 8);
    this->run(L::set_up_level_map);
    const bool multi = this->slot(3) == typename TestFixture::Point{0, 0};
    EXPECT_EQ(multi, L::is_dos ? k.dos_multi : k.windows_multi);
  }
}

TYPED_TEST(StartMarkers, MultiPlayerScanClaimsSlotsByCodeAndPlayerCount) {
  using L = TypeParam;
  using P = typename TestFixture::Point;
  struct Marker {
    u32 row, column;
    u8 code;
  };
  // Codes 60 and 61 ask for slots 3 and 4. The last marker repeats code 21, so its slot is already
  // taken when the scan gets there.
  const Marker markers[] = {{10, 10, 21}, {10, 60, 20}, {60, 10, 60}, {60, 60, 61}, {90, 90, 21}};
  // The order 3, then 4 matters: the map is kept between the passes, and the 4-player run leaves
  // 61 and 65 in cells that the 3-player pass expects to be 0.
  for (u16 players : {3, 4}) {
    SCOPED_TRACE(players);
    for (const Marker& m : markers) {
      this->marker(m.row, m.column);
      // Bit 7 is set on purpose: here the code must be recognised without it.
      this->code(m.row, m.column, 0x80 | m.code);
    }
    this->linked(players);
    this->run(L::set_up_level_map);
    EXPECT_EQ(this->slot(1), (P{160, 160}));
    EXPECT_EQ(this->slot(2), (P{960, 160}));
    EXPECT_EQ(this->slot(3), (P{160, 960}));
    // With 3 players the code-61 marker is passed over, so slot 4 stays cleared and its rewrites
    // are not made.
    EXPECT_EQ(this->slot(4), (players == 4 ? P{960, 960} : P{0, 0}));
    EXPECT_EQ(this->get(L::start_slot_count), players);
    const u32 c3 = TestFixture::cell(60, 10), c4 = TestFixture::cell(60, 60), late = TestFixture::cell(90, 90);
    EXPECT_EQ(this->layer_2(c3 + 132), 64);
    EXPECT_EQ(this->layer_2(c3 + 133), 64);
    EXPECT_EQ(this->layer_2(c4 + 901), players == 4 ? 61 : 0);
    EXPECT_EQ(this->layer_2(c4 + 1157), players == 4 ? 65 : 0);
    // The second slot-1 marker finds its slot taken: nothing is written.
    EXPECT_EQ(this->layer_2(late + 901), 0);
  }
}

TYPED_TEST(StartMarkers, MultiPlayerPositionIsTheBlocksTopLeftCell) {
  using L = TypeParam;
  this->marker(20, 30, 2, 2);
  this->code(20, 30, 20);
  this->linked(3);
  this->run(L::set_up_level_map);
  EXPECT_EQ(this->slot(2), (typename TestFixture::Point{480, 320}));
  // A count of 1 shows that the other three cells of the block claim nothing more.
  EXPECT_EQ(this->get(L::start_slot_count), 1);
}

// A marker near the map's bottom edge: the rewrites that would fall past
// the end of layer 2 are left out, the others are made; the test cell is
// read where it lies, past the layer too.
TYPED_TEST(StartMarkers, RewritesBesideAMarkerKeepToTheLayer) {
  using L = TypeParam;
  using F = TestFixture;
  struct Marker {
    u32 row, column;
    u8 code;
  };
  struct Written {
    u32 cell;
    u8 value;
  };
  struct Case {
    const char* what;
    u16 players;  // 0: the two-player layout
    std::vector<Marker> markers;
    std::vector<Written> written;  // the rewrites on the layer, all of them
  };
  constexpr u32 last = 127;
  // Slots 1 and 4 rewrite 7 and 9 rows below the marker, slots 2 and 3 one row below. From row 118
  // the targets are rows 125 and 127, both on the layer; from row 119 the second pair would be in
  // row 128 and is dropped. With column 123, the target at column 128 of row 125 is really row
  // 126, column 0, and is made, while the one at column 128 of row 127 is index 16384 and is
  // dropped. The slot-2 cases need a first marker with code 0, which uses up the first scan
  // without any rewrite.
  const Case cases[] = {
      {"slot 1 in row 118", 0, {{118, 10, 21}},
       {{F::cell(125, 15), 21}, {F::cell(125, 14), 21}, {F::cell(127, 14), 63}, {F::cell(127, 15), 63}}},
      {"slot 1 in row 118, its last cell past the row's end", 0, {{118, 123, 21}},
       {{F::cell(125, 128), 21}, {F::cell(125, 127), 21}, {F::cell(127, 127), 63}}},
      {"slot 1 in row 119", 0, {{119, 10, 21}}, {{F::cell(126, 15), 21}, {F::cell(126, 14), 21}}},
      {"slot 1 in row 120", 0, {{120, 10, 21}}, {{F::cell(last, 15), 21}, {F::cell(last, 14), 21}}},
      {"slot 2 in row 126", 0, {{10, 0, 0}, {126, 50, 20}}, {{F::cell(last, 54), 62}, {F::cell(last, 55), 62}}},
      {"slot 2 in row 127", 0, {{10, 0, 0}, {last, 50, 20}}, {}},
      {"slot 4 in row 118", 4, {{118, 10, 61}},
       {{F::cell(125, 15), 61}, {F::cell(125, 14), 61}, {F::cell(127, 14), 65}, {F::cell(127, 15), 65}}},
      {"slot 4 in row 120", 4, {{120, 10, 61}}, {{F::cell(last, 15), 61}, {F::cell(last, 14), 61}}},
      {"slot 3 in row 126", 4, {{126, 50, 60}}, {{F::cell(last, 54), 64}, {F::cell(last, 55), 64}}},
      {"slot 3 in row 127", 4, {{last, 50, 60}}, {}},
  };
  constexpr u32 layer_end = L::tile_map_layer_2 + 128 * 128;
  constexpr u32 beyond = 0x600;  // rows 128 to 139
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    // A new harness per case keeps one case's codes and rewrites out of the next.
    F m;
    for (const Marker& marker : k.markers) {
      m.marker(marker.row, marker.column);
      m.code(marker.row, marker.column, marker.code);
    }
    if (k.players != 0) m.linked(k.players);
    std::vector<u8> behind(beyond);
    // This copy is taken after the codes are placed, since for markers in row 124 and below the
    // test cell itself lies in this area: row 126 has its code in row 130.
    for (u32 n = 0; n < beyond; ++n) behind[n] = m.byte(layer_end + n);
    m.run(L::set_up_level_map);
    std::vector<u8> after(beyond);
    for (u32 n = 0; n < beyond; ++n) after[n] = m.byte(layer_end + n);
    EXPECT_EQ(after, behind);
    std::vector<u32> cells;
    for (const Written& w : k.written) {
      cells.push_back(w.cell);
      EXPECT_EQ(m.layer_2(w.cell), w.value) << w.cell;
    }
    // Nothing else changed on the layer but the test cells.
    std::vector<u32> changed;
    for (u32 i = 0; i < 128 * 128; ++i) {
      bool test_cell = false;
      // Test cells are excluded by position, as their codes were written by the test and not by
      // the set-up.
      for (const Marker& marker : k.markers) test_cell = test_cell || i == F::cell(marker.row + 4, marker.column + 5);
      if ((m.layer_2(i) & 0x7F) != 0 && !test_cell) changed.push_back(i);
    }
    // The cases list cells in the order 901, 900, but the scan above collects them in ascending
    // order.
    std::sort(cells.begin(), cells.end());
    EXPECT_EQ(changed, cells);
  }
  if constexpr (!L::is_dos) {
    // The entry at the last slot-1 rewrite, with the scan pointer past a
    // marker cell in row 120.
    F m;
    m.t.c.esi = Win::tile_map_layer_1 + F::cell(120, 10) + 1;
    m.t.c.ecx = 100;
    const u8 behind = m.byte(L::tile_map_layer_2 + F::cell(129, 15));
    m.run(Win::set_up_level_map_last_slot_1_rewrite);
    // The rewrite would go to row 120 + 9 = 129, column 10 + 5 = 15, behind the layer. It must be
    // skipped even on a direct entry, while slot 1 is still stored.
    EXPECT_EQ(m.byte(L::tile_map_layer_2 + F::cell(129, 15)), behind);
    EXPECT_EQ(m.slot(1), (typename F::Point{160, 1920}));
  }
}

TYPED_TEST(StartMarkers, AmountsComeFromTheLevelRecordInMultiplesOfNine) {
  using L = TypeParam;
  // The second dword has a high word of 7 to show how much of it is read. DOS uses the low word
  // only: 0x10 is 16, which rounds down to 9, and 1000 rounds down to 999 = 111 * 9. Windows is
  // expected to give 9999 = 1111 * 9 for both.
  this->amounts(1000, 0x00070010);
  this->run(L::set_up_level_map);
  const u16 first = L::is_dos ? 999 : 9999, second = L::is_dos ? 9 : 9999;
  // Slot 2 gets the second amount and the other three slots the first, each stored twice as a pair
  // of words.
  for (u32 slot : {1u, 3u, 4u}) {
    EXPECT_EQ(this->word(L::side_amounts + 4 * (slot - 1)), first) << slot;
    EXPECT_EQ(this->word(L::side_amounts + 4 * (slot - 1) + 2), first) << slot;
  }
  EXPECT_EQ(this->word(L::side_amounts + 4), second);
  EXPECT_EQ(this->word(L::side_amounts + 6), second);
}

TYPED_TEST(StartMarkers, ClassifyByTheTestCellAndThePlayerCount) {
  using L = TypeParam;
  struct Case {
    u8 code;
    u16 players;
    u16 slot;
  };
  // Codes 20 and 21 count for any number of players here, 60 needs at least 3 and 61 at least 4.
  // 0x94 is 20 with bit 7 set. The count is signed: 0xFFFF is -1, so code 61 yields 0, meaning no
  // slot.
  const Case cases[] = {{20, 2, 2}, {0x94, 2, 2}, {21, 0, 1}, {60, 2, 0}, {60, 3, 3}, {61, 3, 0},
                        {61, 4, 4}, {60, 4, 3}, {19, 4, 0}, {61, 0xFFFF, 0}};
  const u32 at = TestFixture::cell(30, 40);
  for (const Case& k : cases) {
    SCOPED_TRACE(::testing::Message() << int{k.code} << " " << k.players);
    this->code(30, 40, k.code);
    this->put(L::session_player_count, k.players);
    // ESI points one past the marker cell, as it does after a scan has read that cell.
    this->t.c.esi = L::tile_map_layer_1 + at + 1;
    this->t.c.ecx = 0xABCD9999;
    this->t.c.eax = 0x12345678;
    this->run(L::classify_start_marker);
    // Only the low word of ECX takes the slot. In EAX the low word becomes the masked code, with
    // AH cleared, and the upper half is kept.
    EXPECT_EQ(this->t.c.ecx, 0xABCD0000u | k.slot);
    EXPECT_EQ(this->t.c.eax, 0x12345600u | (k.code & 0x7F));
  }
}

TYPED_TEST(StartMarkers, ClaimTakesAFreeSlotOnce) {
  using L = TypeParam;
  struct Case {
    u16 asked, slot;
  };
  // The numbers 0 and 9 end up in slot 4: whatever is not 1, 2 or 3 is treated as the last slot.
  for (const Case k : {Case{1, 1}, Case{2, 2}, Case{3, 3}, Case{4, 4}, Case{0, 4}, Case{9, 4}}) {
    SCOPED_TRACE(k.asked);
    for (u32 n = 1; n <= 4; ++n) this->set_slot(n, 0, 0);
    this->put(L::start_slot_count, 0);
    // The low words of EAX and EBX are x and y; the marked upper halves must not reach the slot.
    this->t.c.eax = 0x11110100, this->t.c.ebx = 0x22220200, this->t.c.ecx = 0x33330000u | k.asked;
    this->run(L::claim_start_slot);
    EXPECT_EQ(this->t.c.ecx, 0x33330000u | k.asked);
    EXPECT_EQ(this->slot(k.slot), (typename TestFixture::Point{0x100, 0x200}));
    EXPECT_EQ(this->get(L::start_slot_count), 1);
    // The second claim asks for the same slot, since ECX still holds the number. The changed x
    // would show up if the taken slot were overwritten; instead CX becomes 0xFFFF and the count
    // stays at 1.
    this->t.c.eax = 0x300;
    this->run(L::claim_start_slot);
    EXPECT_EQ(this->t.c.ecx, 0x3333FFFFu);
    EXPECT_EQ(this->slot(k.slot), (typename TestFixture::Point{0x100, 0x200}));
    EXPECT_EQ(this->get(L::start_slot_count), 1);
  }
}

TYPED_TEST(StartMarkers, TopLeftWalkAndPixelPosition) {
  using L = TypeParam;
  this->marker(20, 30, 3, 4);
  // The walk starts one past the block's bottom-right cell, row 22, column 33, and ends exactly on
  // the top-left cell, no longer one past it.
  this->t.c.esi = L::tile_map_layer_1 + TestFixture::cell(22, 33) + 1;
  this->run(L::find_marker_top_left);
  EXPECT_EQ(this->t.c.esi, L::tile_map_layer_1 + TestFixture::cell(20, 30));
  struct Case {
    u32 index;
    u16 x, y;
  };
  // Index 1000 is row 7, column 104, so x = 1664 and y = 112; the last cell 16383 is row 127,
  // column 127, giving 2032 for both.
  for (const Case k : {Case{1000, 1664, 112}, Case{0, 0, 0}, Case{16383, 2032, 2032}, Case{128, 0, 16}}) {
    this->t.c.esi = L::tile_map_layer_1 + k.index + 1;
    this->t.c.eax = 0xAAAA0000, this->t.c.ebx = 0xBBBB0000, this->t.c.ecx = 0xCCCCCCCC;
    this->run(L::cell_pointer_to_pixels);
    // ESI comes back as the plain cell index, with the layer's address and the one-past offset
    // removed. Callers that still need the pointer must save it first.
    EXPECT_EQ(this->t.c.esi, k.index);
    EXPECT_EQ(this->t.c.eax, 0xAAAA0000u | k.x) << k.index;
    EXPECT_EQ(this->t.c.ebx, 0xBBBB0000u | k.y) << k.index;
    EXPECT_EQ(this->t.c.ecx, 0xCCCCCCCCu);
  }
}

TYPED_TEST(StartMarkers, StartStructureTakesTheFirstFreeRecord) {
  using L = TypeParam;
  const u32 entry = L::structure_value_table + TestFixture::level * 2;
  // Entries are two bytes apart on both releases, but DOS reads a byte and Windows a word.
  if constexpr (L::is_dos) {
    this->set_byte(entry, 70);
  } else {
    this->set_word(entry, 300);
  }
  // Type 255 marks a free record. Only record 2 is free, so the first call must pass over two used
  // ones and the second call finds none.
  for (u32 k = 0; k < STRUCTURE_COUNT; ++k)
    this->set_byte(L::structure_records + k * STRUCTURE_RECORD_SIZE + StructureRecord::type_index, k == 2 ? 255 : 7);
  this->t.poison_registers();
  this->t.c.eax = 0x77770000u | 480, this->t.c.ebx = 0x66660000u | 320;
  const CpuState before = this->t.c;
  this->run(L::place_start_structure);
  this->expect_registers_kept(before);
  EXPECT_FALSE(this->t.c.cf);
  const u32 s = L::structure_records + 2 * STRUCTURE_RECORD_SIZE;
  EXPECT_EQ(this->word(s + StructureRecord::x), 480);
  // The structure is placed 16 pixels, one cell, below the y passed in.
  EXPECT_EQ(this->word(s + StructureRecord::y), 336);
  EXPECT_EQ(this->byte(s + StructureRecord::type_index), 2);
  // The table value is multiplied by 1000 and cut to 16 bits: 70 gives 70000, stored as 4464, and
  // 300 gives 300000, stored as 37856. Reading a dword also checks that the upper half is 0.
  EXPECT_EQ(this->dword(s + StructureRecord::value), L::is_dos ? 70000u & 0xFFFF : 300000u & 0xFFFF);

  // With no free record nothing changes.
  this->set_dword(s + StructureRecord::value, 5);
  this->run(L::place_start_structure);
  EXPECT_TRUE(this->t.c.cf);
  EXPECT_EQ(this->dword(s + StructureRecord::value), 5u);
  this->expect_registers_kept(before);
}

// The labels of the Windows body run the scans on from the registers (ESI
// one past the cell just read, ECX the cells after it).
TEST(StartMarkersWindows, LabelsRunTheScansOnFromTheirRegisters) {
  using H = StartMarkers<Win>;
  using P = H::Point;
  {
    SCOPED_TRACE("head of the first scan");
    H h;
    h.marker(10, 10);
    h.marker(60, 7);
    h.code(60, 7, 21);
    h.marker(80, 9);
    h.code(80, 9, 20);
    // Entry at the scan head comes before the read, so ESI is the next cell itself here. Starting
    // at row 50 leaves the marker in row 10 unseen, and slot 1 comes from row 60.
    h.t.c.esi = Win::tile_map_layer_1 + H::cell(50, 0);
    h.t.c.ecx = 128 * 128 - H::cell(50, 0);
    h.run(Win::set_up_level_map_scan_head);
    EXPECT_EQ(h.slot(1), (P{112, 960}));
    EXPECT_EQ(h.slot(2), (P{144, 1280}));
    EXPECT_EQ(h.layer_2(H::cell(69, 12)), 63);
    EXPECT_EQ(h.layer_2(H::cell(81, 13)), 62);
  }
  {
    SCOPED_TRACE("the last slot-1 rewrite");
    H h;
    h.t.c.esi = Win::tile_map_layer_1 + H::cell(20, 20) + 1;
    h.t.c.ecx = 100;
    h.run(Win::set_up_level_map_last_slot_1_rewrite);
    EXPECT_EQ(h.layer_2(H::cell(29, 25)), 63);
    // The neighbour at column 24 belongs to an earlier rewrite, which this entry point skips; only
    // the last one, at +1157, is made.
    EXPECT_EQ(h.layer_2(H::cell(29, 24)), 0);
    EXPECT_EQ(h.slot(1), (P{320, 320}));
  }
  {
    SCOPED_TRACE("the store of slot 1, the scan pointer saved on the stack");
    H h;
    h.marker(30, 40);
    // This entry expects the scan pointer on the stack and the pixel position in EAX and EBX. The
    // second scan then continues from the saved pointer and finds the marker in row 30.
    recomp::push32(h.t.c, Win::tile_map_layer_1 + H::cell(10, 0) + 1);
    h.t.c.eax = 0x1111, h.t.c.ebx = 0x2222, h.t.c.ecx = 128 * 128 - H::cell(10, 0) - 1;
    h.run(Win::set_up_level_map_store_slot_1);
    EXPECT_EQ(h.slot(1), (P{0x1111, 0x2222}));
    EXPECT_EQ(h.slot(2), (P{640, 480}));
  }
  {
    SCOPED_TRACE("the second scan's start past the map's end");
    H h;
    h.marker(127, 100);
    h.set_slot(2, 1, 2);
    h.t.c.esi = Win::tile_map_layer_1 + H::cell(117, 0);
    // The second scan skips 13 rows, 13 * 128 = 1664 cells. With 1663 left nothing remains to
    // scan, so the marker in row 127 is not found and slot 2 keeps its (1, 2).
    h.t.c.ecx = 1663;
    h.run(Win::set_up_level_map_second_start);
    EXPECT_EQ(h.slot(2), (P{1, 2}));
  }
}

TEST(StartMarkersWindows, AddressesInsideTheSetUpBodyStop) {
  StartMarkers<Win> h;
  // These addresses are not entry points: running one must panic with a message that says so,
  // rather than execute from the middle of the body.
  for (const recomp::Routine r : {Win::set_up_level_map_inside_450000, Win::set_up_level_map_inside_450044,
                                  Win::set_up_level_map_inside_450170}) {
    EXPECT_NE(recomp::testing::panic_message([&] { h.t.run(r.address); }).find("inside another routine"),
              std::string::npos)
        << std::hex << r.address;
  }
}

}  // namespace
}  // namespace kolv
