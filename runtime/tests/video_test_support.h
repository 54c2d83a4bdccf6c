// The SDL3 stand-in loaded into the test process, SDL events built field by
// field, and a display clock that the test moves.
#pragma once

#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include "host/sdl/sdl3.h"
#include "host/video/display_clock.h"
#include "host/video/sdl_video.h"

namespace recomp::testing {

// The stand-in library of tests/sdl_standin, loaded once per process and
// reset for each test.
struct StandinSdl {
  // Tests pass this to the code under test, so the calls that code makes and the control functions
  // below act on the same loaded copy.
  Sdl3Library library;
  void (*reset)() = nullptr;
  const char* (*calls_text)() = nullptr;
  void (*clear_calls)() = nullptr;
  void (*fail)(const char* name) = nullptr;
  void (*push_event)(const void* event) = nullptr;
  void (*set_window_size)(int w, int h) = nullptr;
  void (*set_refresh_rate)(float hz) = nullptr;
  const std::uint32_t* (*window_pixels)(int* w, int* h) = nullptr;
  void (*set_usable_bounds)(int w, int h) = nullptr;
  void (*set_mod_state)(std::uint16_t mod) = nullptr;
  unsigned (*delay_count)() = nullptr;
  // 0: the path is chosen, 1: the dialog is cancelled, 2: it fails.
  void (*answer_dialogs)(int kind, const char* path) = nullptr;

  StandinSdl() {
    // A function-local static, so later fixtures reuse the first handle, which is not closed here.
    // The library's own state therefore outlives a test.
    static void* handle = dlopen(KOLV_SDL3_STANDIN, RTLD_NOW);
    // A constructor can't use a fatal assertion, because that returns a value, so this one is
    // non-fatal.
    EXPECT_NE(handle, nullptr) << dlerror();
    library.handle = handle;
    look_up(reset, "standin_reset");
    look_up(calls_text, "standin_calls");
    look_up(clear_calls, "standin_clear_calls");
    look_up(fail, "standin_fail");
    look_up(push_event, "standin_push_event");
    look_up(set_window_size, "standin_set_window_size");
    look_up(set_refresh_rate, "standin_set_refresh_rate");
    look_up(window_pixels, "standin_window_pixels");
    look_up(set_usable_bounds, "standin_set_usable_bounds");
    look_up(set_mod_state, "standin_set_mod_state");
    look_up(delay_count, "standin_delay_count");
    look_up(answer_dialogs, "standin_answer_dialogs");
    // Comes after the look-ups because it is itself one of the pointers they fill.
    reset();
  }

  // Takes the pointer type from the field it fills. dlsym knows no signatures, so the field's
  // declaration must match the exported function exactly. A failed ASSERT leaves only this
  // function, not the constructor.
  template <typename Fn>
  void look_up(Fn& fn, const char* name) {
    fn = reinterpret_cast<Fn>(dlsym(library.handle, name));
    ASSERT_NE(fn, nullptr) << name;
  }

  // The recorded calls, one a line.
  std::vector<std::string> calls() const {
    // Built anew from the text on each call, so the result is a snapshot that a later clear_calls
    // leaves alone.
    std::vector<std::string> lines;
    std::istringstream text(calls_text());
    for (std::string line; std::getline(text, line);) lines.push_back(line);
    return lines;
  }
  // Matches at the start of a line only, so a bare function name accepts whatever arguments
  // follow, while "SDL_SetWindowFullscreen 1" also pins the argument.
  bool called(const std::string& prefix) const {
    for (const std::string& line : calls())
      if (line.rfind(prefix, 0) == 0) return true;
    return false;
  }

  void push(const sdl3::Event& event) { push_event(&event); }

  // The shown picture of the last window: 0xAARRGGBB, rows top first.
  std::vector<std::uint32_t> shown(int& w, int& h) const {
    const std::uint32_t* pixels = window_pixels(&w, &h);
    if (pixels == nullptr) return {};
    // Copies the pixels, so the picture can be kept across later frames. Pixel (x, y) is at y * w
    // + x.
    return std::vector<std::uint32_t>(pixels, pixels + static_cast<std::size_t>(w) * static_cast<std::size_t>(h));
  }
};

inline sdl3::Event key_event(bool down, std::uint32_t key, std::uint32_t scancode, bool repeat = false) {
  sdl3::Event e{};
  e.key.type = down ? sdl3::event::key_down : sdl3::event::key_up;
  e.key.key = key;
  e.key.scancode = scancode;
  e.key.down = down;
  e.key.repeat = repeat;
  return e;
}

// The relative movement comes first and the position second: motion_event(10, -6, 100, 100) is a
// move of 10 right and 6 up, reported at (100, 100).
inline sdl3::Event motion_event(float xrel, float yrel, float x = 0, float y = 0) {
  sdl3::Event e{};
  e.motion.type = sdl3::event::mouse_motion;
  e.motion.x = x;
  e.motion.y = y;
  e.motion.xrel = xrel;
  e.motion.yrel = yrel;
  return e;
}

inline sdl3::Event button_event(bool down, std::uint8_t button, float x = 0, float y = 0) {
  sdl3::Event e{};
  e.button.type = down ? sdl3::event::mouse_button_down : sdl3::event::mouse_button_up;
  e.button.button = button;
  e.button.down = down;
  e.button.x = x;
  e.button.y = y;
  return e;
}

inline sdl3::Event pad_axis_event(std::uint8_t axis, std::int16_t value) {
  sdl3::Event e{};
  e.gaxis.type = sdl3::event::gamepad_axis_motion;
  e.gaxis.axis = axis;
  e.gaxis.value = value;
  return e;
}

inline sdl3::Event pad_button_event(bool down, std::uint8_t button) {
  sdl3::Event e{};
  e.gbutton.type = down ? sdl3::event::gamepad_button_down : sdl3::event::gamepad_button_up;
  e.gbutton.button = button;
  e.gbutton.down = down;
  return e;
}

// The caller passes the event type itself, so one builder serves different device events.
inline sdl3::Event pad_device_event(std::uint32_t type, std::uint32_t which) {
  sdl3::Event e{};
  e.gdevice.type = type;
  e.gdevice.which = which;
  return e;
}

// A clock that stands still until the test, or a sleep, moves it.
struct FakeDisplayClock {
  MonotonicClock::time_point now = MonotonicClock::time_point{} + std::chrono::hours(1000);
  std::vector<MonotonicClock::duration> sleeps;

  FakeDisplayClock() {
    // Replaces the global clock with callbacks that hold this object's address, which is why
    // copying is deleted.
    display_clock = {
        .now = [this] { return now; },
        .sleep =
            [this](MonotonicClock::duration time) {
              // Returns at once: a sleep of 5 ms adds one entry and moves now by exactly 5 ms.
              sleeps.push_back(time);
              now += time;
            },
    };
  }
  // Without this the global callbacks would point into a destroyed object. It restores the real
  // clock, not the previous one, so two fakes shouldn't overlap.
  ~FakeDisplayClock() { display_clock = real_display_clock(); }
  FakeDisplayClock(const FakeDisplayClock&) = delete;
  FakeDisplayClock& operator=(const FakeDisplayClock&) = delete;
};

}  // namespace recomp::testing
