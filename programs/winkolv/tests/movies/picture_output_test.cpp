// The movie on the screen: the DOS palette upload at the start of a
// vertical retrace, the Windows picture output in its three placements and
// the input polled before each frame.
#include "movies/picture_output.h"

#include "display_win/directx.h"
#include "guest_com_stub.h"
#include "movie_frames_fixture.h"

namespace kolv::testing {
namespace {

using recomp::testing::ComCall;
using recomp::testing::GuestComInterface;
using recomp::testing::PortAccess;

using MoviePaletteDos = MovieFrameMachine<Dos>;

// A retrace already running may have too little time left for 768 bytes, so the routine is
// expected to wait for bit 3 of port 0x3DA to clear and then to rise again before it writes.
TEST_F(MoviePaletteDos, ThePaletteGoesOutAtTheStartOfARetraceWithTheBorderOnEntryZero) {
  auto& c = t.c;
  constexpr u32 palette = 0x00300000;
  std::vector<u8> levels(768);
  // The palette registers take 6 bits a component, so the levels stay within 0 to 63.
  for (u32 i = 0; i < 768; ++i) levels[i] = static_cast<u8>(i % 64);
  levels[0] = 63, levels[1] = 0, levels[2] = 0;
  load(palette, levels);
  // In a retrace twice, then out of it twice, then the next retrace.
  t.script_port(0x3DA, {0x08, 0x08, 0x00, 0x00, 0x08, 0x00});
  t.poison_registers();
  // Set after the poisoning, which would otherwise overwrite the argument.
  c.eax = palette;
  const CpuState before = c;
  run(Dos::set_movie_palette_dos);
  expect_registers_kept(before);
  std::vector<PortAccess> expected;
  // Five of the six scripted values belong to the wait; the sixth is left for the read after the
  // upload.
  for (const u32 v : {0x08, 0x08, 0x00, 0x00, 0x08}) expected.push_back({0x3DA, 1, false, v});
  expected.push_back({0x3C8, 1, true, 0});
  for (const u8 v : levels) expected.push_back({0x3C9, 1, true, v});
  // Read for its side effect: it makes port 0x3C0 take the next byte as an index and not as data.
  expected.push_back({0x3DA, 1, false, 0x00});
  // 0x31 is index 0x11, the border colour, with bit 5 set to keep the picture displayed; the 0x00
  // after it is the palette entry the border takes.
  expected.push_back({0x3C0, 1, true, 0x31});
  expected.push_back({0x3C0, 1, true, 0x00});
  EXPECT_EQ(t.ports(), expected);
}

// A Windows display with a primary surface of 640 x 480 pixels whose rows
// lie further apart than 640 bytes.
class MoviePictureWin : public MovieFrameMachine<Win> {
 protected:
  static constexpr u32 picture = 0x00200000;
  static constexpr u32 pixels = 0x34000000;
  static constexpr u32 pitch = 704;
  // A picture byte can have this value too (x = 79, y = 0 gives 1 + 237 = 238), so the tests look
  // for it only where no picture byte belongs.
  static constexpr u8 untouched = 0xEE;

  MoviePictureWin() {
    surface.method(surface_method::lock, 5, [this](CpuState& cpu, const ComCall& call) {
      // A failing lock returns before it writes, so the caller gets neither a pitch nor a pixel
      // pointer.
      if (lock_result != 0) return lock_result;
      const u32 d = call.argument(2);
      recomp::wr32(cpu, d + surface_description::width, 640);
      recomp::wr32(cpu, d + surface_description::height, 480);
      recomp::wr32(cpu, d + surface_description::pitch, pitch);
      recomp::wr32(cpu, d + surface_description::pixels, pixels);
      // The description's first dword is its size, which the caller has to fill in before the
      // lock; it is kept here for a later check.
      lock_description_size = recomp::rd32(cpu, d);
      return 0u;
    });
    surface.method(surface_method::unlock, 2);
    direct_draw.method(direct_draw_method::wait_for_vertical_blank, 3);
    put(Win::primary_surface, surface.object(0x33000000));
    put(Win::direct_draw_object, direct_draw.object(0x33000100));
    stub(Win::set_directdraw_palette, {.body = {}, .kept = kept::callee_saved});
    // Neighbours differ by 3 across and 7 down, in 8 bits, so a shift by one pixel or one line
    // shows. For x = 100, y = 10 the byte is 371 - 256 = 115.
    for (u32 i = 0; i < 320 * 200; ++i) set_byte(picture + i, static_cast<u8>(1 + (i % 320) * 3 + (i / 320) * 7));
    clear_surface();
  }

  void clear_surface() {
    // Fills the whole pitch, four bytes at a time, so that writes past a row's 640 bytes can be
    // seen as well.
    for (u32 i = 0; i < pitch * 480; i += 4) set_dword(pixels + i, untouched * 0x01010101u);
  }

  void show() {
    recomp::push_arguments(t.c, {picture});
    t.poison_registers();
    const CpuState before = t.c;
    // A failure here leaves only this helper; the calling test goes on to its own checks.
    ASSERT_TRUE(t.run(Win::show_movie_picture_win.address));
    // EAX, ECX and EDX are the scratch registers of the C calling convention, so these three may
    // change.
    expect_registers_kept(before, kept::eax | kept::ecx | kept::edx);
    // The caller removes the argument; a routine that popped it itself would leave the stack
    // pointer 4 too high.
    t.c.esp += 4;
    EXPECT_EQ(t.c.esp, recomp::testing::initial_stack_pointer);
  }
  u8 source(u32 x, u32 y) { return byte(picture + 320 * y + x); }
  u8 shown(u32 x, u32 y) { return byte(pixels + pitch * y + x); }

  GuestComInterface surface{t, {0x33100000, 0x33200000}};
  GuestComInterface direct_draw{t, {0x33300000, 0x33400000}};
  u32 lock_result = 0;
  u32 lock_description_size = 0;
};

TEST_F(MoviePictureWin, ModeOneDoublesEachPixelAcrossAndDown) {
  put(Win::movie_display_mode, 1);
  show();
  for (u32 y = 0; y < 200; ++y)
    for (u32 x = 0; x < 320; ++x) {
      const u8 v = source(x, y);
      ASSERT_EQ(shown(2 * x, 40 + 2 * y), v) << x << ", " << y;
      ASSERT_EQ(shown(2 * x + 1, 40 + 2 * y), v) << x << ", " << y;
      ASSERT_EQ(shown(2 * x, 41 + 2 * y), v) << x << ", " << y;
      ASSERT_EQ(shown(2 * x + 1, 41 + 2 * y), v) << x << ", " << y;
    }
  EXPECT_EQ(shown(0, 39), untouched);
  EXPECT_EQ(shown(639, 440), untouched);
  EXPECT_EQ(shown(640, 100), untouched);  // the bytes after a row's 640
}

TEST_F(MoviePictureWin, ModeZeroDoublesAcrossAndLeavesTheLinesBetween) {
  put(Win::movie_display_mode, 0);
  show();
  for (u32 y = 0; y < 200; ++y)
    for (u32 x = 0; x < 320; ++x) {
      const u8 v = source(x, y);
      ASSERT_EQ(shown(2 * x, 40 + 2 * y), v) << x << ", " << y;
      ASSERT_EQ(shown(2 * x + 1, 40 + 2 * y), v) << x << ", " << y;
      ASSERT_EQ(shown(2 * x, 41 + 2 * y), untouched) << x << ", " << y;
    }
}

TEST_F(MoviePictureWin, ModeTwoShowsThePictureUnscaledInTheMiddle) {
  put(Win::movie_display_mode, 2);
  show();
  for (u32 y = 0; y < 200; ++y)
    for (u32 x = 0; x < 320; ++x) ASSERT_EQ(shown(160 + x, 160 + y), source(x, y)) << x << ", " << y;
  // One probe just outside each edge: left, right, above and below.
  EXPECT_EQ(shown(159, 160), untouched);
  EXPECT_EQ(shown(480, 160), untouched);
  EXPECT_EQ(shown(160, 159), untouched);
  EXPECT_EQ(shown(160, 360), untouched);
}

TEST_F(MoviePictureWin, EveryFrameWaitsUploadsThePaletteLocksAndUnlocks) {
  for (const u32 mode : {0u, 1u, 2u, 0xFFFFFFFFu}) {
    put(Win::movie_display_mode, mode);
    // Three separate recorders, each emptied so that the counts below are those of one mode.
    t.forget_calls();
    surface.forget_calls();
    direct_draw.forget_calls();
    clear_surface();
    show();
    ASSERT_EQ(direct_draw.calls().size(), 1u) << mode;
    // The first argument of a COM call is the object itself; the 1 asks to wait for the start of
    // the blank.
    EXPECT_EQ(direct_draw.calls()[0].arguments, (std::vector<u32>{get(Win::direct_draw_object), 1, 0})) << mode;
    const auto palettes = calls_of(Win::set_directdraw_palette);
    ASSERT_EQ(palettes.size(), 1u) << mode;
    EXPECT_EQ(palettes[0].arguments[0], Win::movie_shown_palette) << mode;
    ASSERT_EQ(surface.calls().size(), 2u) << mode;
    EXPECT_EQ(surface.calls()[0].offset, surface_method::lock);
    EXPECT_EQ(surface.calls()[0].argument(1), 0u);
    // No rectangle means the whole surface, and flag 1 lets the lock wait while the surface is
    // busy.
    EXPECT_EQ(surface.calls()[0].argument(3), 1u);
    EXPECT_EQ(lock_description_size, 108u);
    EXPECT_EQ(surface.calls()[1].offset, surface_method::unlock);
    EXPECT_EQ(surface.calls()[1].argument(1), 0u);
  }
  // Any other mode (the last one) draws nothing.
  EXPECT_EQ(shown(0, 40), untouched);
  // Modes 0 and 1 would start at the first probe and mode 2 at this one; the clearing in each
  // round removed what they drew.
  EXPECT_EQ(shown(160, 160), untouched);
}

TEST_F(MoviePictureWin, WithoutASurfaceNothingHappensAndAFailedLockSkipsThePicture) {
  put(Win::movie_display_mode, 2);
  const u32 primary = get(Win::primary_surface);
  put(Win::primary_surface, 0);
  show();
  // The DirectDraw object is still set here, so the missing surface alone prevents both the wait
  // and the palette upload.
  EXPECT_TRUE(t.calls().empty());
  EXPECT_TRUE(direct_draw.calls().empty());

  put(Win::primary_surface, primary);
  put(Win::direct_draw_object, 0);
  lock_result = 0x887601C2;
  show();
  // The palette goes out before the lock, so a failed lock does not hold it back.
  EXPECT_EQ(calls_of(Win::set_directdraw_palette).size(), 1u);
  ASSERT_EQ(surface.calls().size(), 1u);  // the lock, no unlock
  EXPECT_EQ(shown(160, 160), untouched);
  EXPECT_TRUE(direct_draw.calls().empty());  // no DirectDraw object, no wait
}

using MovieInputWin = MovieFrameMachine<Win>;

TEST_F(MovieInputWin, TheInputIsPolledKeysMouseThenOneMessage) {
  u32 answer = 0;
  stub(Win::read_keyboard_state, {.body = {}, .kept = kept::callee_saved});
  stub(Win::query_mouse, {.body = {}, .kept = kept::callee_saved});
  // The answer is captured by reference, so each round of the loop changes what this one stub
  // returns.
  stub(Win::pump_window_message, {.body = [&answer](CpuState& c) { c.eax = answer; }, .kept = kept::callee_saved});
  stub(Win::quit_game_win);
  for (const u32 quit : {0u, 1u}) {
    t.forget_calls();
    answer = quit;
    run(Win::poll_movie_input_win);
    std::vector<u32> expected{Win::read_keyboard_state.address, Win::query_mouse.address,
                              Win::pump_window_message.address};
    if (quit) expected.push_back(Win::quit_game_win.address);
    EXPECT_EQ(calls(), expected) << quit;
    EXPECT_EQ(calls_of(Win::query_mouse)[0].arguments[0], 0u);
    if (quit) {
      // Reached by a jump: it would return to the poll's caller.
      EXPECT_EQ(calls_of(Win::quit_game_win)[0].return_address, recomp::testing::sentinel_return_address);
    }
  }
}

TEST_F(MovieInputWin, EachFrameIsPolledThenShownFromTheFrameBuffer) {
  put(Win::frame_buffer, 0x00250000);
  stub(Win::poll_movie_input_win, {.body = {}, .kept = kept::callee_saved});
  stub(Win::show_movie_picture_win, {.body = {}, .kept = kept::callee_saved});
  run(Win::poll_and_show_movie_win);
  EXPECT_EQ(calls(), (std::vector<u32>{Win::poll_movie_input_win.address, Win::show_movie_picture_win.address}));
  // The picture's address is the value stored in the frame buffer variable, not the address of
  // that variable.
  EXPECT_EQ(calls_of(Win::show_movie_picture_win)[0].arguments[0], 0x00250000u);
}

}  // namespace
}  // namespace kolv::testing
