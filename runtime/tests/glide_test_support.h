// Calling Glide's entry points by their decorated names, as the game's code
// does, on a guest machine of its own with a display clock that only sleeps
// move; opening Glide quietly at a small scale with a small pool.
#pragma once

#include <gtest/gtest.h>

#include <bit>
#include <string>
#include <string_view>
#include <vector>

#include "guest_harness.h"
#include "host/glide/glide_names.h"
#include "host/machine_state.h"
#include "host/video/host_video.h"
#include "scoped_environment.h"
#include "video_test_support.h"
#include "winmm_test_support.h"  // call_handler

namespace recomp::testing {

inline u32 float_bits(float v) { return std::bit_cast<u32>(v); }

struct GlideMachine {
  FakeDisplayClock clock;  // before the machine, whose instants start at its now
  GuestHarness t;
  ScopedEnvironment environment;

  // Calls the entry point `name` with its stdcall arguments and checks the
  // calling rule; gives EAX.
  u32 call(std::string_view name, const std::vector<u32>& arguments = {}) {
    return call_handler(t, match_glide_name(name), arguments, name);
  }

  // Opens Glide at `scale` with `threads` threads in all; gives what it
  // printed on standard output.
  std::string open(u32 scale = 1, u32 threads = 2) {
    environment.set("RECOMP_SCALE", std::to_string(scale));
    environment.set("RECOMP_THREADS", std::to_string(threads));
    ::testing::internal::CaptureStdout();
    EXPECT_EQ(call("_grSstWinOpen@28", {0, 7, 0, 2, 0, 2, 1}), 1u);
    return ::testing::internal::GetCapturedStdout();
  }

  GlideState& glide() { return *t.machine.glide; }

  // Gives the machine the stand-in's game window, drawn by the processor
  // ("cpu") or through OpenGL ("gpu"), 1280 x 960; false when none was made.
  bool open_window(StandinSdl& sdl, const char* drawing) {
    environment.set("RECOMP_GLIDE", drawing);
    environment.unset("RECOMP_NO_VSYNC");
    environment.unset("RECOMP_FULLSCREEN");
    ::testing::internal::CaptureStdout();
    t.machine.video = create_game_window_on(sdl.library, "Kolv", {});
    ::testing::internal::GetCapturedStdout();
    if (!t.machine.video) return false;
    sdl.set_window_size(1280, 960);
    sdl.clear_calls();
    return true;
  }

  // Writes a 60-byte guest vertex.
  void vertex(u32 at, float x, float y, float oow = 1.0f, float red = 0, float green = 0, float blue = 0,
              float alpha = 255, float sow = 0, float tow = 0) {
    const float fields[][2] = {{0, x},      {4, y},    {12, red}, {16, green}, {20, blue},
                               {28, alpha}, {32, oow}, {36, sow}, {40, tow}};
    for (const auto& f : fields) wr32(t.c, at + static_cast<u32>(f[0]), float_bits(f[1]));
  }
};

}  // namespace recomp::testing
