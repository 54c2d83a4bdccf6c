// Presentation and the event pump on the SDL3 stand-in: which frame is due,
// the letterboxed picture as the window shows it, the frame counter, and
// host events turned into window coordinates of the picture.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "guest_harness.h"
#include "host/ddraw/directdraw.h"
#include "host/machine_state.h"
#include "host/video/host_video.h"
#include "host/video/presentation.h"
#include "scoped_environment.h"
#include "user32_windows_test_support.h"
#include "video_test_support.h"

namespace recomp {
namespace {

using namespace std::chrono_literals;
using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::internal::CaptureStdout;
using ::testing::internal::GetCapturedStdout;

constexpr u32 black = 0xFF000000u;

// The stand-in widens 5-6-5 pixels to 8 bits by rounding, as graphics
// hardware does.
u32 widened(u16 p) {
  const u32 r = ((p >> 11) * 255 + 15) / 31, g = (((p >> 5) & 0x3F) * 255 + 31) / 63, b = ((p & 0x1F) * 255 + 15) / 31;
  return 0xFF000000u | r << 16 | g << 8 | b;
}

struct PresentTest : ::testing::Test {
  testing::FakeDisplayClock clock;
  testing::StandinSdl sdl;
  testing::ScopedEnvironment environment;
  testing::GuestHarness t;
  u32 primary = 0;

  // A window where the processor draws, and an 8-bit primary of 640 x 480
  // whose pixel (x, y) is x / 8 + y / 8 through the grey ramp.
  explicit PresentTest(const char* glide = "cpu") {
    environment.set("RECOMP_GLIDE", glide);
    environment.unset("RECOMP_NO_VSYNC");
    environment.unset("RECOMP_FULLSCREEN");
    CaptureStdout();
    t.machine.video = create_game_window_on(sdl.library, "Kolv", {});
    GetCapturedStdout();
    t.machine.directdraw.display_bits_per_pixel = 8;
    primary = create_surface(t.c, 640, 480);
    t.machine.directdraw.primary = primary;
    const u32 pixels = t.machine.directdraw.surfaces.at(primary).pixels;
    for (u32 y = 0; y < 480; ++y)
      for (u32 x = 0; x < 640; ++x) t.c.memory[pixels + y * 640 + x] = static_cast<u8>(x / 8 + y / 8);
    sdl.clear_calls();
  }

  u16 picture(u32 x, u32 y) const {
    const u8 v = static_cast<u8>(x / 8 + y / 8);
    return static_cast<u16>((v >> 3) << 11 | (v >> 2) << 5 | (v >> 3));
  }

  int presents() const {
    int n = 0;
    for (const std::string& line : sdl.calls()) n += line == "SDL_RenderPresent";
    return n;
  }

  void pump() { present_and_pump_events(t.c); }
};

TEST_F(PresentTest, ANewFrameIsShownOnceAndLetterboxed) {
  ASSERT_TRUE(t.machine.video);
  pump();  // nothing shown yet: the first frame is due
  EXPECT_EQ(presents(), 1);
  pump();
  EXPECT_EQ(presents(), 1);
  t.machine.directdraw.flip_counter += 2;  // two flips between two checks
  pump();
  pump();
  EXPECT_EQ(presents(), 2);

  int w, h;
  std::vector<u32> shown = sdl.shown(w, h);
  ASSERT_EQ(w, 1280);
  ASSERT_EQ(h, 960);
  for (const auto& [x, y] : std::vector<std::pair<u32, u32>>{{0, 0}, {1279, 959}, {640, 480}, {17, 923}})
    EXPECT_EQ(shown[y * 1280 + x], widened(picture(x / 2, y / 2))) << x << ", " << y;

  // A wide window: black bars left and right of a 1440 x 1080 picture.
  sdl.set_window_size(1920, 1080);
  t.machine.directdraw.flip_counter++;
  pump();
  shown = sdl.shown(w, h);
  EXPECT_EQ(shown[0], black);
  EXPECT_EQ(shown[239], black);
  EXPECT_EQ(shown[1080 * 1920 - 1], black);
  EXPECT_EQ(shown[240], widened(picture(0, 0)));
  EXPECT_EQ(shown[1079 * 1920 + 1679], widened(picture(639, 479)));

  // A minimised window gets nothing, and nothing breaks.
  sdl.set_window_size(0, 0);
  t.machine.directdraw.flip_counter++;
  pump();
  EXPECT_EQ(presents(), 4);
}

TEST_F(PresentTest, WithoutNewFramesTheWindowRefreshesAfterFiftyMilliseconds) {
  pump();
  HostVideo& v = *t.machine.video;
  const MonotonicClock::time_point first = v.last_present;
  clock.now = t.machine.directdraw.last_frame_instant + 49ms;
  pump();
  EXPECT_EQ(presents(), 1);
  clock.now = t.machine.directdraw.last_frame_instant + 50ms;
  pump();
  EXPECT_EQ(presents(), 2);
  ASSERT_EQ(v.frame_times.count, 1u);
  const float since_first = std::chrono::duration<float, std::milli>(clock.now - first).count();
  EXPECT_FLOAT_EQ(v.frame_times.at(0), since_first);
  clock.now += 16ms;  // less than a period since that refresh
  pump();
  EXPECT_EQ(presents(), 2);
  clock.now += 1ms;
  pump();
  EXPECT_EQ(presents(), 3);
  EXPECT_EQ(v.frame_times.count, 2u);
}

TEST_F(PresentTest, NothingIsDueWithoutAPrimary) {
  t.machine.directdraw.primary = 0;
  pump();
  EXPECT_EQ(presents(), 0);
  EXPECT_EQ(t.machine.video->last_kind, shown_2d_frame);  // the frame was due all the same
}

TEST_F(PresentTest, TheFrameCounterOverlay) {
  HostVideo& v = *t.machine.video;
  v.stats_visible = true;
  for (float ms : {16.7f, 16.6f, 40.0f, 60.0f}) v.frame_times.push(ms);
  pump();
  const std::vector<std::string> calls = sdl.calls();
  EXPECT_THAT(calls, Contains("SDL_RenderFillRect 2 2 176 78"));
  EXPECT_THAT(calls, Contains("SDL_RenderDebugText 4 4 30 FPS 33.3 ms max 60"));
  EXPECT_THAT(calls, Contains("SDL_RenderDebugText 4 15 display 0.0 ms"));

  // The graph: one bar per frame time, green, yellow and red by height.
  int w, h;
  const std::vector<u32> shown = sdl.shown(w, h);
  const auto at = [&](float x, float y) { return shown[static_cast<int>(y * 2) * w + static_cast<int>(x * 2)]; };
  EXPECT_EQ(at(4, 70) & 0xFFFFFF, 0x3CDC3Cu);
  EXPECT_EQ(at(6, 70) & 0xFFFFFF, 0xF0C83Cu);
  EXPECT_EQ(at(7, 70) & 0xFFFFFF, 0xF0323Cu);
}

TEST_F(PresentTest, EventsArriveInThePicturesCoordinates) {
  HostVideo& v = *t.machine.video;
  v.relative_mouse = true;
  sdl.set_window_size(1280, 960);
  sdl.push(testing::motion_event(10, -6, 100, 100));  // 2 window pixels to a picture pixel
  sdl.push(testing::key_event(true, 'q', 20));
  pump();
  EXPECT_EQ(t.machine.window.pointer_x, 325u);
  EXPECT_EQ(t.machine.window.pointer_y, 237u);
  EXPECT_EQ(t.machine.window.message_queue.size(), 3u);  // move, key down, character

  // No window: no event is taken.
  t.machine.video.reset();
  sdl.push(testing::key_event(true, 'q', 20));
  pump();
  EXPECT_EQ(t.machine.window.message_queue.size(), 3u);
}

struct GlPresentTest : PresentTest {
  GlPresentTest() : PresentTest("gpu") {}
};

TEST_F(GlPresentTest, FramesAreSwappedAndClicksMappedIntoTheLetterbox) {
  if (!t.machine.video || t.machine.video->mode == PresentMode::processor)
    GTEST_SKIP() << "no OpenGL context can be made here (Mesa's EGL is needed)";
  HostVideo& v = *t.machine.video;
  pump();
  EXPECT_TRUE(sdl.called("SDL_GL_SwapWindow"));
  EXPECT_EQ(v.mode, PresentMode::gl);  // no movie file open

  // In OpenGL modes the runtime maps the window itself: a click at the centre
  // of a 1280 x 1024 window is the centre of the picture.
  sdl.set_window_size(1280, 1024);
  sdl.push(testing::button_event(true, 1, 640, 512));
  sdl.push(testing::motion_event(2, 2, 640, 512));
  pump();
  ASSERT_FALSE(t.machine.window.message_queue.empty());
  EXPECT_EQ(t.machine.window.message_queue.front(), (QueuedMessage{0x201, 1, 320 + 240 * 65536}));
  EXPECT_TRUE(v.press_guard);
  EXPECT_FLOAT_EQ(v.press_motion_x, 1.0f);  // scaled by 640 / 1280
}

}  // namespace
}  // namespace recomp
