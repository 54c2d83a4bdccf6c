// Glide's frames in the game window: every buffer swap is paced to the
// display and presents; the processor's frame reaches the window as it is
// through a streaming texture of the buffers' size, the graphics card's
// through the OpenGL presenter; and the script's pictures take it.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdlib>

#include "glide_test_support.h"
#include "host/video/host_video.h"
#include "host/video/presentation.h"
#include "host/video/screen_capture.h"

namespace recomp {
namespace {

using namespace std::chrono_literals;
using ::testing::Contains;
using ::testing::internal::CaptureStderr;
using ::testing::internal::CaptureStdout;
using ::testing::internal::GetCapturedStderr;
using ::testing::internal::GetCapturedStdout;

constexpr std::chrono::nanoseconds frame_period{16'667'000};

// A picture of 4 x 4 blocks in many colours (0x00RRGGBB), so that a texel
// fetched a little off its centre still gives the block's colour.
u32 block_colour(std::size_t x, std::size_t y) { return static_cast<u32>((y / 4 * 997 + x / 4) * 2654435761u) >> 8; }

struct GlideShownTest : ::testing::Test {
  testing::StandinSdl sdl;
  testing::GlideMachine g;

  // The game window, drawn by the processor ("cpu") or through OpenGL
  // ("gpu"), 1280 x 960.
  void open_window(const char* drawing) { ASSERT_TRUE(g.open_window(sdl, drawing)); }

  // Fills the back buffer with the block picture.
  void draw_blocks() {
    GlideState& s = g.glide();
    std::vector<u32>& back = s.colour[s.back_index];
    for (std::size_t y = 0; y < s.height; ++y)
      for (std::size_t x = 0; x < s.width; ++x) back[y * s.width + x] = block_colour(x, y);
  }

  int presents() const {
    int n = 0;
    for (const std::string& line : sdl.calls()) n += line == "SDL_RenderPresent" || line == "SDL_GL_SwapWindow";
    return n;
  }
};

TEST_F(GlideShownTest, EverySwapIsPacedToTheDisplayOpenOrNot) {
  const MonotonicClock::time_point begin = g.clock.now;
  g.call("_grBufferSwap@4", {1});  // closed: paced all the same
  ASSERT_EQ(g.clock.sleeps.size(), 1u);
  EXPECT_EQ(g.clock.now - begin, frame_period);

  g.open();
  for (int frame = 2; frame <= 4; ++frame) {
    g.clock.now += 3ms;  // the game's work on a frame
    g.call("_grBufferSwap@4", {1});
    EXPECT_EQ(g.clock.now - begin, frame * frame_period) << frame;
  }
  EXPECT_EQ(g.clock.sleeps.size(), 4u);
  EXPECT_NEAR(g.t.machine.idle_seconds, 0.016667 + 3 * 0.013667, 1e-9);

  // A frame slower than the display's isn't held back.
  g.clock.now += 40ms;
  g.call("_grBufferSwap@4", {1});
  EXPECT_EQ(g.clock.sleeps.size(), 4u);
  EXPECT_EQ(g.t.machine.directdraw.last_frame_instant, g.clock.now);
  EXPECT_EQ(g.glide().frame_count, 4u);
}

TEST_F(GlideShownTest, TheProcessorsWindowShowsTheFrontBufferThroughATextureOfItsSize) {
  open_window("cpu");
  g.open(2, 1);
  EXPECT_THAT(sdl.calls(), Contains("SDL_CreateTexture 0x16161804 1 1280x960"));
  const HostVideo& v = *g.t.machine.video;
  EXPECT_EQ(v.texture_format, sdl3::pixelformat_xrgb8888);
  EXPECT_EQ(v.texture_width, 1280u);
  EXPECT_EQ(v.texture_height, 960u);

  draw_blocks();
  g.call("_grBufferSwap@4", {1});
  EXPECT_EQ(presents(), 1);
  int w, h;
  std::vector<u32> shown = sdl.shown(w, h);
  ASSERT_EQ(w, 1280);
  ASSERT_EQ(h, 960);
  int differing = 0;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) differing += shown[y * w + x] != (0xFF000000u | block_colour(x, y));
  EXPECT_EQ(differing, 0);

  // Only a swap makes a new Glide frame: not a DirectDraw flip, and no
  // refresh however long the game draws nothing.
  g.t.machine.directdraw.flip_counter += 3;
  g.clock.now += 200ms;
  present_and_pump_events(g.t.c);
  EXPECT_EQ(presents(), 1);
  g.call("_grBufferSwap@4", {1});  // the other buffer, still black
  EXPECT_EQ(presents(), 2);
  shown = sdl.shown(w, h);
  EXPECT_EQ(shown[480 * 1280 + 640], 0xFF000000u);
  EXPECT_EQ(g.t.machine.video->last_kind, shown_glide_frame);
}

TEST_F(GlideShownTest, WithoutItsTextureGlideIsntShown) {
  open_window("cpu");
  sdl.fail("SDL_CreateTexture");
  CaptureStderr();
  g.open(1, 1);
  EXPECT_EQ(GetCapturedStderr(), "Glide's frames can't be shown: the window gave no 640x480 texture\n");
  EXPECT_EQ(g.t.machine.video->texture_format, sdl3::pixelformat_rgb565);  // the 2D texture stays
  draw_blocks();
  g.call("_grBufferSwap@4", {1});
  EXPECT_EQ(presents(), 0);
  EXPECT_FALSE(sdl.called("SDL_UpdateTexture"));
}

TEST_F(GlideShownTest, TheOpenGLPresenterShowsTheGraphicsCardsFrame) {
  open_window("gpu");
  if (g.t.machine.video->mode == PresentMode::processor)
    GTEST_SKIP() << "no OpenGL context can be made here (Mesa's EGL is needed)";
  CaptureStderr();
  EXPECT_EQ(g.open(2, 1), "Glide at 1280x960, drawn by the graphics card\n");
  EXPECT_EQ(GetCapturedStderr(), "");
  EXPECT_FALSE(sdl.called("SDL_CreateTexture"));
  EXPECT_TRUE(g.glide().colour[0].empty());

  // The block picture through the frame buffer: each guest pixel becomes a
  // 2 x 2 block, so the blocks are 4 x 4 guest pixels here.
  const auto guest_colour = [](std::size_t x, std::size_t y) {
    const u32 c = block_colour(x * 2, y * 2);
    return static_cast<u16>(((c >> 8) & 0xF800) | ((c >> 5) & 0x07E0) | ((c >> 3) & 0x001F));
  };
  constexpr u32 record = 0x300000;
  g.call("_grLfbLock@24", {1, 1, 0, 0, 0, record});
  const u32 lfb = g.glide().lfb_address;
  for (u32 y = 0; y < 480; ++y)
    for (u32 x = 0; x < 640; ++x) {
      const u16 p = guest_colour(x, y);
      wr16(g.t.c, lfb + 2 * (y * 640 + x), p == 0xF81F ? 0xF81E : p);
    }
  g.call("_grLfbUnlock@8", {1, 1});
  g.call("_grBufferSwap@4", {1});
  EXPECT_EQ(presents(), 1);
  const std::optional<RgbFrame> shown = read_gl_window(g.t.c);
  ASSERT_TRUE(shown);
  ASSERT_EQ(shown->width, 1280u);
  ASSERT_EQ(shown->height, 960u);
  int differing = 0;
  for (std::size_t y = 0; y < 960; ++y)
    for (std::size_t x = 0; x < 1280; ++x) {
      const u8* p = &shown->pixels[(y * 1280 + x) * 3];
      const u16 c = guest_colour(x / 2, y / 2);
      const int expected[3] = {(c >> 11) * 255 / 31, ((c >> 5) & 63) * 255 / 63, (c & 31) * 255 / 31};
      for (int k = 0; k < 3; ++k) differing += std::abs(p[k] - expected[k]) > 1;
    }
  EXPECT_EQ(differing, 0);

  // The script's picture is read back from the graphics card.
  const std::optional<RgbFrame> captured = capture_game_frame(g.t.c);
  ASSERT_TRUE(captured);
  ASSERT_EQ(captured->width, 1280u);
  EXPECT_EQ(captured->pixels, shown->pixels);
}

TEST_F(GlideShownTest, TheScriptsPictureIsTheShownFrame) {
  g.open(1, 1);
  draw_blocks();
  g.call("_grBufferSwap@4", {1});
  std::optional<RgbFrame> frame = capture_game_frame(g.t.c);
  ASSERT_TRUE(frame);
  ASSERT_EQ(frame->width, 640u);
  ASSERT_EQ(frame->height, 480u);
  for (const auto& [x, y] : std::vector<std::pair<std::size_t, std::size_t>>{{0, 0}, {639, 479}, {321, 17}}) {
    const u8* p = &frame->pixels[(y * 640 + x) * 3];
    EXPECT_EQ(u32{p[0]} << 16 | u32{p[1]} << 8 | p[2], block_colour(x, y)) << x << ", " << y;
  }

  // A still picture of DrawDibDraw goes before it.
  g.t.machine.directdraw.video_frame = std::vector<u16>(640 * 480, 0xF800);
  frame = capture_game_frame(g.t.c);
  ASSERT_TRUE(frame);
  EXPECT_EQ(frame->pixels[0], 255);
  EXPECT_EQ(frame->pixels[1], 0);
}

}  // namespace
}  // namespace recomp
