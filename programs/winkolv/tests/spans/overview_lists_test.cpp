/*
 * Checks the overview's two position lists and its terrain image against small maps. set_tables()
 * writes the scale tables that turn map pixels into overview pixels; a list holds one overview
 * offset per entry, ends with 0xFFFFFFFF and has a second list of references beside it. The
 * terrain image is built in two passes over the map's cells, and a priority map keeps the class of
 * the cell behind a pixel, which settles the colour where several cells share one. The last test
 * enters the DOS routine in mid-walk, with registers, counters and stack set by hand.
 */
#include <algorithm>
#include <string>
#include <vector>

#include "../core_services/core_services_fixture.h"
#include "spans/overview_layout.h"
#include "spans/overview_lists.h"

namespace kolv {
namespace {

namespace kept = recomp::testing::kept_registers;

// The overview's lists and terrain image over scale tables of a map of
// 64 x 64 tiles shown 43 x 52 (or as a test sets them).
template <class L>
class OverviewLists : public ReleaseHarness<L> {
 public:
  static constexpr u32 structure_map = 0x3000000;
  static constexpr u32 terrain = 0x3100000;
  static constexpr u32 marks = 0x3200000;
  static constexpr u32 priority = 0x3300000;
  OverviewLists() {
    this->put(L::overview_structure_map, structure_map);
    this->put(L::overview_terrain_image, terrain);
    this->put(L::overview_marks_image, marks);
    this->put(L::overview_priority_map, priority);
    // A colour names its code this way: 135 comes from code 35, the marker code.
    for (u32 i = 0; i < 128; ++i) this->set_byte(L::overview_colour_table + i, 100 + i);
    set_tables(43, 52, 64, 64);
    // Kind 0xFF marks a record as not in use, so a test starts with no structures.
    for (u32 r = 0; r < 35; ++r) this->set_byte(structure(r) + 4, 0xFF);
    this->stub(L::lookup_entry_rectangles);
  }
  // Scale tables as the layout fills them.
  void set_tables(u32 width, u32 height, u32 w, u32 h) {
    this->put(L::overview_width, width);
    this->put(L::overview_height, height);
    this->put(L::map_width_tiles, w);
    this->put(L::map_height_tiles, h);
    // Map pixels run 16 to a tile. With 43 columns for 64 tiles, pixel 1023 gives 1023 * 43 / 1024
    // = 42, and from pixel 1024 on the result is 43, one past the image.
    for (u32 i = 0; i < overview_table_entries; ++i) {
      this->set_dword(L::overview_x_table + 4 * i, std::min(i * width / (w * 16), width));
      this->set_dword(L::overview_y_table + 4 * i, std::min(i * height / (h * 16), height));
    }
  }
  // A record takes 80 bytes, with the x word at 0, the y word at 2 and the kind byte at 4.
  static constexpr u32 structure(u32 r) { return L::structure_records + 80 * r; }
  void place_structure(u32 r, u8 kind, u16 x, u16 y) {
    this->set_byte(structure(r) + 4, kind);
    this->set_word(structure(r), x);
    this->set_word(structure(r) + 2, y);
  }
  // Row times width plus column. On the default tables (100, 100) falls on row 100 * 52 / 1024 = 5
  // and column 100 * 43 / 1024 = 4, which is offset 5 * 43 + 4 = 219.
  i32 offset_of(u32 x, u32 y) {
    return static_cast<i32>(this->dword(L::overview_y_table + 4 * y) * this->get(L::overview_width) +
                            this->dword(L::overview_x_table + 4 * x));
  }
  // The cells lie 0x4000 bytes into the tile map, 128 to a row however narrow the map is.
  void set_cell(u32 column, u32 row, u8 code) { this->set_byte(L::tile_map + 0x4000 + 128 * row + column, code); }
};

TYPED_TEST_SUITE(OverviewLists, Releases);

TYPED_TEST(OverviewLists, ClearingTheMarkerListFetchesTheMarkerColour) {
  using L = TypeParam;
  for (u32 i = 0; i < 130; ++i) this->set_dword(L::overview_marker_list + 4 * i, i);
  this->put(L::overview_markers_ready, 1);
  this->run(L::clear_overview_marker_list);
  for (u32 i = 0; i < 130; ++i) EXPECT_EQ(this->dword(L::overview_marker_list + 4 * i), 0xFFFFFFFFu) << i;
  EXPECT_EQ(this->dword(L::overview_marker_refs), 0xFFFFFFFFu);
  EXPECT_EQ(this->get(L::overview_markers_ready), 0);
  // Entry 35 of the colour table, 100 + 35.
  EXPECT_EQ(this->get(L::overview_marker_colour), 135);
  EXPECT_EQ(this->t.c.eax, 135u);
  EXPECT_EQ(this->t.c.ebx, L::overview_colour_table);
  EXPECT_EQ(this->t.c.ecx, 0u);
  // 130 dwords of 4 bytes end at 520, with the count in ecx run down to 0.
  EXPECT_EQ(this->t.c.edi, L::overview_marker_list + 520);
}

TYPED_TEST(OverviewLists, StructureListHoldsTheRecordsInUse) {
  using L = TypeParam;
  struct Case {
    const char* what;
    std::vector<u32> used;
  };
  for (const Case& k : {Case{"none", {}}, Case{"some", {0, 3, 34}}, Case{"all", {}}}) {
    SCOPED_TRACE(k.what);
    std::vector<u32> used = k.used;
    if (std::string(k.what) == "all")
      for (u32 r = 0; r < 35; ++r) used.push_back(r);
    for (u32 r = 0; r < 35; ++r) this->set_byte(TestFixture::structure(r) + 4, 0xFF);
    for (u32 r = 0; r < 35; ++r) this->set_word(TestFixture::structure(r), 5000);  // skipped whatever they hold
    // Neither an offset nor the end mark, so entries that the routine leaves alone can be told
    // from those it writes.
    for (u32 i = 0; i < 72; ++i) this->set_dword(L::overview_structure_list + 4 * i, 0x12345678);
    for (u32 r : used) this->place_structure(r, 2, static_cast<u16>(16 * r + 3), static_cast<u16>(1000 - r));
    this->run(L::build_overview_structure_list);
    for (u32 k2 = 0; k2 < used.size(); ++k2) {
      const u32 r = used[k2];
      EXPECT_EQ(static_cast<i32>(this->dword(L::overview_structure_list + 4 * k2)), this->offset_of(16 * r + 3, 1000 - r));
      EXPECT_EQ(this->dword(L::overview_structure_refs + 4 * k2), TestFixture::structure(r));
    }
    EXPECT_EQ(this->dword(L::overview_structure_list + 4 * used.size()), 0xFFFFFFFFu);
    if (used.empty()) {
      // With no record in use the end mark is written, but no reference.
      EXPECT_EQ(this->dword(L::overview_structure_refs), 0x12345678u);
    }
  }
}

TYPED_TEST(OverviewLists, StructuresSharingAPixelAndPositionsPastTheTables) {
  using L = TypeParam;
  this->place_structure(0, 1, 100, 100);
  this->place_structure(1, 1, 101, 101);
  this->place_structure(2, 1, 0xFFFF, 0xFFFF);  // clamped to the tables' last entry
  this->run(L::build_overview_structure_list);
  // (101, 101) also scales to row 5 and column 4. Both records keep an entry of their own with the
  // same offset, 219.
  EXPECT_EQ(this->dword(L::overview_structure_list), this->dword(L::overview_structure_list + 4));
  // The last table entries hold the full height and width, which gives 52 * 43 + 43 = 2279, beyond
  // the image's 2236 bytes.
  EXPECT_EQ(static_cast<i32>(this->dword(L::overview_structure_list + 8)), this->offset_of(2048, 2048));
  EXPECT_EQ(this->dword(L::overview_structure_list + 12), 0xFFFFFFFFu);
}

TYPED_TEST(OverviewLists, StructureMapIsFilledInWholeDwords) {
  using L = TypeParam;
  // 43 * 52 = 2236 bytes are exactly 559 dwords. 43 * 51 = 2193 bytes leave one over, and the fill
  // stops after 548 dwords, at 2192.
  for (auto [height, bytes] : {std::pair<u32, u32>{52, 2236}, {51, 2192}}) {
    for (u32 i = 0; i < 2240; ++i) this->set_byte(TestFixture::structure_map + i, 7);
    this->put(L::overview_height, height);
    this->run(L::build_overview_structure_list);
    EXPECT_EQ(this->byte(TestFixture::structure_map + bytes - 1), 0xFF) << height;
    EXPECT_EQ(this->byte(TestFixture::structure_map + bytes), 7) << height;
  }
}

TYPED_TEST(OverviewLists, TerrainImageByClassThenOrderOfVisit) {
  using L = TypeParam;
  // 8 x 8 tiles shown 4 x 4: each pixel takes a block of 2 x 2 cells.
  this->set_tables(4, 4, 8, 8);
  for (u32 r = 0; r < 8; ++r)
    for (u32 col = 0; col < 8; ++col) this->set_cell(col, r, 1);
  this->set_cell(0, 0, 51);         // class 2 ...
  this->set_cell(1, 1, 30 | 0x80);  // ... loses to class 3 (colour entry 0), bit 7 ignored
  this->set_cell(2, 0, 5);          // top half: the upper-left class-1 cell wins
  this->set_cell(3, 1, 6);
  this->set_cell(4, 0, 35);         // the marker code is class 1
  this->set_cell(2, 6, 8);          // bottom half: the lower cell wins
  this->set_cell(2, 7, 9);
  for (u32 i = 0; i < 16; ++i) this->set_byte(TestFixture::terrain + i, 0xEE);
  // 8944 is 86 * 104, the high-resolution size, so the filled area reaches well beyond the
  // low-resolution clear of 43 * 52 = 2236 bytes.
  for (u32 i = 0; i < 8944; ++i) this->set_byte(TestFixture::marks + i, 1);
  this->put(L::high_resolution_flag, 0);
  this->t.poison_registers();
  const CpuState before = this->t.c;
  this->run(L::build_map_overview_image);
  this->expect_registers_kept(before);
  EXPECT_EQ(this->byte(TestFixture::terrain + 0), 100);       // class 3: entry 0
  EXPECT_EQ(this->byte(TestFixture::priority + 0), 3);
  EXPECT_EQ(this->byte(TestFixture::terrain + 1), 105);
  EXPECT_EQ(this->byte(TestFixture::terrain + 2), 135);
  // Pixel 13 is row 3, column 1, and covers the cells from (2, 6) to (3, 7); code 9 in map row 7
  // gives 109.
  EXPECT_EQ(this->byte(TestFixture::terrain + 4 * 3 + 1), 109);
  EXPECT_EQ(this->byte(TestFixture::terrain + 5), 101);
  // Marks cleared to their low-resolution size whatever W and H are.
  EXPECT_EQ(this->byte(TestFixture::marks + 2235), 0);
  EXPECT_EQ(this->byte(TestFixture::marks + 2236), 1);
  EXPECT_EQ(this->get(L::overview_pass), 2u);
  EXPECT_EQ(this->get(L::overview_map_width_px), 128u);
  EXPECT_EQ(this->calls(), (std::vector<u32>{L::lookup_entry_rectangles.address}));
}

TYPED_TEST(OverviewLists, PassesVisitTheRowsOfEachHalf) {
  using L = TypeParam;
  // One map column shown as one overview column of 128 rows: a map row's
  // top line and its bottom line land on different pixels, so the pixels
  // written show which rows each pass visited.
  struct Case {
    u32 h;
    std::vector<std::pair<u32, u32>> written;  // pixel, map row
  };
  // Codes of the lowest class, one per map row.
  std::vector<u8> plain;
  for (u8 code = 0; code < 128; ++code) {
    // Codes of the higher classes. Leaving out these 18 keeps 110 codes, enough to give each of
    // the 64 map rows a colour of its own.
    const u8 ranked[] = {30, 62, 63, 64, 65, 32, 20, 21, 60, 61, 31, 26, 44, 16, 51, 7, 23, 43};
    if (std::find(std::begin(ranked), std::end(ranked), code) == std::end(ranked)) plain.push_back(code);
  }
  std::vector<std::pair<u32, u32>> tall;
  // The top line of row r falls on 16 * r * 128 / 1024 = 2 * r, its bottom line on (16 * r + 15) *
  // 128 / 1024, which rounds down to 2 * r + 1. Row 31 belongs to both passes, so the first visits
  // 32 rows and the second 33.
  for (u32 r = 0; r < 32; ++r) tall.push_back({2 * r, r});        // first pass, top lines
  for (u32 r = 31; r < 64; ++r) tall.push_back({2 * r + 1, r});   // second pass, bottom lines
  // With two rows the first pass visits row 0 (pixel 0) and the second visits both, at 31 * 128 /
  // 32 = 124 and 15 * 128 / 32 = 60. With one row the first pass has nothing to visit, and the
  // second writes pixel 15 * 128 / 16 = 120.
  for (const Case& k : {Case{64, tall}, Case{2, {{0, 0}, {124, 1}, {60, 0}}}, Case{1, {{120, 0}}}}) {
    SCOPED_TRACE(k.h);
    this->set_tables(1, 128, 1, k.h);
    for (u32 r = 0; r < k.h; ++r) this->set_cell(0, r, plain[r]);
    for (u32 i = 0; i < 256; ++i) this->set_byte(TestFixture::terrain + i, 0xEE);
    // Zero is below the lowest class, 1, so a case starts with no pixel claimed.
    for (u32 i = 0; i < 256; ++i) this->set_byte(TestFixture::priority + i, 0);
    this->put(L::high_resolution_flag, 1);
    this->run(L::build_map_overview_image);
    std::vector<u8> want(256, 0xEE);
    for (auto [pixel, row] : k.written) want[pixel] = static_cast<u8>(100 + plain[row]);
    for (u32 i = 0; i < 256; ++i) ASSERT_EQ(this->byte(TestFixture::terrain + i), want[i]) << i;
    EXPECT_EQ(this->get(L::overview_pass), 2u);
    EXPECT_EQ(this->get(L::overview_rows_left), 0u);
    // The last byte of the 86 * 104 bytes cleared at high resolution.
    EXPECT_EQ(this->byte(TestFixture::marks + 8943), 0);
  }
}

// The DOS copy's entry after the region-marker test, entered with the cell
// loop's registers at cell (2, 0) of an 8 x 8 map shown 4 x 4, the row's
// first cell on the stack above the routine's saved registers.
using OverviewImageMarkerEntry = OverviewLists<Dos>;

TEST_F(OverviewImageMarkerEntry, TheMarkerCellJoinsTheListAndTheWalkGoesOn) {
  using L = Dos;
  constexpr u32 end = 0xFFFFFFFFu, found = 0x1170040;
  struct Case {
    const char* name;
    u8 ready;
    std::vector<u32> list, want_list;
    bool searched;
    u8 want_class;
  };
  // A marker joins the list if the list is not ready yet and its pixel is new, and then the search
  // runs to supply the reference. While the list is being collected the marker cell has class 4,
  // above the terrain's 3; once the list is ready the cell counts as class 1.
  const Case cases[] = {
      {"a new pixel", 0, {5, end}, {5, 1, end}, true, 4},
      {"a pixel listed already", 0, {1, end}, {1, end}, false, 4},
      {"the list ready", 1, {5, end}, {5, end}, false, 1},
  };
  // The stub answers through memory: the value it stores there is the one expected as the new
  // entry's reference.
  this->stub(L::find_region_marker_near_point,
             {.body = [](CpuState& c) { recomp::wr32(c, Dos::last_found_region_marker.address, found); }});
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    this->set_tables(4, 4, 8, 8);
    for (u32 r = 0; r < 8; ++r)
      for (u32 col = 0; col < 8; ++col) this->set_cell(col, r, 1);
    this->set_cell(2, 0, 35);
    for (u32 i = 0; i < 16; ++i) {
      this->set_byte(terrain + i, 0xEE);
      this->set_byte(priority + i, 0);
    }
    for (u32 i = 0; i < 65; ++i) this->set_dword(L::overview_marker_list + 4 * i, end);
    for (u32 i = 0; i < 65; ++i) this->set_dword(L::overview_marker_refs + 4 * i, 0x5A5A5A5A);
    for (u32 i = 0; i < k.list.size(); ++i) this->set_dword(L::overview_marker_list + 4 * i, k.list[i]);
    this->put(L::overview_markers_ready, k.ready);
    this->t.forget_calls();
    // The state of the walk at the cell: pass 0, row 0 of 4.
    this->put(L::overview_map_width_px, 128u);
    this->put(L::overview_pass, 0u);
    // The first pass takes half of the map's 8 rows, moving down by one 128-byte map row and 16
    // map pixels at a time.
    this->put(L::overview_rows_left, 4u);
    this->put(L::overview_row_step, 128);
    this->put(L::overview_y_step, 16);
    CpuState& c = this->t.c;
    const u32 row = L::tile_map + 0x4000;
    // The stack is built from the outside in: return address, the caller's registers, then the
    // row's first cell. The copy in caller is taken before the walk's registers are loaded,
    // because those earlier values are what has to come back at the end.
    recomp::push32(c, recomp::testing::sentinel_return_address);
    this->t.poison_registers();
    const CpuState caller = c;
    recomp::push_all_registers(c);
    recomp::push32(c, row);
    c.eax = 0x0423;  // AH = 4, AL = 35
    // Map pixel (32, 0) is cell 2 at 16 pixels a tile. esi already points past it, to cell 3, and
    // edi is its overview pixel, 32 * 4 / 128 = 1.
    c.ecx = 32;
    c.edx = 0;
    c.ebx = priority;
    c.ebp = terrain;
    c.esi = row + 3;
    c.edi = 1;
    recomp::enter_guest_function(c, L::overview_image_marker_entry.address);
    EXPECT_EQ(c.return_check, recomp::testing::sentinel_return_address);
    EXPECT_EQ(c.esp, recomp::testing::initial_stack_pointer);
    this->expect_registers_kept(caller);

    for (u32 i = 0; i < k.want_list.size(); ++i)
      EXPECT_EQ(this->dword(L::overview_marker_list + 4 * i), k.want_list[i]) << i;
    // Reference 1 goes with list entry 1, the place a new pixel takes behind the 5.
    EXPECT_EQ(this->dword(L::overview_marker_refs + 4), k.searched ? found : 0x5A5A5A5Au);
    std::vector<u32> called{L::lookup_entry_rectangles.address};
    if (k.searched) called.insert(called.begin(), L::find_region_marker_near_point.address);
    EXPECT_EQ(this->t.called_addresses(), called);
    if (k.searched) {
      EXPECT_EQ(this->t.calls()[0].eax, 32u);
      EXPECT_EQ(this->t.calls()[0].ebx, 0u);
    }
    // The marker cell's pixel in the marker code's colour; the walk went on
    // from the next cell over the rest of the map.
    EXPECT_EQ(this->byte(priority + 1), k.want_class);
    EXPECT_EQ(this->byte(terrain + 1), 135);
    // Pixel 0 gets its colour although the walk began past cells (0, 0) and (1, 0), because the
    // cells below them in row 1 fall on it too.
    for (u32 i : {0u, 2u, 3u, 5u, 15u}) EXPECT_EQ(this->byte(terrain + i), 101) << i;
    EXPECT_EQ(this->get(L::overview_pass), 2u);
    EXPECT_EQ(this->get(L::overview_rows_left), 0u);
  }
}

}  // namespace
}  // namespace kolv
