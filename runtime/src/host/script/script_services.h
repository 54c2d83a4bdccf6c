// The services of other parts of the runtime that the automation script
// player reaches, and the clock it reads. The program uses the real ones;
// tests put stand-ins and a clock of their own here.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "cpu/types.h"
#include "host/dialog_box/scripted_dialogs.h"
#include "host/script/rgb_frame.h"
#include "host/timers/timers.h"

namespace recomp {

struct CpuState;
struct MachineState;

struct ScriptHostServices {
  std::function<MonotonicClock::time_point()> now;
  // Pictures of the Windows release's screen.
  std::function<std::optional<RgbFrame>(CpuState&)> capture_game_frame;
  std::function<std::optional<RgbFrame>(CpuState&)> capture_wide_frame;
  std::function<std::optional<RgbFrame>(CpuState&)> read_gl_window;
  std::function<bool(const MachineState&)> window_drawn_with_opengl;
  std::function<bool(const MachineState&)> glide_output_open;
  // The DOS release's screen and keyboard.
  std::function<std::optional<std::vector<u16>>(CpuState&)> vga_frame_to_rgb;
  std::function<std::string(CpuState&)> describe_vga_screen;
  std::function<void(CpuState&, u8 scan_code, bool pressed)> queue_keyboard_scan_code;
  std::function<void(CpuState&, u8 scan_code, bool pressed, MonotonicClock::time_point due)>
      queue_keyboard_scan_code_at;
  std::function<void(CpuState&, const std::string& path, double seconds)> start_sound_recording;
  std::function<bool(MachineState&, DialogAction)> queue_dialog_action;
};

// The real services and the monotonic clock.
ScriptHostServices real_script_host_services();

// What the script player uses; the real services unless a test replaced them.
extern ScriptHostServices script_host_services;

}  // namespace recomp
