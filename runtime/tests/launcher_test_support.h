// The launcher's window on the SDL3 stand-in: a description to open it with,
// the shown picture read at canvas coordinates, and the few events the
// launcher reads that the game window doesn't.
#pragma once

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "host/launcher/launcher_window.h"
#include "video_test_support.h"

namespace recomp::testing {

struct LauncherOnStandin : ::testing::Test {
  StandinSdl sdl;
  ProgramDescription description{};

  LauncherOnStandin() {
    description.title = "Kolv";
    description.version = "0.62-test";
    sdl.set_usable_bounds(640, 400);  // scale 1: one pixel a canvas unit
  }

  LauncherWindow open() {
    std::optional<LauncherWindow> window = open_launcher_window_on(sdl.library, description);
    EXPECT_TRUE(window);
    return window.value_or(LauncherWindow{});
  }

  // The shown picture's colour at a canvas point (the window's scale is 1
  // unless a test changes the usable bounds).
  Rgb pixel(int x, int y, int scale = 1) const {
    int w = 0, h = 0;
    const std::vector<std::uint32_t> shown = sdl.shown(w, h);
    const std::size_t at = static_cast<std::size_t>(y * scale) * static_cast<std::size_t>(w) +
                           static_cast<std::size_t>(x * scale);
    if (at >= shown.size()) return {};
    const std::uint32_t p = shown[at];
    return {static_cast<u8>(p >> 16), static_cast<u8>(p >> 8), static_cast<u8>(p)};
  }

  // From now on the stand-in's dialogs run this program as their chooser
  // (nullptr: they answer at once again).
  void run_chooser(const char* program) {
    void (*run)(const char*) = nullptr;
    sdl.look_up(run, "standin_run_chooser");
    run(program);
  }

  // The texts drawn, in order, without their places.
  std::vector<std::string> drawn_texts() const {
    std::vector<std::string> texts;
    for (const std::string& line : calls_starting("SDL_RenderDebugText ")) {
      const std::size_t x_end = line.find(' ', 20), y_end = line.find(' ', x_end + 1);
      texts.push_back(line.substr(y_end + 1));
    }
    return texts;
  }

  // The recorded calls that begin with the prefix.
  std::vector<std::string> calls_starting(const std::string& prefix) const {
    std::vector<std::string> found;
    for (const std::string& line : sdl.calls())
      if (line.rfind(prefix, 0) == 0) found.push_back(line);
    return found;
  }
};

inline sdl3::Event quit_event() {
  sdl3::Event e{};
  e.type = sdl3::event::quit;
  return e;
}

// A dropped file; the name must outlive the event's handling.
inline sdl3::Event drop_event(const std::string& name) {
  sdl3::DropEvent drop{};
  drop.type = sdl3::event::drop_file;
  drop.data = name.c_str();
  sdl3::Event e{};
  std::memcpy(&e, &drop, sizeof drop);
  return e;
}

inline sdl3::Event key_press(std::uint32_t key) { return key_event(true, key, 0); }

// Not an event: the stand-in ends one draining of its queue here, so what
// follows reaches a later pass of the loop.
inline sdl3::Event frame_break() {
  sdl3::Event e{};
  e.type = 0x7F000000u;
  return e;
}

// Not an event: the stand-in waits here until the choosers it runs have
// ended and their dialogs answered, then ends one draining of its queue.
inline sdl3::Event choosers_answered() {
  sdl3::Event e{};
  e.type = 0x7F000001u;
  return e;
}

}  // namespace recomp::testing

namespace recomp {
inline std::ostream& operator<<(std::ostream& out, const Rgb& c) {
  return out << "(" << int{c.r} << ", " << int{c.g} << ", " << int{c.b} << ")";
}
}  // namespace recomp
