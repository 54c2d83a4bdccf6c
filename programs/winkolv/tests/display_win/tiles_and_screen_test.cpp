/*
 * Runs the guest's tile-surface and screen-copy routines on emulated memory and checks what they
 * leave in guest tables, surfaces and recorded DirectDraw calls. The tile tests cut a patterned
 * 320 x 192 picture into 240 tiles, found through a table of records that each point to a surface,
 * and follow them through building, rebuilding, failure and release. The screen tests move pixels
 * between a surface with its own pitch and a packed 640-byte-row buffer. DirectDraw methods are
 * named by their byte offset in the interface's method table.
 */
#include <vector>

#include "display_fixture.h"
#include "display_win/directx.h"

namespace kolv::testing {
namespace {

using L = Win;
using recomp::rd32;
using recomp::rd8;
using recomp::wr32;
using recomp::wr8;
namespace kept = recomp::testing::kept_registers;

constexpr u32 picture = 0x24000000;

class Tiles : public DisplayTest {
 public:
  Tiles() {
    use_direct_draw();
    // Every byte of the picture tells its place: row * 7 + column, cut to a
    // byte, and never 0.
    for (u32 y = 0; y < 192; ++y)
      for (u32 x = 0; x < 320; ++x) wr8(c, picture + y * 320 + x, value(x, y));
  }
  // The modulo and the + 1 keep results in 1 to 255, so a written pixel can't be mistaken for the
  // 0 of an unwritten one. For example, value(33, 17) is (119 + 33) % 255 + 1 = 153.
  static u8 value(u32 x, u32 y) { return static_cast<u8>((y * 7 + x) % 255 + 1); }
  u32 tile_record(u32 slot) { return rd32(c, L::tile_surface_table + 4 * slot); }
  // Follows the slot's record, so the slot must already be built.
  u32 tile_surface(u32 slot) { return rd32(c, tile_record(slot) + image_surface::surface); }
};

TEST_F(Tiles, TheSecondPictureFillsSlots240To479) {
  put(c, L::display_high_resolution, 1);
  extra_pitch = 8;  // a pitch above the tile's width
  EXPECT_EQ(call(L::build_tile_surfaces, {picture, 240}), 1u);
  EXPECT_EQ(tile_record(239), 0u);
  for (u32 slot = 240; slot < 480; ++slot) ASSERT_NE(tile_record(slot), 0u) << slot;
  const u32 record = tile_record(262);
  EXPECT_EQ(rd32(c, record + image_surface::width), 16u);
  EXPECT_EQ(rd32(c, record + image_surface::height), 16u);
  EXPECT_EQ(rd32(c, record + 12), 0u);
  const u32 s = tile_surface(262);  // row 1, column 2 of the picture's tiles
  EXPECT_EQ(pixel(s, 1, 1), value(33, 17));
  EXPECT_EQ(pixel(s, 0, 0), value(32, 16));
  EXPECT_EQ(pixel(s, 15, 15), value(47, 31));
  for (u32 y = 0; y < 16; ++y)
    for (u32 x = 16; x < 24; ++x) ASSERT_EQ(pixel(s, x, y), 0) << "the bytes beyond the tile stay";
  // On a surface, 0x64 is Lock, 0x80 Unlock and 0x74 SetColorKey: each tile is locked and unlocked
  // once.
  EXPECT_EQ(surface.calls_to(0x64).size(), 240u);
  EXPECT_EQ(surface.calls_to(0x80).size(), 240u);
  EXPECT_TRUE(surface.calls_to(0x74).empty()) << "no colour key";
}

TEST_F(Tiles, LowResolutionTilesAreDoubled) {
  put(c, L::display_high_resolution, 0);
  EXPECT_EQ(call(L::build_tile_surfaces, {picture, 240}), 1u);
  const u32 s = tile_surface(262);
  EXPECT_EQ(rd32(c, tile_record(262) + image_surface::width), 32u);
  // Tile pixel (1, 1) covers the 2 x 2 block from (2, 2), and the tile's last pixel (15, 15) ends
  // at (31, 31).
  for (const u32 y : {2u, 3u})
    for (const u32 x : {2u, 3u}) EXPECT_EQ(pixel(s, x, y), value(33, 17));
  EXPECT_EQ(pixel(s, 31, 31), value(47, 31));
}

TEST_F(Tiles, BuildingAgainReusesTheBlocksAndCopiesAgain) {
  put(c, L::display_high_resolution, 1);
  call(L::build_tile_surfaces, {picture, 0});
  const u32 record = tile_record(5), s = tile_surface(5);
  const auto allocations = allocated.size();
  set_pixel(s, 0, 0, 0xEE);
  put(c, L::display_high_resolution, 0);  // an existing block keeps its size
  call(L::build_tile_surfaces, {picture, 0});
  EXPECT_EQ(allocated.size(), allocations);
  EXPECT_EQ(tile_record(5), record);
  // 0x18 is CreateSurface. The count covers both builds, so the second one created none.
  EXPECT_EQ(direct_draw.calls_to(0x18).size(), 240u);
  EXPECT_EQ(rd32(c, record + image_surface::width), 16u);
  EXPECT_EQ(pixel(s, 0, 0), value(80, 0));
}

TEST_F(Tiles, AFailedLockSkipsTheTileOnly) {
  put(c, L::display_high_resolution, 1);
  answer(surface, 0x64, 0x80004005);
  EXPECT_EQ(call(L::build_tile_surfaces, {picture, 0}), 1u);
  EXPECT_EQ(pixel(tile_surface(0), 0, 0), 0);
  // Without a successful Lock there must be no Unlock, yet the build still reports 1.
  EXPECT_TRUE(surface.calls_to(0x80).empty());
}

TEST_F(Tiles, FailuresEndTheBuildAtTheirTile) {
  put(c, L::display_high_resolution, 1);
  allocation_fails = true;
  EXPECT_EQ(call(L::build_tile_surfaces, {picture, 0}), 0u);
  EXPECT_EQ(tile_record(0), 0u);

  allocation_fails = false;
  // Here the block is allocated before CreateSurface fails, so it has to be freed again and its
  // slot left 0.
  answer(direct_draw, 0x18, 0x80004005);
  EXPECT_EQ(call(L::build_tile_surfaces, {picture, 0}), 0u);
  EXPECT_EQ(tile_record(0), 0u);
  EXPECT_EQ(freed, allocated);
}

TEST_F(Tiles, ReleasingFreesEveryBlockAndReleasesEverySurface) {
  put(c, L::display_high_resolution, 1);
  call(L::build_tile_surfaces, {picture, 0});
  wr32(c, tile_record(7) + image_surface::surface, 0);  // a block without a surface
  // Read before the release, which clears the table. The block without a surface is still freed,
  // in slot order, but gets no Release call, hence 239 against 240.
  const u32 record7 = tile_record(7);
  call(L::release_tile_surfaces);
  EXPECT_EQ(surface.calls_to(8).size(), 239u);
  EXPECT_EQ(freed.size(), 240u);
  EXPECT_EQ(freed[7], record7);
  for (u32 slot = 0; slot < 480; ++slot) ASSERT_EQ(tile_record(slot), 0u);
  EXPECT_EQ(c.esp, recomp::testing::initial_stack_pointer);
}

TEST_F(Tiles, TheLoopEntryGoesOnFromItsSlotAndRestoresTheSavedRegisters) {
  put(c, L::display_high_resolution, 1);
  call(L::build_tile_surfaces, {picture, 240});
  // As inside the loop: the return address, the saved ESI and EDI on the
  // stack, EDI at slot 470 and ESI its value.
  recomp::push32(c, recomp::testing::sentinel_return_address);
  recomp::push32(c, 0x1111);  // saved ESI
  recomp::push32(c, 0x2222);  // saved EDI
  // Slots 470 to 479 remain, so ten blocks are freed and slot 469 keeps its record. EDI was pushed
  // last and must be popped first.
  c.edi = L::tile_surface_table + 4 * 470;
  c.esi = tile_record(470);
  recomp::enter_guest_function(c, L::release_tile_surfaces_loop.address);
  EXPECT_EQ(c.return_check, recomp::testing::sentinel_return_address);
  EXPECT_EQ(freed.size(), 10u);
  EXPECT_NE(tile_record(469), 0u);
  EXPECT_EQ(tile_record(470), 0u);
  EXPECT_EQ(c.esi, 0x1111u);
  EXPECT_EQ(c.edi, 0x2222u);
  EXPECT_EQ(c.esp, recomp::testing::initial_stack_pointer);
}

class ScreenCopy : public DisplayTest {
 public:
  ScreenCopy() { use_direct_draw(); }
  void screen(u32 width, u32 height, i32 pitch) {
    const u32 s = make_surface(width, height, pitch);
    put(c, L::screen_surface, s);
    // Fills the bytes between width and pitch too. The period 251 divides neither 640 nor 1024, so
    // a wrong row step shows: row 1 starts with 21 at pitch 1024, but a step of 640 would read
    // 139.
    for (u32 i = 0; i < static_cast<u32>(pitch) * height; ++i) wr8(c, surface_of(s).pixels + i, i % 251 + 1);
  }
  u8 surface_byte(u32 offset) { return rd8(c, surface_of(get(c, L::screen_surface)).pixels + offset); }
  static constexpr u32 buffer = 0x26000000;
};

TEST_F(ScreenCopy, AWidePitchIsPackedInto640ByteRows) {
  struct Case {
    i32 pitch;
    i32 stride;
  };
  // The stride is the expected step between source rows. At pitch 642, row 1 is expected from byte
  // 640.
  for (const Case k : {Case{1024, 1024}, Case{642, 640}, Case{640, 640}}) {
    SCOPED_TRACE(k.pitch);
    // A new fixture for each pitch keeps the Unlock count at one per case.
    Fresh<ScreenCopy> f;
    f.screen(640, 480, k.pitch);
    f.call(L::copy_screen_to_buffer, {buffer});
    for (const u32 row : {0u, 1u, 479u})
      for (const u32 column : {0u, 1u, 639u})
        ASSERT_EQ(rd8(f.c, buffer + row * 640 + column), f.surface_byte(row * k.stride + column)) << row << column;
    EXPECT_EQ(f.surface.calls_to(0x80).size(), 1u);
  }
}

TEST_F(ScreenCopy, TheBufferGoesBackRowByRow) {
  screen(640, 480, 1024);
  for (u32 i = 0; i < 640 * 480; ++i) wr8(c, buffer + i, 0x5A);
  // Column 700 lies inside the 1024-byte pitch but outside the copied columns. It holds 199, which
  // differs from the fill 0x5A.
  const u8 beyond = surface_byte(700);
  call(L::copy_buffer_to_screen, {buffer});
  EXPECT_EQ(surface_byte(0), 0x5A);
  EXPECT_EQ(surface_byte(639), 0x5A);
  EXPECT_EQ(surface_byte(700), beyond) << "columns beyond 640 are not written";
  EXPECT_EQ(surface_byte(479 * 1024 + 639), 0x5A);
}

TEST_F(ScreenCopy, ASmallerSurfaceIsCopiedOnlyWithinItself) {
  screen(320, 200, 320);
  for (u32 i = 0; i < 640 * 480; ++i) wr8(c, buffer + i, 0x5A);
  const u32 pixels = surface_of(get(c, L::screen_surface)).pixels;
  wr8(c, pixels + 320 * 200, 0x77);  // the byte after the surface
  call(L::copy_buffer_to_screen, {buffer});
  EXPECT_EQ(surface_byte(0), 0x5A);
  EXPECT_EQ(rd8(c, pixels + 320 * 200), 0x77);
  // Row 200 would begin at the 0x77 byte behind the surface, so reading one row too many would
  // replace the 0x5A at buffer row 200.
  call(L::copy_screen_to_buffer, {buffer});
  EXPECT_EQ(rd8(c, buffer + 640 * 200), 0x5A) << "rows below the surface are not read";
}

TEST_F(ScreenCopy, NoSurfaceOrAFailedLockCopiesNothing) {
  call(L::copy_screen_to_buffer, {buffer});
  EXPECT_TRUE(surface.calls().empty());
  screen(640, 480, 640);
  // Lock answers 1, which is nonzero but not negative; that too must stop the copy before any
  // pixel is written.
  answer(surface, 0x64, 1);
  call(L::copy_buffer_to_screen, {buffer});
  EXPECT_TRUE(surface.calls_to(0x80).empty());
  EXPECT_EQ(surface_byte(0), 1);
}

TEST_F(ScreenCopy, TheKeptPictureGoesOnBothBuffers) {
  t.stub(L::present_frame.address);
  std::vector<u32> copies;
  // At entry ESP points to the return address, so the buffer argument is 4 bytes above it.
  t.stub(L::copy_buffer_to_screen.address,
         {.body = [&](CpuState& cpu) { copies.push_back(rd32(cpu, cpu.esp + 4)); }, .kept = kept::callee_saved});
  struct Case {
    u32 suspended, saved, keep;
    bool restored;
  };
  // Restoring needs the display not suspended, a saved buffer and the keep flag set; each later
  // case breaks just one of these.
  const Case cases[] = {{0, buffer, 1, true}, {1, buffer, 1, false}, {0, 0, 1, false}, {0, buffer, 0, false}};
  for (const Case& k : cases) {
    t.forget_calls();
    direct_draw.forget_calls();
    copies.clear();
    put(c, L::display_suspended, k.suspended);
    put(c, L::saved_screen_buffer, k.saved);
    put(c, L::keep_screen_copy, k.keep);
    call(L::restore_saved_screen);
    if (k.restored) {
      // The picture is copied once before and once after presenting, so that both buffers get it.
      // The final call, 0x28, is FlipToGDISurface.
      EXPECT_EQ(called(), (std::vector<u32>{L::copy_buffer_to_screen.address, L::present_frame.address,
                                            L::copy_buffer_to_screen.address, direct_draw.method_address(0x28)}));
      EXPECT_EQ(copies, (std::vector<u32>{buffer, buffer}));
    } else {
      EXPECT_TRUE(called().empty());
    }
  }
}

}  // namespace
}  // namespace kolv::testing
