// The Windows release's drawing-driver routines against recording stubs of
// the display layer's surface primitives; the mode-flag image drawer over
// both releases.
#include "game_module_fixture.h"

namespace kolv {
namespace {

using namespace kolv::testing;
using W = Win;

// Distance from a cell's first-layer byte to its second-layer byte: 128 rows of 128 cells.
constexpr u32 layer_2 = 0x4000;

// The surface primitives are stubbed, so each test reads what would be drawn from the arguments
// they were called with. The view is 640 by 480 unless a test sets another.
class DrawingDriver : public GameModuleHarness<Win> {
 protected:
  DrawingDriver() {
    for (const recomp::Routine r : {W::draw_tile_high_res, W::draw_image_recoloured_high_res, W::draw_hline_high_res,
                                    W::draw_vline_high_res, W::plot_dot_high_res})
      stub_cdecl(r);
    set_view(640, 480);
  }
  // Sets the right and bottom limits, the third and fourth dwords of the bounds.
  void set_view(u32 width, u32 height) {
    set_dword(W::view_clip_bounds + 8, width);
    set_dword(W::view_clip_bounds + 12, height);
  }
  // Runs a register routine with poisoned registers but for those given and
  // expects every register back.
  void run_keeping(recomp::Routine r, u32 eax, u32 ebx, u32 ecx, u32 edx, u32 ebp = 0x11110005) {
    t.poison_registers();
    t.c.eax = eax, t.c.ebx = ebx, t.c.ecx = ecx, t.c.edx = edx, t.c.ebp = ebp;
    const CpuState before = t.c;
    run(r);
    expect_registers_kept(before);
  }
  // Recorded arguments are unsigned dwords, so an expected -4 has to be compared as 0xFFFFFFFC.
  static u32 s(i32 v) { return static_cast<u32>(v); }
};

TEST_F(DrawingDriver, MapTilesStartAtTheCellUnderTheCameraPartlyOffScreen) {
  // Cells are 16 pixels: 20 = 16 + 4 and 37 = 2 x 16 + 5, so drawing starts at column 1, row 2,
  // shifted by -4 and -5.
  put(W::camera_x, 20);
  put(W::camera_y, 37);
  put(W::screen_height, 480);
  // Cells are compared as tile number x 64, which leaves the low six bits zero, so 0xFFFF matches
  // no tile.
  put(W::skip_tile_word, 0xFFFF);
  // The first cell drawn is map row 2, column 1; the one right of it is of
  // the second tile set.
  const u32 first = W::tile_map + 2 * 128 + 1;
  set_byte(first, 9);
  set_byte(first + 1, 4);
  // With 0x80 in the second layer, 240 is added to the first-layer byte, here giving tile 244.
  set_byte(first + 1 + layer_2, 0x80);
  set_byte(first + 128, 17);
  run_keeping(W::draw_map_tiles, 0x1234, 0x5678, 0x9ABC, 0xDEF0);
  const auto drawn = arguments_of(W::draw_tile_high_res, 3);
  // 35 columns by 29 rows, row by row, so entry 35 is the first cell of the second row.
  ASSERT_EQ(drawn.size(), 35u * 29u);
  EXPECT_EQ(drawn[0], (std::vector<u32>{s(-4), s(-5), 9}));
  EXPECT_EQ(drawn[1], (std::vector<u32>{12, s(-5), 4 + 240}));
  EXPECT_EQ(drawn[34][0], s(-4 + 34 * 16));
  EXPECT_EQ(drawn[35], (std::vector<u32>{s(-4), 11, 17}));
  EXPECT_EQ(drawn.back()[1], s(-5 + 28 * 16));
  // The position is left where a next row would start: x back at -4 and y one row below the last
  // drawn, at 459.
  EXPECT_EQ(get(W::terrain_cell_x), -4);
  EXPECT_EQ(get(W::terrain_cell_y), -5 + 29 * 16);
  EXPECT_EQ(get(W::map_row_counter), 0);
  EXPECT_EQ(get(W::map_column_counter), 0);

  t.forget_calls();
  // 80 lines fewer take away five rows of 16, from 29 to 24.
  put(W::screen_height, 400);
  run(W::draw_map_tiles);
  EXPECT_EQ(calls_of(W::draw_tile_high_res).size(), 35u * 24u);
}

TEST_F(DrawingDriver, TheSkippedTileLeavesAGapAndTheNextCellMovesOn) {
  const u32 cell = W::tile_map + 0x100;
  set_byte(cell, 0x10);
  set_byte(cell + layer_2, 0x80);  // tile 256: 256 x 64 = 0x4000
  set_byte(cell + 1, 0x10);        // tile 16, a different tile with the same first-layer byte
  put(W::skip_tile_word, 0x4000);
  put(W::terrain_cell_x, 100);
  put(W::terrain_cell_y, 50);
  t.poison_registers();
  t.c.esi = cell;
  const CpuState before = t.c;
  run(W::draw_map_cell);
  // Skipping must still advance esi by one and x by 16, or the rest of the row would be drawn one
  // cell to the left.
  EXPECT_TRUE(calls_of(W::draw_tile_high_res).empty());
  EXPECT_EQ(t.c.esi, cell + 1);
  expect_registers_kept(before, kept_registers::esi);
  EXPECT_EQ(get(W::terrain_cell_x), 116);
  // Continues from the esi and x the first call left. Tile 16 gives 16 x 64 = 0x400, which differs
  // from the skipped 0x4000, so it is drawn.
  run(W::draw_map_cell);
  EXPECT_EQ(arguments_of(W::draw_tile_high_res, 3), (std::vector<std::vector<u32>>{{116, 50, 16}}));
  EXPECT_EQ(get(W::terrain_cell_x), 132);
  EXPECT_EQ(t.c.esi, cell + 2);
}

TEST_F(DrawingDriver, RunsAreClippedToTheViewsWidthAndHeight) {
  struct Case {
    i32 x, y;
    u32 length;
    std::vector<u32> drawn;  // x, y, length of the primitive's call; none when empty
  };
  // From x = -10 a length of 15 loses its first 10 pixels and keeps 5, while a length of 10 ends
  // at -1 and draws nothing. The last row shows that x is signed and the length unsigned: -32768 +
  // 65535 = 32767, cut to the full 640.
  const Case horizontal[] = {
      {-10, 7, 15, {0, 7, 5}},    {630, 7, 20, {630, 7, 10}}, {5, 7, 20, {5, 7, 20}}, {-10, 7, 10, {}},
      {640, 7, 5, {}},            {5, -1, 20, {}},            {5, 480, 20, {}},       {5, 479, 1, {5, 479, 1}},
      {5, 7, 0, {}},              {0, 0, 640, {0, 0, 640}},   {-32768, 3, 65535, {0, 3, 640}},
  };
  for (const Case& k : horizontal) {
    t.forget_calls();
    // The upper halves are filled with junk to show that coordinates and length are taken from the
    // low 16 bits and the colour from the low 8, giving 0x3C.
    run_keeping(W::draw_clipped_hline, 0xAAAA0000u | (s(k.x) & 0xFFFF), 0xBBBB0000u | (s(k.y) & 0xFFFF),
                0xCCCC0000u | k.length, 0xDDDDDD3Cu);
    const auto drawn = arguments_of(W::draw_hline_high_res, 4);
    if (k.drawn.empty()) {
      EXPECT_TRUE(drawn.empty()) << k.x << "," << k.y << " " << k.length;
    } else {
      ASSERT_EQ(drawn.size(), 1u) << k.x << "," << k.y << " " << k.length;
      EXPECT_EQ(drawn[0], (std::vector<u32>{k.drawn[0], k.drawn[1], k.drawn[2], 0x3C}));
    }
  }
  // Downwards the roles of x and y change places.
  const Case vertical[] = {{7, -10, 15, {7, 0, 5}}, {7, 470, 20, {7, 470, 10}}, {640, 5, 3, {}}, {-1, 5, 3, {}}};
  for (const Case& k : vertical) {
    t.forget_calls();
    run_keeping(W::draw_clipped_vline, s(k.x) & 0xFFFF, s(k.y) & 0xFFFF, k.length, 0x91);
    const auto drawn = arguments_of(W::draw_vline_high_res, 4);
    if (k.drawn.empty()) {
      EXPECT_TRUE(drawn.empty()) << k.x << "," << k.y;
    } else {
      ASSERT_EQ(drawn.size(), 1u) << k.x << "," << k.y;
      EXPECT_EQ(drawn[0], (std::vector<u32>{k.drawn[0], k.drawn[1], k.drawn[2], 0x91}));
    }
  }
  EXPECT_TRUE(calls_of(W::draw_hline_high_res).empty());
}

TEST_F(DrawingDriver, RectanglesFillFromTheirTopLeftCornerWhicheverCornersAreGiven) {
  t.poison_registers();
  // The corners arrive as (50, 40) and (10, 20), bottom right first, and the colour is the low
  // byte of ebp. Both edges count: 40 - 20 + 1 = 21 rows of 50 - 10 + 1 = 41 pixels.
  t.c.eax = 50, t.c.ebx = 40, t.c.ecx = 10, t.c.edx = 20, t.c.ebp = 0x12345607;
  run(W::fill_rectangle_win);
  const auto rows = arguments_of(W::draw_hline_high_res, 4);
  ASSERT_EQ(rows.size(), 21u);
  for (u32 i = 0; i < rows.size(); ++i) EXPECT_EQ(rows[i], (std::vector<u32>{10, 20 + i, 41, 7})) << i;
  EXPECT_EQ(t.c.ebp, 0x12345607u);
  // One corner twice: a single pixel.
  t.forget_calls();
  // ebp still holds the colour, since the fill gives it back unchanged.
  t.c.eax = 3, t.c.ebx = 4, t.c.ecx = 3, t.c.edx = 4;
  run(W::fill_rectangle_win);
  EXPECT_EQ(arguments_of(W::draw_hline_high_res, 4), (std::vector<std::vector<u32>>{{3, 4, 1, 7}}));
}

TEST_F(DrawingDriver, PointsGoThroughAOnePixelRunOrThePointPrimitive) {
  run_keeping(W::plot_clipped_point_win, 30, 40, 0x11110003, 0x22);
  // 0xFFFF is x = -1, which the clipped form drops, so just the first point is recorded.
  run_keeping(W::plot_clipped_point_win, 0xFFFF, 40, 0x11110003, 0x22);
  EXPECT_EQ(arguments_of(W::draw_hline_high_res, 4), (std::vector<std::vector<u32>>{{30, 40, 1, 0x22}}));
  // This form does no clipping: 0xFFFE is passed on as -2, with the low byte of 0x4321 as colour.
  run_keeping(W::plot_point_win, 0xFFFE, 9, 0, 0x4321);
  EXPECT_EQ(arguments_of(W::plot_dot_high_res, 3), (std::vector<std::vector<u32>>{{s(-2), 9, 0x21}}));
}

TEST_F(DrawingDriver, FullScreenViewCoversTheWholeScreenIn400Or480Lines) {
  stub(W::empty_driver_routine);
  for (const bool lines400 : {true, false}) {
    // The six geometry dwords start one byte after the line-mode flag and so are unaligned. The
    // 0xEE filling makes every dword that is not written stand out.
    recomp::fill_guest(t.c, W::screen_window + 1, 0xEE, 24);
    recomp::fill_guest(t.c, W::view_clip_bounds, 0xEE, 16);
    set_byte(W::screen_window, lines400 ? 1 : 0);
    run_keeping(W::set_full_screen_view, 1, 2, 3, 4);
    const u32 height = lines400 ? 400 : 480;
    // The last two values are the size in 16-pixel units: 640 / 16 = 40, then 400 / 16 = 25 or 480
    // / 16 = 30.
    const u32 geometry[] = {0, 0, 640, height, 40, lines400 ? 25u : 30u};
    for (u32 i = 0; i < 6; ++i) EXPECT_EQ(dword(W::screen_window + 1 + 4 * i), geometry[i]) << i;
    const u32 view[] = {0, 0, 640, height};
    for (u32 i = 0; i < 4; ++i) EXPECT_EQ(dword(W::view_clip_bounds + 4 * i), view[i]) << i;
  }
  EXPECT_EQ(calls_of(W::empty_driver_routine).size(), 2u);
}

TEST_F(DrawingDriver, ImagesAreMadeReadyThenDrawnWithTheModeFlagAsZeroOrOne) {
  std::vector<u32> ready;
  // Notes the ecx of the call just recorded, to show that the image number is there as well as on
  // the stack.
  stub(W::ensure_image_loaded, {.body = [&](CpuState&) { ready.push_back(t.calls().back().ecx); },
                                .kept = kept_registers::none});
  // The low words are x = -5, y = 7 and image 184, widened with their sign before they are passed
  // on.
  run_keeping(W::draw_image_win, 0x7777FFFB, 0x88880007, 0x999900B8, 0);
  // A flag of 2 must reach the primitive as 1, and 0 as 0.
  put(W::image_mode_flag, 2);
  // The three short jumps run the same drawer.
  for (const recomp::Routine entry : {W::draw_image_win_jump_1, W::draw_image_win_jump_2, W::draw_image_win_jump_3})
    run_keeping(entry, 1, 2, 3, 0);
  EXPECT_EQ(ready, (std::vector<u32>{184, 3, 3, 3}));
  const auto loaded = calls_of(W::ensure_image_loaded);
  // The loader takes number, y, x, while the drawing primitive takes x, y, number.
  EXPECT_EQ(loaded[0].arguments[0], 184u);
  EXPECT_EQ(loaded[0].arguments[1], 7u);
  EXPECT_EQ(loaded[0].arguments[2], s(-5));
  const auto drawn = arguments_of(W::draw_image_recoloured_high_res, 4);
  ASSERT_EQ(drawn.size(), 4u);
  EXPECT_EQ(drawn[0], (std::vector<u32>{s(-5), 7, 184, 0}));
  EXPECT_EQ(drawn[1], (std::vector<u32>{1, 2, 3, 1}));
}

TEST_F(DrawingDriver, ImagePlanesAreRegroupedOnceAfterTheFlagIsSet) {
  // An odd address, so the regrouping cannot rely on aligned image data.
  constexpr u32 data = 0x3000001;
  // Two rows of one 8-pixel unit, 16 bytes with different values, so any misplaced byte is
  // noticed.
  const u32 pixels = write_image(184, data, 2, 1, {}, [](u32 x, u32 y) { return static_cast<u8>(16 * y + x); });
  std::vector<u8> before;
  for (u32 i = 0; i < 16; ++i) before.push_back(byte(pixels + i));
  put(W::image_load_number, 184);
  const auto run_on_image = [&] {
    t.poison_registers();
    t.c.esi = data;
    const CpuState kept = t.c;
    run(W::regroup_image_planes);
    expect_registers_kept(kept);
  };
  run_on_image();
  for (u32 i = 0; i < 16; ++i) ASSERT_EQ(byte(pixels + i), before[i]) << "flag 0: unchanged";
  // The flag asks for the regrouping and is cleared by it. Without that the next call would
  // shuffle the bytes again.
  set_byte(W::image_prepared_flags + 184, 1);
  run_on_image();
  EXPECT_EQ(byte(W::image_prepared_flags + 184), 0);
  // Every fourth byte is gathered: 0, 4, 8, 12 come first, then 1, 5, 9, 13 and so on, counted
  // over the whole image and not row by row.
  for (u32 k = 0; k < 4; ++k)
    for (u32 i = 0; i < 4; ++i) EXPECT_EQ(byte(pixels + 4 * k + i), before[k + 4 * i]) << k << " " << i;
  std::vector<u8> once;
  for (u32 i = 0; i < 16; ++i) once.push_back(byte(pixels + i));
  run_on_image();
  for (u32 i = 0; i < 16; ++i) EXPECT_EQ(byte(pixels + i), once[i]) << "regrouped once";
}

TEST_F(DrawingDriver, AnImageTooLargeForTheScratchAreaIsLeftAsItIs) {
  constexpr u32 data = 0x3000000;
  // 64 rows of 320 pixels: 20480 bytes, more than the 16384 of the area.
  const u32 pixels = write_image(184, data, 64, 40, {}, [](u32 x, u32 y) { return static_cast<u8>(x ^ y); });
  std::vector<u8> before;
  for (u32 i = 0; i < 20480; ++i) before.push_back(byte(pixels + i));
  // One byte more than the area is filled, as a guard against writing past its end.
  recomp::fill_guest(t.c, W::TextureBuffer, 0x6B, texture_bytes + 1);
  put(W::image_load_number, 184);
  set_byte(W::image_prepared_flags + 184, 1);
  t.c.esi = data;
  run(W::regroup_image_planes);
  // The flag is cleared even though nothing was moved, so the image is not tried again on later
  // calls.
  EXPECT_EQ(byte(W::image_prepared_flags + 184), 0);
  for (u32 i = 0; i <= texture_bytes; ++i) ASSERT_EQ(byte(W::TextureBuffer + i), 0x6B) << i;
  for (u32 i = 0; i < 20480; ++i) ASSERT_EQ(byte(pixels + i), before[i]) << i;
  // The largest image that fits, 16384 bytes, is regrouped.
  const u32 fitting = write_image(184, data, 64, 32, {}, [](u32 x, u32) { return static_cast<u8>(x); });
  const u8 second = byte(fitting + 4);  // x mod 4 = 0, the fifth such byte
  set_byte(W::image_prepared_flags + 184, 1);
  run(W::regroup_image_planes);
  // Byte 4 of the image moves to place 1, and the guard byte after the full area has to survive.
  EXPECT_EQ(byte(fitting + 1), second);
  EXPECT_EQ(byte(W::TextureBuffer + texture_bytes), 0x6B);
}

template <class L>
class ModeFlagImage : public GameModuleHarness<L> {};
TYPED_TEST_SUITE(ModeFlagImage, Releases);

// The DOS blitter clears the flag after its image; either way the flag
// comes back as it was before the call.
TYPED_TEST(ModeFlagImage, TheFlagIsOneForTheDrawAndPutBackAfterIt) {
  using L = TypeParam;
  constexpr recomp::Routine drawer = L::is_dos ? L::draw_sprite_dos : L::draw_image_win;
  std::vector<u8> seen;
  // The stub notes the flag during the draw and, for DOS, clears it as the real drawer would, so
  // the caller cannot get by with leaving it alone.
  this->stub(drawer, {.body = [&](CpuState& c) {
                        seen.push_back(recomp::get(c, L::image_mode_flag));
                        if (L::is_dos) recomp::put(c, L::image_mode_flag, 0);
                      }});
  // 7 has to come back as 7, so the old value must be saved and not rebuilt as 0 or 1.
  for (const u8 before : {0, 7}) {
    this->put(L::image_mode_flag, before);
    this->t.poison_registers();
    const CpuState kept = this->t.c;
    this->run(L::draw_image_with_mode_flag);
    this->expect_registers_kept(kept);
    EXPECT_EQ(this->get(L::image_mode_flag), before);
  }
  EXPECT_EQ(seen, (std::vector<u8>{1, 1}));
  const auto calls = this->calls_of(drawer);
  ASSERT_EQ(calls.size(), 2u);
  EXPECT_EQ(calls[0].eax, 0x11110000u) << "the drawer sees the caller's registers";
}

}  // namespace
}  // namespace kolv
