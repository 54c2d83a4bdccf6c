// The DOS machine in a window on the SDL3 stand-in: its VGA screen reaches the
// window at each device tick, host keys reach the keyboard controller and its
// interrupt, and the host mouse reaches the int 33h driver and its handler.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cpu/guest_memory.h"
#include "cpu/instructions.h"
#include "dos_test_support.h"
#include "host/machine_state.h"
#include "host/pc/pc_devices.h"
#include "host/video/host_video.h"
#include "scoped_environment.h"
#include "video_test_support.h"

namespace recomp {
namespace {

using ::testing::ElementsAre;
using ::testing::internal::CaptureStdout;
using ::testing::internal::GetCapturedStdout;

constexpr u32 keyboard_handler = 0x1002000;
constexpr u32 mouse_handler = 0x1003000;
constexpr u32 red = 0xFFFF0000u, green = 0xFF00FF00u;

std::vector<u8> keys_seen;

void keyboard_routine(CpuState& c) {
  keys_seen.push_back(static_cast<u8>(read_io_port(c, 0x60, 1)));
  write_io_port(c, 0x20, 1, 0x20);  // end of interrupt
  interrupt_return(c);
}

struct MouseCall {
  u32 events, buttons, x, y;
};
std::vector<MouseCall> mouse_calls;

void mouse_routine(CpuState& c) {
  mouse_calls.push_back({c.eax, c.ebx, c.ecx, c.edx});
  guest_return(c);
}

// A started DOS machine whose window the processor draws on the stand-in.
struct DosWindowTest : ::testing::Test {
  testing::FakeDisplayClock clock;
  testing::StandinSdl sdl;
  testing::ScopedEnvironment environment;
  testing::DosHarness t;

  DosWindowTest() {
    keys_seen.clear();
    mouse_calls.clear();
    environment.set("RECOMP_GLIDE", "cpu");
    environment.unset("RECOMP_NO_VSYNC");
    environment.unset("RECOMP_FULLSCREEN");
    CaptureStdout();
    t.machine.video = create_game_window_on(sdl.library, "Kolv", {});
    GetCapturedStdout();
    t.install(keyboard_handler, keyboard_routine);
    t.install(mouse_handler, mouse_routine);
    sdl.clear_calls();
  }

  void tick() { dos_pc_tick(t.c); }
  int presents() const {
    int n = 0;
    for (const std::string& line : sdl.calls()) n += line == "SDL_RenderPresent";
    return n;
  }
  u32 shown_at(int x, int y) const {
    int w = 0, h = 0;
    const std::vector<u32> pixels = sdl.shown(w, h);
    return pixels.at(static_cast<std::size_t>(y) * static_cast<std::size_t>(w) + static_cast<std::size_t>(x));
  }
  // Mode 13h with every pixel of the left half in colour `left` and of the
  // right half in colour `right`.
  void draw_halves(u8 left, u8 right) {
    for (u32 y = 0; y < 200; ++y)
      for (u32 x = 0; x < 320; ++x) wr8(t.c, 0xA0000 + y * 320 + x, x < 160 ? left : right);
  }
};

TEST_F(DosWindowTest, TheVgaScreenReachesTheWindowAtEachNewFrame) {
  ASSERT_TRUE(t.machine.video);
  ASSERT_EQ(t.interrupt(0x10, 0x0013), "");
  write_io_port(t.c, 0x3C8, 1, 1);  // colour 1 red, colour 2 green
  for (const u8 component : {63, 0, 0, 0, 63, 0}) write_io_port(t.c, 0x3C9, 1, component);
  draw_halves(1, 2);

  tick();  // nothing shown yet: the first picture is due
  EXPECT_EQ(presents(), 1);
  EXPECT_EQ(shown_at(0, 0), red);
  EXPECT_EQ(shown_at(639, 480), red);
  EXPECT_EQ(shown_at(640, 480), green);
  EXPECT_EQ(shown_at(1279, 959), green);

  // Drawing alone is no new frame: the window keeps its picture.
  draw_halves(2, 2);
  tick();
  EXPECT_EQ(presents(), 1);
  EXPECT_EQ(shown_at(0, 0), red);

  // A write of the start address is one, counted where the window looks.
  const u64 frames = t.machine.directdraw.flip_counter;
  clock.now += std::chrono::milliseconds(5);
  write_io_port(t.c, 0x3D4, 2, 0x000D);
  EXPECT_EQ(t.machine.directdraw.flip_counter, frames + 1);
  EXPECT_EQ(t.machine.directdraw.last_frame_instant, clock.now);
  tick();
  EXPECT_EQ(presents(), 2);
  EXPECT_EQ(shown_at(0, 0), green);
}

TEST_F(DosWindowTest, HostKeysReachTheKeyboardInterrupt) {
  t.machine.dos.vectors[9] = {true, 0x2B, keyboard_handler};
  constexpr u32 scan = 1u << 30;
  sdl.push(testing::key_event(true, 'a', 4));
  sdl.push(testing::key_event(true, 'a', 4, true));  // a repeat sends nothing more
  sdl.push(testing::key_event(false, 'a', 4));
  sdl.push(testing::key_event(true, scan | 67, 67));  // F10, the runtime's own key
  sdl.push(testing::key_event(true, scan | 82, 82));  // the up arrow, an extended key
  sdl.push(testing::key_event(false, scan | 82, 82));
  for (int i = 0; i < 8; ++i) tick();  // one scan code a tick
  EXPECT_THAT(keys_seen, ElementsAre(0x1E, 0x9E, 0xE0, 0x48, 0xE0, 0xC8));
  EXPECT_TRUE(t.machine.video->stats_visible);
  EXPECT_TRUE(t.machine.window.message_queue.empty());  // no window messages for the DOS release
}

TEST_F(DosWindowTest, TheHostMouseReachesTheMouseDriver) {
  ASSERT_EQ(t.interrupt(0x33, 0x0000), "");
  t.c.ecx = 0x1F, t.c.edx = mouse_handler;  // every event
  ASSERT_EQ(t.interrupt(0x33, 0x000C), "");
  tick();  // the first delivery after a new handler: motion
  ASSERT_EQ(mouse_calls.size(), 1u);

  // Two window pixels make a pixel of the picture; a click that begins and
  // ends between two ticks is seen down at the first and up at the next.
  sdl.push(testing::motion_event(20, 10));
  sdl.push(testing::button_event(true, 1));
  sdl.push(testing::button_event(false, 1));
  tick();
  tick();
  tick();
  ASSERT_EQ(mouse_calls.size(), 3u);
  EXPECT_EQ(mouse_calls[1].events, 3u);  // moved, left pressed
  EXPECT_EQ(mouse_calls[1].buttons, 1u);
  EXPECT_EQ(mouse_calls[1].x, 330u);
  EXPECT_EQ(mouse_calls[1].y, 245u);
  EXPECT_EQ(mouse_calls[2].events, 4u);  // left released
  EXPECT_EQ(mouse_calls[2].buttons, 0u);

  // Without a handler, function 03h reads the same way.
  ASSERT_EQ(t.interrupt(0x33, 0x0000), "");
  sdl.push(testing::motion_event(-40, 0));
  sdl.push(testing::button_event(true, 3));
  sdl.push(testing::button_event(false, 3));
  tick();
  t.interrupt(0x33, 0x0003);
  EXPECT_EQ(t.c.ebx & 0xFFFF, 2u);
  EXPECT_EQ(t.c.ecx & 0xFFFF, 310u);
  EXPECT_EQ(t.c.edx & 0xFFFF, 245u);
  t.interrupt(0x33, 0x0003);
  EXPECT_EQ(t.c.ebx & 0xFFFF, 0u);
  EXPECT_EQ(mouse_calls.size(), 3u);
}

}  // namespace
}  // namespace recomp
