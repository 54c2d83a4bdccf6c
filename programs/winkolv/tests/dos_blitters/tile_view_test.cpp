/*
 * Draws a synthetic tile map through the 640-wide map view routines and compares the resulting
 * video memory with pixels computed straight from the map. The fixture class fills the tiles, both
 * map layers and the bank-split table; each test then sets the view and camera before running a
 * routine. Some tests run the real row routines and check pixels, while others stub them and check
 * the order, line counts and map pointers of the calls. Drawn bytes sit in the mapped window, so
 * they must be written back before video memory is read.
 */
#include <set>
#include <string>
#include <vector>

#include "tile_view_fixture.h"

namespace kolv {
namespace {

namespace kept = recomp::testing::kept_registers;

constexpr u32 tile_graphics = 0x2000000;
constexpr u32 boundary_lines[] = {102, 204, 307, 409};

class MapTileViewSvga : public TileViewScreen {
 public:
  MapTileViewSvga() {
    put(L::map_tile_graphics, tile_graphics);
    for (u32 t = 0; t < 512; ++t)
      for (u32 i = 0; i < 256; ++i) set_byte(tile_graphics + 256 * t + i, tile_pixel(t, i));
    // Every cell a different tile; bits 0-6 of layer 2 are noise.
    for (u32 cell = 0; cell < 128 * 128; ++cell) {
      // The product wraps modulo 2^32, which scatters neighbouring cells over unrelated tiles, so
      // a wrong column or row step shows up as wrong pixels.
      const u32 h = cell * 2654435761u;
      set_byte(L::tile_map + cell, static_cast<u8>(h >> 8));
      set_byte(L::tile_map_layer_2 + cell, static_cast<u8>(h >> 20));
    }
    // The bank-split table for pages that start on a bank boundary.
    for (u32 line = 0; line < 480; ++line) {
      i8 entry = -1;
      for (u32 b : boundary_lines)
        if (b >= line && b - line < 16) entry = static_cast<i8>(b - line);
      set_byte(L::bank_split_line_table + line, static_cast<u8>(entry));
    }
  }

  // Computes pixel i (16 * line + column) of a tile. The same formula fills the graphics and gives
  // the expected values, so no reference picture is stored.
  static u8 tile_pixel(u32 tile, u32 i) { return static_cast<u8>(((tile * 40503u + i * 97u) >> 3) ^ tile); }

  // The view as the layouts leave it.
  void layout(u32 x, u32 y, u32 columns, u32 height, u32 page_bank) {
    put(L::view_screen_x, x);
    put(L::view_screen_y, y);
    put(L::view_tile_columns, columns);
    put(L::view_screen_height, height);
    put(L::draw_page_bank, page_bank);
  }

  // The map pixel that page pixel (column, line) of the view shows.
  u8 expected_pixel(u32 column, u32 line) {
    // The view scrolls sideways in steps of 4 pixels, so the low two bits of the camera are
    // dropped: 16 * 20 + 15 = 335 draws as 332, which is 12 pixels into tile column 20.
    const u32 px = (get(L::camera_x) & ~3u) + column - get(L::view_screen_x);
    const u32 py = get(L::camera_y) + line - get(L::view_screen_y);
    const u32 cell = (px >> 4) + (py >> 4) * 128;
    // Bit 7 of the second layer is bit 8 of the tile number (0x80 << 1 = 0x100), giving 512 tiles;
    // the other seven bits must not influence the drawing.
    const u32 tile = byte(L::tile_map + cell) | ((byte(L::tile_map_layer_2 + cell) & 0x80) << 1);
    return tile_pixel(tile, (py & 15) * 16 + (px & 15));
  }

  // Compares the draw page with the map; everything outside the view keeps
  // the fill. Returns the number of wrong bytes (the first few reported).
  u32 check_page(u8 fill) {
    // The bank last drawn to exists only in the window until this copy; without it the comparison
    // would read that bank's old bytes.
    write_back();
    const u32 page = get(L::draw_page_bank) * bank_size;
    const u32 left = get(L::view_screen_x), top = get(L::view_screen_y);
    // Right and bottom are exclusive: 64 + 16 * 32 = 576 is the first column that must still hold
    // the fill.
    const u32 right = left + 16 * get(L::view_tile_columns), bottom = top + get(L::view_screen_height);
    u32 wrong = 0;
    for (u32 line = 0; line < 480; ++line) {
      for (u32 column = 0; column < 640; ++column) {
        const bool inside = line >= top && line < bottom && column >= left && column < right;
        const u8 want = inside ? expected_pixel(column, line) : fill;
        const u8 got = video[page + 640 * line + column];
        if (got != want && ++wrong <= 5)
          ADD_FAILURE() << "line " << line << " column " << column << ": " << int(got) << " not " << int(want);
      }
    }
    return wrong;
  }
};

TEST_F(MapTileViewSvga, DrawsTheMapUnderTheCameraAcrossBanks) {
  struct Case {
    const char* name;
    u32 x, y, columns, height, bank;
    u16 camera_x, camera_y;
  };
  const Case cases[] = {
      {"bordered 480, aligned", 64, 48, 32, 384, 5, 320, 256},
      {"bordered 480, x4 and a partial first row", 64, 48, 32, 384, 5, 16 * 7 + 4, 16 * 9 + 5},
      {"bordered 400, x8, last row partial", 64, 40, 32, 320, 4, 16 * 3 + 8, 16 * 2 + 11},
      {"narrowed 480, x12 with phase 3", 0, 0, 34, 448, 5, 16 * 20 + 15, 16 * 30 + 1},
      {"narrowed 400, x4 with phase 2", 0, 0, 34, 368, 4, 16 * 40 + 6, 16 * 50 + 15},
      {"page A, first row whole", 0, 0, 34, 448, 0, 16 * 2 + 1, 16 * 4},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    fill_video(0xEE);
    select_bank(0);
    // Only calls made through the bank-switch stub are recorded, so this drops the previous case's
    // list. Bank 0 is mapped by now, yet the page A case still expects a call selecting it.
    banks_selected.clear();
    layout(k.x, k.y, k.columns, k.height, k.bank);
    put(L::camera_x, k.camera_x);
    put(L::camera_y, k.camera_y);
    t.c.ebp = 0x1234ABCD;
    run(L::draw_map_view_svga);
    EXPECT_EQ(t.c.ebp, 0x1234ABCDu);
    EXPECT_EQ(check_page(0xEE), 0u);
    // The page's first bank, then one more per boundary the view reaches.
    std::vector<u32> banks{k.bank};
    for (u32 b : boundary_lines)
      if (b >= k.y && b < k.y + k.height) banks.push_back(banks.back() + 1);
    EXPECT_EQ(banks_selected, banks);
  }
}

TEST_F(MapTileViewSvga, TheCameraPicksTheRowRoutinesByItsOffsetIntoTheTile) {
  const recomp::Routine expected[4][4] = {
      {L::draw_tile_row_full_x0, L::draw_tile_row_top_x0, L::draw_tile_row_bottom_x0, L::draw_tile_row_split_x0},
      {L::draw_tile_row_full_x4, L::draw_tile_row_top_x4, L::draw_tile_row_bottom_x4, L::draw_tile_row_split_x4},
      {L::draw_tile_row_full_x8, L::draw_tile_row_top_x8, L::draw_tile_row_bottom_x8, L::draw_tile_row_split_x8},
      {L::draw_tile_row_full_x12, L::draw_tile_row_top_x12, L::draw_tile_row_bottom_x12,
       L::draw_tile_row_split_x12},
  };
  layout(64, 48, 32, 384, 5);
  // Values on both sides of each 4-pixel step: 3 still picks the x0 set and 4 the x4 set. 16 * 9 +
  // 6 shows that whole tiles don't matter, since 150 & 15 = 6 gives x4.
  for (u16 x : {0, 3, 4, 7, 8, 11, 12, 15, 16 * 9 + 6}) {
    SCOPED_TRACE(x);
    put(L::camera_x, x);
    put(L::camera_y, 0);
    run(L::draw_map_view_svga);
    for (u32 slot = 0; slot < 4; ++slot)
      EXPECT_EQ(dword(L::tile_row_routine_table + 4 * slot), expected[(x & 15) >> 2][slot].address);
  }
}

// The driver's row calls, with the row routines as stubs.
TEST_F(MapTileViewSvga, SplitsRowsWhereTheTableSaysAndFinishesWithTheFirstLines) {
  // The stubs draw nothing and preserve just EBX and EBP, so the driver has to carry its map
  // pointer and remaining state across the calls by those or by memory.
  for (recomp::Routine r : {L::draw_tile_row_full_x0, L::draw_tile_row_top_x0, L::draw_tile_row_bottom_x0,
                            L::draw_tile_row_split_x0})
    stub(r, {.kept = kept::ebx | kept::ebp});
  // A view 64 lines high from line 10, the camera 4 lines into its row.
  layout(0, 10, 34, 64, 5);
  put(L::camera_x, 32);
  put(L::camera_y, 16 * 6 + 4);
  for (u32 line = 0; line < 480; ++line) set_byte(L::bank_split_line_table + line, 0x80);
  set_byte(L::bank_split_line_table + 22, 0);
  set_byte(L::bank_split_line_table + 38, 15);
  set_byte(L::bank_split_line_table + 54, 7);
  set_byte(L::bank_split_line_table + 70, 3);  // the partial last row never looks
  run(L::draw_map_view_svga);
  struct Call {
    u32 address, eax, ebx;
  };
  // Camera column 32 / 16 = 2 and row 100 / 16 = 6, with 128 cells to a map row.
  const u32 first = L::tile_map + 2 + 6 * 128;
  const std::vector<Call> want = {
      {L::draw_tile_row_bottom_x0.address, 12, first},
      {L::draw_tile_row_split_x0.address, 0, first + 128},
      {L::draw_tile_row_bottom_x0.address, 15, first + 128},
      {L::draw_tile_row_top_x0.address, 15, first + 256},
      {L::draw_tile_row_split_x0.address, 15, first + 256},
      {L::draw_tile_row_top_x0.address, 7, first + 384},
      {L::draw_tile_row_split_x0.address, 7, first + 384},
      {L::draw_tile_row_bottom_x0.address, 8, first + 384},
      {L::draw_tile_row_top_x0.address, 4, first + 512},
  };
  std::vector<recomp::testing::StubCall> rows;
  // The bank stub logs into the same call list, so the driver's page selection has to be filtered
  // out before the rows are compared.
  for (const recomp::testing::StubCall& call : t.calls())
    if (call.address != L::set_svga_bank.address) rows.push_back(call);
  ASSERT_EQ(rows.size(), want.size());
  for (std::size_t i = 0; i < want.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(rows[i].address, want[i].address);
    EXPECT_EQ(rows[i].eax, want[i].eax);
    EXPECT_EQ(rows[i].ebx, want[i].ebx);
  }
}

TEST_F(MapTileViewSvga, AFirstRowOfWholeTilesAndNoRemainderNeedNoPartialRows) {
  for (recomp::Routine r : {L::draw_tile_row_full_x4, L::draw_tile_row_top_x4, L::draw_tile_row_bottom_x4,
                            L::draw_tile_row_split_x4})
    stub(r, {.kept = kept::ebx | kept::ebp});
  layout(0, 0, 34, 48, 5);
  put(L::camera_x, 4);
  put(L::camera_y, 32);
  for (u32 line = 0; line < 480; ++line) set_byte(L::bank_split_line_table + line, 0xFF);
  run(L::draw_map_view_svga);
  EXPECT_EQ(calls(), (std::vector<u32>{L::set_svga_bank.address, L::draw_tile_row_full_x4.address,
                                       L::draw_tile_row_full_x4.address, L::draw_tile_row_full_x4.address}));
}

// Each row routine alone: its registers and what it draws of one map row.
TEST_F(MapTileViewSvga, RowRoutinesKeepTheirRegisterContracts) {
  struct Case {
    recomp::Routine routine;
    u32 offset;
    char role;  // f whole row, t top lines, b bottom lines, s the bank-crossing line
    // Line count for 't' and 'b', tile line for 's'; whole rows take no count, and theirs is left
    // 0.
    u32 eax;
  };
  const Case cases[] = {
      {L::draw_tile_row_full_x0, 0, 'f', 0},    {L::draw_tile_row_full_x4, 4, 'f', 0},
      {L::draw_tile_row_full_x8, 8, 'f', 0},    {L::draw_tile_row_full_x12, 12, 'f', 0},
      {L::draw_tile_row_top_x0, 0, 't', 1},     {L::draw_tile_row_top_x4, 4, 't', 15},
      {L::draw_tile_row_top_x8, 8, 't', 6},     {L::draw_tile_row_top_x12, 12, 't', 9},
      {L::draw_tile_row_bottom_x0, 0, 'b', 15}, {L::draw_tile_row_bottom_x4, 4, 'b', 1},
      {L::draw_tile_row_bottom_x8, 8, 'b', 7},  {L::draw_tile_row_bottom_x12, 12, 'b', 10},
      {L::draw_tile_row_split_x0, 0, 's', 0},   {L::draw_tile_row_split_x4, 4, 's', 15},
      {L::draw_tile_row_split_x8, 8, 's', 9},   {L::draw_tile_row_split_x12, 12, 's', 4},
  };
  const u32 cell = L::tile_map + 5 + 7 * 128;
  for (const Case& k : cases) {
    SCOPED_TRACE(k.routine.address);
    fill_video(0xEE);
    select_bank(3);
    banks_selected.clear();
    put(L::view_tile_columns, 34);
    t.poison_registers();
    t.c.ebx = cell;
    // The split line starts 256 bytes before the end of the window, so its
    // 65th dword crosses into the next bank; the others start high in it.
    const u32 start = k.role == 's' ? 0xAFF00 : 0xA0100;
    t.c.edi = start;
    t.c.eax = k.eax;
    const u32 edx = t.c.edx;
    run(k.routine);
    EXPECT_EQ(t.c.ebx, cell);
    EXPECT_EQ(t.c.ebp, 0x11110005u) << "EBP kept";
    const u32 lines = k.role == 'f' ? 16 : k.role == 's' ? 1 : k.eax;
    const u32 first_line = k.role == 'b' ? 16 - k.eax : k.role == 's' ? k.eax : 0;
    if (k.role == 's') {
      // The pointer ends at the next line's start, moved back into the window after the switch:
      // 0xAFF00 + 640 = 0xB0180, less 0x10000.
      EXPECT_EQ(t.c.edi, 0xA0180u);
      EXPECT_EQ(t.c.edx, edx);
      EXPECT_EQ(banks_selected, std::vector<u32>{4});
    } else {
      EXPECT_EQ(t.c.edi, start + 640 * lines);
      // The line count in EAX is turned into a byte count, so a caller can't reuse it as lines
      // afterwards.
      if (k.role != 'f') { EXPECT_EQ(t.c.eax, 640 * lines); }
      EXPECT_TRUE(banks_selected.empty());
    }
    EXPECT_EQ(get(L::tile_row_source), tile_graphics + 16 * first_line);
    write_back();
    // What the lines show: from the tile column `offset` of the first cell,
    // 16 x 34 bytes, nothing before or after.
    u32 wrong = 0;
    // Positions are linear in video memory, so the split line simply runs on from bank 3 into bank
    // 4.
    const u32 base = 3 * bank_size + (start - window);
    for (u32 l = 0; l < lines; ++l) {
      // Four extra bytes on each side catch a row that starts a dword early or runs a dword long.
      for (i32 x = -4; x < 16 * 34 + 4; ++x) {
        const u32 at = base + 640 * l + static_cast<u32>(x);
        u8 want = 0xEE;
        if (x >= 0 && x < 16 * 34) {
          const u32 px = k.offset + static_cast<u32>(x);
          // With a nonzero offset the row touches 35 cells: at offset 4 the first gives 12 pixels
          // and the 35th the last 4.
          const u32 at_cell = cell + px / 16;
          // The second layer follows the first directly, 128 * 128 = 0x4000 bytes on.
          const u32 tile = byte(at_cell) | ((byte(at_cell + 0x4000) & 0x80) << 1);
          want = tile_pixel(tile, (first_line + l) * 16 + px % 16);
        }
        if (video[at] != want && ++wrong <= 3) ADD_FAILURE() << "line " << l << " x " << x;
      }
    }
    EXPECT_EQ(wrong, 0u);
  }
}

TEST_F(MapTileViewSvga, FullRowsStepDownTheMapWithTheStoredAlignment) {
  layout(0, 0, 34, 448, 0);
  fill_video(0xEE);
  select_bank(0);
  // The driver normally fills this table from the camera; here the loop runs alone, so its
  // whole-row slot must be set by hand.
  set_dword(L::tile_row_routine_table, L::draw_tile_row_full_x8.address);
  put(L::camera_x, 8);
  put(L::camera_y, 0);
  t.c.ebx = L::tile_map;
  t.c.edi = window;
  t.c.ecx = 3;
  run(L::draw_full_tile_rows_svga);
  EXPECT_EQ(t.c.ecx, 0u);
  EXPECT_EQ(t.c.ebx, L::tile_map + 3 * 128);
  EXPECT_EQ(t.c.edi, window + 3 * 10240);
  write_back();
  u32 wrong = 0;
  // Two lines past the third row are included to catch a fourth being drawn.
  for (u32 line = 0; line < 50; ++line)
    for (u32 column = 0; column < 544; ++column) {
      const u8 want = line < 48 ? expected_pixel(column, line) : 0xEE;
      if (video[640 * line + column] != want) ++wrong;
    }
  EXPECT_EQ(wrong, 0u);
  // A count of 0 draws nothing.
  t.c.ecx = 0;
  t.c.edi = window;
  fill_video(0xEE);
  run(L::draw_full_tile_rows_svga);
  write_back();
  EXPECT_EQ(t.c.ecx, 0u);
  EXPECT_EQ(t.c.edi, window);
  EXPECT_EQ(video[0], 0xEE);
}

}  // namespace
}  // namespace kolv
