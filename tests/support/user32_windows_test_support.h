// Calling the window and menu handlers the way the game's code does, with
// recording stand-ins for the host services and a clock the test moves.
#pragma once

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "guest_harness.h"
#include "host/user32/windows/host_services.h"
#include "host/user32/windows/window_state.h"
#include "host/user32/windows/window_names.h"

namespace recomp {

inline bool operator==(const QueuedMessage& a, const QueuedMessage& b) {
  return a.message == b.message && a.w_param == b.w_param && a.l_param == b.l_param;
}

inline std::ostream& operator<<(std::ostream& out, const QueuedMessage& q) {
  return out << std::hex << "{0x" << q.message << ", 0x" << q.w_param << ", 0x" << q.l_param << "}" << std::dec;
}

}  // namespace recomp

namespace recomp::testing {

inline constexpr u32 user32_return_address = 0x7E57B000u;

// Calls a window or menu function through the name table with its stdcall
// arguments (the first nearest the return address), checks the import-handler
// rule and gives EAX.
inline u32 call_user32(GuestHarness& t, std::string_view name, const std::vector<u32>& arguments) {
  const HostFunction handler = match_user32_window_name(name);
  if (!handler) {
    ADD_FAILURE() << "no handler for " << name;
    return 0;
  }
  for (auto word = arguments.rbegin(); word != arguments.rend(); ++word) push32(t.c, *word);
  push32(t.c, user32_return_address);
  const u32 esp = t.c.esp;
  handler(t.c);
  EXPECT_EQ(t.c.return_check, user32_return_address) << name;
  EXPECT_EQ(t.c.esp, esp + 4 + 4 * arguments.size()) << name;
  return t.c.eax;
}

// A guest harness whose host services are stand-ins: every service call is
// noted in `events` by name, the clock stands still until the test (or a
// sleep) moves it, and no host window, sound or menu overlay is reached.
struct WindowHarness : GuestHarness {
  std::vector<std::string> events;
  MonotonicClock::time_point clock = MonotonicClock::time_point{} + std::chrono::hours(1000);
  std::optional<u32> menu_choice;                      // what the menu overlay gives
  std::vector<std::vector<MenuItem>> menus_shown;      // the items the overlay got
  std::vector<std::string> menu_titles;
  std::function<void(WindowHarness&)> on_present;      // runs inside the event pump
  std::function<void(WindowHarness&)> on_sleep;        // runs inside each sleep
  std::optional<VideoState> window_opened = VideoState{};

  WindowHarness() {
    machine.kernel32.start_instant = clock;
    window_host_services = {
        .step_script = [this](CpuState&) { events.push_back("script"); },
        .present_and_pump =
            [this](CpuState&) {
              events.push_back("present");
              if (on_present) on_present(*this);
            },
        .move_gamepad_pointer = [this](CpuState&) { events.push_back("gamepad"); },
        .push_audio = [this](CpuState&) { events.push_back("audio"); },
        .open_game_window =
            [this](std::string_view title, std::span<const u8> icon) {
              events.push_back("window " + std::string(title) + " " + std::to_string(icon.size()));
              return window_opened;
            },
        .show_menu =
            [this](CpuState&, std::string_view title, const std::vector<MenuItem>& items) {
              events.push_back("menu");
              menu_titles.emplace_back(title);
              menus_shown.push_back(items);
              return menu_choice;
            },
        .save_menu_picture =
            [this](CpuState&, std::string_view title, const std::vector<MenuItem>& items) {
              events.push_back("menu picture");
              menu_titles.emplace_back(title);
              menus_shown.push_back(items);
            },
        .now = [this] { return clock; },
        .sleep =
            [this](MonotonicClock::duration time) {
              events.push_back("sleep");
              clock += time;
              if (on_sleep) on_sleep(*this);
            },
    };
  }
  ~WindowHarness() { window_host_services = real_window_host_services(); }

  void advance(MonotonicClock::duration time) { clock += time; }
};

}  // namespace recomp::testing
