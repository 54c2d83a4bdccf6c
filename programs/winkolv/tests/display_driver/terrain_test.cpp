// The terrain of the map view: the DOS planar engine against a reference
// renderer written here (cells, image lines and bytes placed by the
// camera's offsets, half cells at the edges, skipped images), and the
// Windows walk's positions.
#include <random>

#include "driver_fixture.h"

namespace kolv::testing {
namespace {

// Runs the guest's terrain drawing on a machine whose image cache, video memory and tile map hold
// known bytes, and checks what comes out. The planar tests work out the expected planes from the
// state before the run and then compare whole planes, so a stray write counts as much as a missing
// one. A derived fixture reuses that setup to draw single runs of cells and follow the registers
// that move along the row. The Windows test checks the arguments handed to a stubbed tile routine
// instead.
constexpr u32 page = 0xA4020, plane_size = 0x10000;
// A cell is two bytes: its code, and 128 * 128 = 0x4000 bytes further on a flag byte whose top bit
// picks the image set.
constexpr u32 second_layer = 0x4000;
// An image's offset is code * 64 plus 0x3C00 for the second set: 238 * 64 + 0x3C00 = 0x7780.
constexpr u16 skipped = 0x7780;  // code 238 of the second image set

// The tile map's cell of a map point, as the text module's routine gives it.
template <class L>
void tile_map_cell_address_stand_in(CpuState& c) {
  // Dropping the low four bits and multiplying by 8 gives 128 bytes for each 16 lines: y = 35
  // becomes 32 * 8 = 256, the start of row 2.
  const u32 bx = recomp::bx(c) & 0xFFF0;
  c.eax = (c.eax >> 4) & 0xFFF;
  c.ebx = bx;
  c.esi = L::tile_map + bx * 8 + c.eax;
  recomp::guest_return(c);
}

class PlanarTerrainTest : public ::testing::Test, public DriverMachine<Dos> {
 protected:
  PlanarTerrainTest() {
    unchain_vga();
    put(Dos::draw_page_segment, 0xA402);
    put(Dos::view_width, 272);
    put(Dos::skipped_tile_offset, skipped);
    t.install(Dos::tile_map_cell_address.address, &tile_map_cell_address_stand_in<Dos>);
    const recomp::Routine runs[] = {Dos::draw_tile_run_2, Dos::draw_tile_run_3, Dos::draw_tile_run_4,
                                    Dos::draw_tile_run_5, Dos::draw_tile_run_6, Dos::draw_tile_run_7,
                                    Dos::draw_tile_run_8, Dos::draw_tile_run_9, Dos::draw_tile_run_10};
    // Entry k holds the routine for k + 2 cells, so the order of the list above matters.
    for (u32 k = 0; k < 9; ++k) set_dword(Dos::tile_run_jump_table + 4 * k, runs[k].address);
    std::mt19937 random(12);
    // 480 images, 240 to a set, each 16 lines of 4 addresses; with four planes an address holds 4
    // pixels, so an image is 16 by 16.
    for (u32 i = 0; i < 64 * 480; ++i)
      for (u32 p = 0; p < 4; ++p) set_plane_byte(planar::tile_cache_address + i, p, static_cast<u8>(random()));
    for (u32 i = 0; i < 0x8000; ++i)
      for (u32 p = 0; p < 4; ++p) set_plane_byte(0xA0000 + i, p, static_cast<u8>(random()));
    // Cells in runs of equal images, some of them the skipped image, some
    // equal codes with different flags.
    u8 code = 0, flag = 0;
    for (u32 cell = 0; cell < 128 * 128; ++cell) {
      // Picks 10 to 15 change nothing, so the cell repeats the one before it and runs form.
      const u32 pick = random() % 16;
      if (pick < 2) {
        code = 238, flag = 0x80;
      } else if (pick < 9) {
        code = static_cast<u8>(random() % 6), flag = (random() % 3 == 0) ? 0x80 : 0;
      } else if (pick == 9) {
        // Same code but the other image set: a run detection that compared codes alone would fail
        // here.
        flag ^= 0x80;
      }
      set_byte(Dos::tile_map + cell, code);
      // The low seven bits are noise, since only the top bit may affect the drawing.
      set_byte(Dos::tile_map + second_layer + cell, flag | (random() % 0x80));
    }
  }

  // The planes after the engine, as the reference renderer has them.
  std::vector<u8> reference(u32 camera_x, u32 camera_y, bool short_view) {
    // Starts from a copy of the current planes, so this has to be called before the engine draws.
    std::vector<u8> planes = vga_state().planes;
    // r is the number of image lines scrolled off the top row, cx the whole addresses scrolled off
    // within a cell: x = 37 is 5 pixels into its cell, so cx is 1.
    const u32 r = camera_y & 15, cx = (camera_x & 15) >> 2;
    const bool right_half = (camera_x & 8) != 0;
    const u32 full = short_view ? 10 : 11, cells = 18;
    struct Row {
      u32 first_line, lines, first_page_row;
    };
    // The rows add up to 184 lines in the short view and 200 in the other, whatever r is. Short
    // with r = 2: 14 + 160 + 10. With r = 9: 7 + 160 + 16 + 1, where the last line needs a row of
    // its own.
    std::vector<Row> rows = {{r, 16 - r, 0}};
    for (u32 i = 0; i < full; ++i) rows.push_back({0, 16, 16 - r + 16 * i});
    rows.push_back({0, std::min(8 + r, 16u), 16 - r + 16 * full});
    if (r >= 9) rows.push_back({0, r - 8, 16 - r + 16 * (full + 1)});
    const u32 origin = Dos::tile_map + (camera_y & 0xFFF0) * 8 + (camera_x >> 4);
    for (u32 i = 0; i < rows.size(); ++i)
      for (u32 j = 0; j < cells; ++j) {
        const u32 cell = origin + 128 * i + j;
        const u32 code = byte(cell), flag = byte(cell + second_layer) >> 7;
        if (((code * 64 + flag * 0x3C00) & 0xFFFF) == skipped) continue;
        const u32 image = planar::tile_cache_address + 64 * (code + 240 * flag);
        u32 first_byte = 0, last_byte = 3;
        // Half a cell is two addresses. One edge cell is cut to its half, so a line is 17 and a
        // half cells or 70 addresses, starting at the page's left edge or one address before it.
        if (j == 0 && right_half) first_byte = 2;
        if (j == cells - 1 && !right_half) last_byte = 1;
        for (u32 l = 0; l < rows[i].lines; ++l)
          for (u32 b = first_byte; b <= last_byte; ++b) {
            // Lines of the page are 82 addresses apart, 12 more than are drawn.
            const u32 at = page + 82 * (rows[i].first_page_row + l) + 4 * j - cx + b;
            const u32 from = image + 4 * (rows[i].first_line + l) + b;
            for (u32 p = 0; p < 4; ++p)
              planes[p * plane_size + (at & 0xFFFF)] = vga_state().planes[p * plane_size + (from & 0xFFFF)];
          }
      }
    return planes;
  }
};

TEST_F(PlanarTerrainTest, TheViewMatchesTheReferenceForEveryCameraOffset) {
  struct Case {
    u32 camera_x, camera_y;
    bool short_view, pixel_scroll;
  };
  // The cases cover each value of cx from 0 to 3, both halves, and r on both sides of 9, where the
  // extra row begins.
  for (const Case k : {Case{0, 0, true, false}, Case{37, 9, true, true}, Case{72, 15, false, false},
                       Case{1011, 130, true, true}, Case{8, 16, false, true}, Case{526, 777, false, true},
                       Case{1403, 1203, true, false}}) {
    SCOPED_TRACE(std::to_string(k.camera_x) + ", " + std::to_string(k.camera_y));
    set_dword(Dos::camera_x.address, k.camera_x);
    set_dword(Dos::camera_y.address, k.camera_y);
    put(Dos::short_view_flag, k.short_view ? 1 : 0);
    put(Dos::pixel_scroll_enabled, k.pixel_scroll ? 1 : 0);
    put(Dos::drawing_x_shift, 0x7700);
    const std::vector<u8> expected = reference(k.camera_x, k.camera_y, k.short_view);
    u32 changed = 0;
    for (u32 i = 0; i < 4 * plane_size; ++i) changed += expected[i] != vga_state().planes[i];
    // Guards against an empty comparison: the reference must differ from the old planes in 24000
    // bytes of the 4 * 70 * 184 = 51520 or more that the view covers.
    EXPECT_GT(changed, 4u * 40 * 150) << "most of the view is drawn";
    run(Dos::draw_terrain_view_planar);
    for (u32 i = 0; i < 4 * plane_size; ++i)
      ASSERT_EQ(vga_state().planes[i], expected[i]) << "plane " << i / plane_size << " at " << std::hex
                                                     << 0xA0000 + i % plane_size;
    EXPECT_EQ(t.c.ecx, planar::tile_cache_address);
    // The low byte takes the pixels left over below an address, 37 & 3 = 1 giving 0x7701; the high
    // byte must survive.
    EXPECT_EQ(get(Dos::drawing_x_shift), 0x7700 | (k.pixel_scroll ? k.camera_x & 3 : 0));
    // Write mode 1 with all planes enabled is left set; in that mode one byte move copies four
    // planes through the latches.
    EXPECT_EQ(vga_state().graphics.get(5, 0) & 3, 1);
    EXPECT_EQ(vga_state().sequencer.get(2, 0), 0x0F);
  }
}

// The run detection and the edge cells on one row of known cells.
class TileRowTest : public PlanarTerrainTest {
 protected:
  void row(std::initializer_list<std::pair<u8, u8>> cells) {
    u32 i = 0;
    for (const auto& [code, flag] : cells) {
      set_byte(Dos::tile_map + i, code);
      set_byte(Dos::tile_map + second_layer + i, flag);
      ++i;
    }
  }
  // A middle cell with `columns` columns left; the cells it took.
  u32 draw_middle(u8 columns) {
    // The count covers the cells after the one being drawn, so a row may still take columns + 1
    // cells.
    put(Dos::tile_columns_left, columns);
    t.c.esi = Dos::tile_map;
    t.c.edx = page;
    t.c.ecx = planar::tile_cache_address;
    t.c.ebx = 0x1234;
    run(Dos::draw_full_row_tile);
    EXPECT_EQ(t.c.ebx, 0x1234u);
    EXPECT_EQ(t.c.ecx, planar::tile_cache_address);
    EXPECT_EQ(t.c.edx - page, 4 * (t.c.esi - Dos::tile_map)) << "4 bytes a cell";
    return t.c.esi - Dos::tile_map;
  }
};

TEST_F(TileRowTest, RunsTakeUpToTenEqualCellsAndNoMoreThanTheRowHas) {
  // Selects write mode 1 by hand, because the routine is run here without the view drawing around
  // it.
  vga::out16(t.c, vga::graphics_index, 0x0105);
  struct Case {
    std::vector<std::pair<u8, u8>> cells;
    u8 columns;
    u32 taken;
    u8 columns_after;
  };
  const std::pair<u8, u8> a{3, 0}, a_flagged{3, 0x80}, b{4, 0};
  // Each run lowers the count by one less than the cells taken: 3 cells from 10 leave 8. With 2
  // left, five equal cells are cut to 3 and the count ends at 0.
  const Case cases[] = {
      {{a, b}, 10, 1, 10},
      {{a, a, a, b}, 10, 3, 8},
      {{a, a, a_flagged}, 10, 2, 9},
      {{a, a, a, a, a, a, a, a, a, a, a, a}, 20, 10, 11},
      {{a, a, a, a, a}, 2, 3, 0},
      {{a, a}, 0, 1, 0},
  };
  for (const Case& k : cases) {
    row({});
    u32 i = 0;
    for (const auto& [code, flag] : k.cells) {
      set_byte(Dos::tile_map + i, code);
      set_byte(Dos::tile_map + second_layer + i, flag);
      ++i;
    }
    // Ends the run after the listed cells; otherwise the random map behind them could lengthen it.
    set_byte(Dos::tile_map + i, 99);
    EXPECT_EQ(draw_middle(k.columns), k.taken);
    EXPECT_EQ(get(Dos::tile_columns_left), k.columns_after);
  }
}

TEST_F(TileRowTest, ASkippedRunCopiesNothingButMovesOn) {
  vga::out16(t.c, vga::graphics_index, 0x0105);
  for (u32 i = 0; i < 4; ++i) {
    set_byte(Dos::tile_map + i, 238);
    set_byte(Dos::tile_map + second_layer + i, 0x80);
  }
  set_byte(Dos::tile_map + 4, 1);
  const std::vector<u8> before = vga_state().planes;
  EXPECT_EQ(draw_middle(10), 4u);
  EXPECT_EQ(vga_state().planes, before);
  // A single skipped cell.
  set_byte(Dos::tile_map + 1, 1);
  EXPECT_EQ(draw_middle(10), 1u);
  EXPECT_EQ(vga_state().planes, before);
}

TEST(TerrainWindows, CellsGoToTheDisplayLayerAtTheirViewPositions) {
  DriverMachine<Win> d;
  d.t.install(Win::tile_map_cell_address.address, &tile_map_cell_address_stand_in<Win>);
  d.stub(Win::draw_tile_win, {.body = {}, .kept = kept_registers::none});
  d.put(Win::skipped_tile_offset, skipped);
  d.set_dword(Win::camera_x.address, 21);
  d.set_dword(Win::camera_y.address, 35);
  // The camera at 21, 35 lies in column 1, row 2, 5 pixels and 3 lines into the cell, hence the
  // first position -5, -3.
  const u32 origin = Win::tile_map + 32 * 8 + 1;
  d.set_byte(origin + 2, 238);
  d.set_byte(origin + 2 + second_layer, 0x80);
  d.set_byte(origin + 3, 7);
  d.set_byte(origin + 3 + second_layer, 0x80);
  struct Case {
    u16 view_width;
    u8 short_view;
    u32 cells, rows;
  };
  // The width gives 272 / 16 + 2 = 19 cells or 592 / 16 + 2 = 39, enough to cover both cut edges.
  for (const Case k : {Case{272, 0, 19, 14}, Case{272, 1, 19, 13}, Case{592, 0, 39, 14}}) {
    d.t.forget_calls();
    d.put(Win::view_width, k.view_width);
    d.put(Win::short_view_flag, k.short_view);
    d.t.poison_registers();
    const CpuState before = d.t.c;
    d.run(Win::draw_terrain_view_win);
    EXPECT_EQ(d.t.c.ecx, before.ecx);
    EXPECT_EQ(d.t.c.edx, before.edx);
    EXPECT_EQ(d.t.c.ebp, before.ebp);
    EXPECT_EQ(d.t.c.edi, before.edi);
    const auto tiles = d.calls_of(Win::draw_tile_win);
    ASSERT_EQ(tiles.size(), k.cells * k.rows - 1) << "the skipped cell";
    EXPECT_EQ(static_cast<i32>(tiles[0].arguments[0]), -5);
    EXPECT_EQ(static_cast<i32>(tiles[0].arguments[1]), -3);
    EXPECT_EQ(static_cast<i32>(tiles[1].arguments[0]), 11);
    // The third cell makes no call, so the third call is for the fourth cell, at 3 * 16 - 5 = 43.
    EXPECT_EQ(static_cast<i32>(tiles[2].arguments[0]), 43) << "the skipped cell still moves on";
    EXPECT_EQ(tiles[2].arguments[2], 247u) << "image 7 of the second set";
    // One call is missing from the first row, so its last cell is at index cells - 2.
    EXPECT_EQ(static_cast<i32>(tiles[k.cells - 2].arguments[0]), static_cast<i32>(16 * k.cells - 21));
    EXPECT_EQ(static_cast<i32>(tiles.back().arguments[1]), static_cast<i32>(16 * k.rows - 19));
  }
  EXPECT_EQ(static_cast<i32>(16 * 19 - 21), 283) << "the 19th cell of a low-resolution row";
}

}  // namespace
}  // namespace kolv::testing
