// The host services that the message check and the window and menu calls
// reach, and the clock they read. The program uses the real ones; tests put
// recording stand-ins and a clock of their own here.
#pragma once

#include <functional>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "cpu/types.h"
#include "host/timers/timers.h"
#include "host/video/display_services.h"

namespace recomp {

struct CpuState;

struct WindowHostServices {
  std::function<void(CpuState&)> step_script;
  std::function<void(CpuState&)> present_and_pump;
  std::function<void(CpuState&)> move_gamepad_pointer;
  std::function<void(CpuState&)> push_audio;
  std::function<std::optional<VideoState>(std::string_view title, std::span<const u8> icon_rgba)> open_game_window;
  std::function<std::optional<u32>(CpuState&, std::string_view title, const std::vector<MenuItem>&)> show_menu;
  std::function<void(CpuState&, std::string_view title, const std::vector<MenuItem>&)> save_menu_picture;
  std::function<MonotonicClock::time_point()> now;
  std::function<void(MonotonicClock::duration)> sleep;
};

// The real services and the monotonic clock.
WindowHostServices real_window_host_services();

// What the window calls use; the real services unless a test replaced them.
extern WindowHostServices window_host_services;

}  // namespace recomp
