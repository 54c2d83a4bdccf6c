#include "host/audio/audio_services.h"

#include "cpu/cpu_state.h"
#include "host/user32/windows/window_state.h"
#include "host/video/display_services.h"
#include "host/video/input_state.h"
#include "host/machine_state.h"
#include "base/panic.h"

namespace recomp {
namespace {

constexpr u32 left_mouse_button = 1;
constexpr u32 right_mouse_button = 2;

u32 pointer_l_param(const MachineState& m) { return m.window.pointer_x | m.window.pointer_y << 16; }

// A mouse button that the pad holds or lets go; the message carries the
// buttons still held.
void press_mouse_button(MachineState& m, u32 button, bool pressed) {
  namespace wm = window_message;
  GamepadState& pad = m.gamepad;
  if (pressed) {
    pad.held_mouse_buttons |= button;
  } else {
    pad.held_mouse_buttons &= ~button;
  }
  const u32 message = button == left_mouse_button ? (pressed ? wm::left_button_down : wm::left_button_up)
                                                  : (pressed ? wm::right_button_down : wm::right_button_up);
  push_input_message(m, message, pad.held_mouse_buttons, pointer_l_param(m));
}

void press_key(MachineState& m, u32 virtual_key, bool pressed) {
  push_input_message(m, pressed ? window_message::key_down : window_message::key_up, virtual_key, 0);
}

}  // namespace

void pump_audio(CpuState&) {}

void update_gamepad_pointer(CpuState&) {}

void apply_gamepad_axis(CpuState& c, u32 axis, float value) {
  MachineState& m = *c.machine;
  GamepadState& pad = m.gamepad;
  if (axis < 4) {
    pad.axes[axis] = value;
    return;
  }
  if (axis > 5) return;
  bool& on = pad.trigger_on[axis - 4];
  const bool was_on = on;
  if (!on && value >= 0.5f) on = true;
  if (on && value <= 0.3f) on = false;
  if (axis == 4 && on != was_on) press_mouse_button(m, right_mouse_button, on);
}

void apply_gamepad_button(CpuState& c, u32 button, bool pressed) {
  namespace pad = gamepad_button;
  MachineState& m = *c.machine;
  switch (button) {
    case pad::south: return press_mouse_button(m, left_mouse_button, pressed);
    case pad::east: return press_mouse_button(m, right_mouse_button, pressed);
    case pad::start: return press_key(m, 27, pressed);
    case pad::dpad_up: return press_key(m, 38, pressed);
    case pad::dpad_down: return press_key(m, 40, pressed);
    case pad::dpad_left: return press_key(m, 37, pressed);
    case pad::dpad_right: return press_key(m, 39, pressed);
    case pad::back:
      if (!pressed) m.window.menu_request_flag = true;
      return;
    case pad::right_shoulder:
      if (pressed && window_drawn_with_opengl(m)) m.presentation.frame_counter_overlay = !m.presentation.frame_counter_overlay;
      return;
    default: return;
  }
}

void start_sound_recording(CpuState&, const std::string&, double) {
  panic("the runtime can't record sound yet: it has no sound output");
}

}  // namespace recomp
