// A game window on the SDL3 stand-in for the menu and dialog overlays'
// tests, drawn by the processor or through OpenGL, with the shown and the
// saved pictures read at points of the 640 x 480 picture.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "guest_harness.h"
#include "host/gl/presenter.h"
#include "host/machine_state.h"
#include "host/video/host_video.h"
#include "scoped_environment.h"
#include "video_test_support.h"

namespace recomp::testing {

inline constexpr u32 overlay_silver = 0xFFC0C0C0u, overlay_grey = 0xFF808080u, overlay_navy = 0xFF000080u,
                     overlay_white = 0xFFFFFFFFu, overlay_black = 0xFF000000u;

struct OverlayWindowTest : ::testing::Test {
  FakeDisplayClock clock;
  StandinSdl sdl;
  ScopedEnvironment environment;
  GuestHarness t;

  // "cpu": the processor draws the window (1280 x 960); "gpu": OpenGL, when
  // the stand-in can make a context here.
  explicit OverlayWindowTest(const char* drawing = "cpu") {
    environment.set("RECOMP_GLIDE", drawing);
    environment.unset("RECOMP_NO_VSYNC");
    environment.unset("RECOMP_FULLSCREEN");
    ::testing::internal::CaptureStdout();
    t.machine.video = create_game_window_on(sdl.library, "Kolv", {});
    ::testing::internal::GetCapturedStdout();
    sdl.clear_calls();
  }

  bool drawn_with_opengl() const { return t.machine.video && t.machine.video->mode != PresentMode::processor; }

  void push(const std::vector<sdl3::Event>& events) {
    for (const sdl3::Event& e : events) sdl.push(e);
  }
  // Ends one draining of the stand-in's queue: what follows comes in the next pass.
  void frame_break() {
    sdl3::Event e{};
    e.type = 0x7F000000u;
    sdl.push(e);
  }
  // The shown picture (0xAARRGGBB) at a point of the 640 x 480 picture.
  u32 shown_at(float x, float y) {
    int w, h;
    const std::vector<u32> shown = sdl.shown(w, h);
    return shown.at(static_cast<std::size_t>(y * 2) * static_cast<std::size_t>(w) + static_cast<std::size_t>(x * 2));
  }
  // A fresh folder for the script's output.
  std::filesystem::path output_folder(const std::string& name) {
    const std::filesystem::path folder = std::filesystem::path(::testing::TempDir()) / name;
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    t.machine.script.output_folder = folder.string();
    return folder;
  }
  // The window read back through OpenGL (0xRRGGBB) at a point of the picture.
  u32 saved_at(float x, float y) {
    const std::optional<RgbFrame> picture = read_gl_window_picture(*t.machine.video);
    if (!picture || picture->width < 640) {
      ADD_FAILURE() << "no picture";
      return 0;
    }
    const std::size_t scale = picture->width / 640;
    const u8* p = &picture->pixels[(static_cast<std::size_t>(y) * scale * picture->width +
                                    static_cast<std::size_t>(x) * scale) * 3];
    return u32{p[0]} << 16 | u32{p[1]} << 8 | p[2];
  }
};

}  // namespace recomp::testing
