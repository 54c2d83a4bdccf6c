/*
 * Routes each SDL event to a key, motion, button or pad handler, which updates the shared input
 * state and hands the guest a message. Mouse motion, the sticks and warps all move the same guest
 * pointer, clamped to the picture, and a message reads its position after the move. Mouse and
 * sticks each keep their own fractions of a pixel between calls. Stick events just store a
 * deflection; `update_gamepad_pointer` turns it into motion and so has to be called regularly.
 */
#include "host/video/host_input.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <cstdlib>

#include "cpu/cpu_state.h"
#include "host/hotkeys/hotkeys.h"
#include "host/machine_state.h"
#include "host/pc/pc_devices.h"
#include "host/user32/windows/message_queue.h"
#include "host/video/display_clock.h"

namespace recomp {
namespace {

namespace wm = window_message;

constexpr u32 screen_right = picture_width - 1;
constexpr u32 screen_bottom = picture_height - 1;

// Set-1 codes of SDL scan codes 4 to 99.
constexpr std::array<u8, 96> scancode_table = {
    0x1E, 0x30, 0x2E, 0x20, 0x12, 0x21, 0x22, 0x23, 0x17, 0x24, 0x25, 0x26, 0x32,  // a-m
    0x31, 0x18, 0x19, 0x10, 0x13, 0x1F, 0x14, 0x16, 0x2F, 0x11, 0x2D, 0x15, 0x2C,  // n-z
    0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08, 0x09, 0x0A, 0x0B,                    // 1-9, 0
    0x1C, 0x01, 0x0E, 0x0F, 0x39,                                                  // return, escape, back, tab, space
    0x0C, 0x0D, 0x1A, 0x1B, 0x2B, 0x2B, 0x27, 0x28, 0x29, 0x33, 0x34, 0x35,        // - = [ ] \ # ; ' ` , . /
    0x3A,                                                                          // caps lock
    0x3B, 0x3C, 0x3D, 0x3E, 0x3F, 0x40, 0x41, 0x42, 0x43, 0x44, 0x57, 0x58,        // F1-F12
    0xB7, 0x46, 0xC5,                                                              // print screen, scroll lock, pause
    0xD2, 0xC7, 0xC9, 0xD3, 0xCF, 0xD1,                                            // insert home page-up delete end page-down
    0xCD, 0xCB, 0xD0, 0xC8,                                                        // right, left, down, up
    0x45, 0xB5, 0x37, 0x4A, 0x4E, 0x9C,                                            // num lock, keypad / * - + enter
    0x4F, 0x50, 0x51, 0x4B, 0x4C, 0x4D, 0x47, 0x48, 0x49, 0x52, 0x53,              // keypad 1-9, 0, .
};
// Left control, shift, alt, GUI, then the right ones (SDL scan codes 224-231).
constexpr std::array<u8, 8> modifier_codes = {0x1D, 0x2A, 0x38, 0xDB, 0x9D, 0x36, 0xB8, 0xDC};

// SDL key codes: the scan-code keys carry bit 30.
constexpr u32 scancode_key = 1u << 30;
constexpr u32 key_left_alt = scancode_key | 226;
constexpr u32 key_right_alt = scancode_key | 230;

// SDL's mouse buttons.
constexpr u8 sdl_left_button = 1;
constexpr u8 sdl_right_button = 3;

// The guest pointer in a message's lParam.
u32 pointer_l_param(const MachineState& m) { return m.window.pointer_x + m.window.pointer_y * 65536; }

// The DOS release doesn't get these messages; it is served by the input state and the keyboard
// scan codes instead.
void queue_unless_dos(MachineState& m, u32 message, u32 w_param, u32 l_param) {
  if (!m.dos_release_running) post_message(m, message, w_param, l_param);
}

// Printable ASCII, backspace, tab, return and escape. The character message carries the key code
// as it stands; Shift isn't consulted here.
bool types_a_character(u32 keycode) {
  return (keycode >= 32 && keycode <= 126) || keycode == 8 || keycode == 9 || keycode == 13 || keycode == 27;
}

// Works in a fixed order: the Alt tap, the runtime's hotkeys, the key's position (scan code), then
// its meaning in the layout (virtual key). A hotkey returns early on press and release alike, so
// the game sees neither half of it.
void handle_key(CpuState& c, const sdl3::KeyboardEvent& key) {
  MachineState& m = *c.machine;
  InputState& input = m.input;
  const bool alt = key.key == key_left_alt || key.key == key_right_alt;
  if (alt) {
    // Armed by the first press of Alt and cleared by another key or a mouse button, so Alt+F4
    // isn't a tap. Repeats are left out because they would arm it again after such a combination.
    if (key.down && !key.repeat) input.alt_alone = true;
    if (!key.down) {
      if (input.alt_alone) m.window.menu_request_flag = true;
      input.alt_alone = false;
    }
  } else if (key.down) {
    input.alt_alone = false;
  }

  // A key without a key code skips the comparison, so it can't match a binding of 0.
  if (key.key != 0) {
    const HotkeyBindings hotkeys = get_hotkeys();
    if (key.key == hotkeys[hotkey_stats]) {
      if (key.down && m.video) m.video->stats_visible = !m.video->stats_visible;
      return;
    }
    if (key.key == hotkeys[hotkey_fullscreen]) {
      if (key.down && m.video) {
        HostVideo& v = *m.video;
        v.fullscreen = !v.fullscreen;
        if (v.sdl.set_window_fullscreen) v.sdl.set_window_fullscreen(v.window, v.fullscreen);
      }
      return;
    }
  }

  if (const std::optional<u8> code = sdl_scancode_to_input_code(key.scancode)) {
    if (key.down)
      press_input_code(input, *code);
    else
      release_input_code(input, *code);
    // Auto-repeat is held back from the DOS keyboard queue, while the press above is applied again
    // for each repeat.
    if (m.dos_release_running && !key.repeat) queue_keyboard_scan_code(c, *code, key.down);
  }

  const std::optional<u32> virtual_key = sdl_key_to_virtual_key(key.key);
  if (!virtual_key) return;
  if (!key.down) {
    apply_input_message(input, wm::key_up, *virtual_key);
    queue_unless_dos(m, wm::key_up, *virtual_key, 0);
    return;
  }
  apply_input_message(input, wm::key_down, *virtual_key);
  queue_unless_dos(m, wm::key_down, *virtual_key, 0);
  // The character follows its key-down message, the order in which Windows programs expect the
  // two.
  if (types_a_character(key.key)) queue_unless_dos(m, wm::character, key.key, 0);
}

// The whole pixels of an amount, the fraction kept in `remainder`.
i64 whole_part(float amount, float& remainder) {
  // Truncation goes towards zero, so both directions behave alike: 2.75 gives 2 and keeps 0.75,
  // -2.75 gives -2 and keeps -0.75.
  const float whole = std::trunc(amount);
  remainder = amount - whole;
  return static_cast<i64>(whole);
}

// The sum is formed in 64 signed bits, so a step past the edge clamps instead of wrapping: 3 moved
// by -10 gives 0, and 635 moved by 10 with a last column of 639 gives 639.
u32 moved(u32 at, i64 by, u32 last) { return static_cast<u32>(std::clamp<i64>(i64{at} + by, 0, last)); }

void handle_motion(MachineState& m, const sdl3::MouseMotionEvent& motion) {
  if (!m.video) return;
  HostVideo& v = *m.video;
  if (!v.relative_mouse) set_relative_mouse(v, true);
  float dx = motion.xrel, dy = motion.yrel;
  // Keeps a click from turning into a drag. Motion after a press is summed until one axis reaches
  // 4 pixels, then handed over whole, so none is lost: three steps of 1.5 are held at 1.5 and 3.0,
  // then pass as 4.5.
  if (v.press_guard) {
    v.press_motion_x += dx;
    v.press_motion_y += dy;
    if (std::fabs(v.press_motion_x) < 4.0f && std::fabs(v.press_motion_y) < 4.0f) return;
    v.press_guard = false;
    dx = v.press_motion_x;
    dy = v.press_motion_y;
  }
  // The old remainder is added before the call overwrites it, since the sum is passed by value.
  const i64 step_x = whole_part(dx + v.motion_remainder_x, v.motion_remainder_x);
  const i64 step_y = whole_part(dy + v.motion_remainder_y, v.motion_remainder_y);
  m.window.pointer_x = moved(m.window.pointer_x, step_x, screen_right);
  m.window.pointer_y = moved(m.window.pointer_y, step_y, screen_bottom);
  queue_unless_dos(m, wm::mouse_move, 0, pointer_l_param(m));
}

void handle_button(MachineState& m, const sdl3::MouseButtonEvent& button) {
  // Comes before the window test, so a click during an Alt press cancels the tap in a headless run
  // too.
  if (button.down) m.input.alt_alone = false;
  if (!m.video) return;
  HostVideo& v = *m.video;
  // Shifting a 32-bit value by 32 or more is undefined, so higher button numbers get no bit.
  const u32 bit = button.button < 32 ? 1u << button.button : 0;
  if (button.down) {
    v.buttons_down |= bit;
    v.press_guard = true;
  } else {
    v.buttons_down &= ~bit;
    v.press_guard = false;
  }
  // Each press or release starts a new sum; motion from an earlier click must not count towards
  // the 4 pixels.
  v.press_motion_x = v.press_motion_y = 0.0f;

  u32 message, w_param;
  if (button.button == sdl_left_button) {
    message = button.down ? wm::left_button_down : wm::left_button_up;
    // The value names this button alone (1 left, 2 right), unlike the pad's messages, which carry
    // all the buttons the pad holds.
    w_param = button.down ? 1 : 0;
  } else if (button.button == sdl_right_button) {
    message = button.down ? wm::right_button_down : wm::right_button_up;
    w_param = button.down ? 2 : 0;
  } else {
    return;
  }
  apply_input_message(m.input, message, w_param);
  queue_unless_dos(m, message, w_param, pointer_l_param(m));
}

// A mouse button that the pad holds or lets go; the message carries the
// buttons still held.
void pad_mouse_button(MachineState& m, u32 bit, bool pressed) {
  // `bit` is 1 for left and 2 for right. The set is updated before the message is built: letting
  // go of the left button while the right is held sends 2.
  GamepadState& pad = m.gamepad;
  if (pressed)
    pad.buttons |= bit;
  else
    pad.buttons &= ~bit;
  const u32 message = bit == 1 ? (pressed ? wm::left_button_down : wm::left_button_up)
                               : (pressed ? wm::right_button_down : wm::right_button_up);
  push_input_message(m, message, pad.buttons, pointer_l_param(m));
}

void pad_key(MachineState& m, u32 virtual_key, bool pressed) {
  push_input_message(m, pressed ? wm::key_down : wm::key_up, virtual_key, 0);
}

// The speed of one stick component: none inside the dead zone, then growing
// with the square of the deflection.
float stick_speed(float value) {
  // The range beyond the dead zone is stretched back to 0 to 1, so motion starts gently and full
  // deflection still gives full speed. A value of 0.59 becomes 0.5 and then 0.25; the sign is
  // restored at the end.
  const float magnitude = std::clamp((std::fabs(value) - 0.18f) / 0.82f, 0.0f, 1.0f);
  return std::copysign(magnitude * magnitude, value);
}

}  // namespace

std::optional<u8> sdl_scancode_to_input_code(u32 scancode) {
  // The table starts at scan code 4, so code 4 reads entry 0 and code 99 the last of the 96.
  if (scancode >= 4 && scancode <= 99) return scancode_table[scancode - 4];
  if (scancode == 100) return 0x56;  // the key left of Z on non-US keyboards
  if (scancode >= 224 && scancode <= 231) return modifier_codes[scancode - 224];
  return std::nullopt;
}

std::optional<u32> sdl_key_to_virtual_key(u32 keycode) {
  // Letters arrive in lower case and virtual keys use the upper-case codes: 97 becomes 65.
  if (keycode >= 'a' && keycode <= 'z') return keycode - 'a' + 'A';
  if (keycode >= '0' && keycode <= '9') return keycode;
  switch (keycode) {
    case 8: case 9: case 13: case 27: case 32: return keycode;
    case 127: return 46;  // delete
    default: break;
  }
  // What is left without bit 30 is a character key that has no virtual key here; the scan-code
  // keys follow.
  if ((keycode & scancode_key) == 0) return std::nullopt;
  const u32 scancode = keycode & ~scancode_key;
  if (scancode >= 58 && scancode <= 69) return 112 + (scancode - 58);  // F1-F12
  switch (scancode) {
    case 73: return 45;   // insert
    case 74: return 36;   // home
    case 75: return 33;   // page up
    case 77: return 35;   // end
    case 78: return 34;   // page down
    case 79: return 39;   // right
    case 80: return 37;   // left
    case 81: return 40;   // down
    case 82: return 38;   // up
    // Left and right modifiers share one virtual key, while their input codes stay distinct.
    case 224: case 228: return 17;  // control
    case 225: case 229: return 16;  // shift
    case 226: case 230: return 18;  // alt
    default: return std::nullopt;
  }
}

void handle_host_event(CpuState& c, const sdl3::Event& event) {
  MachineState& m = *c.machine;
  switch (event.type) {
    case sdl3::event::quit:
      // Ends at once, without destructors or exit handlers.
      std::_Exit(0);
    case sdl3::event::key_down:
    case sdl3::event::key_up:
      return handle_key(c, event.key);
    case sdl3::event::mouse_motion:
      return handle_motion(m, event.motion);
    case sdl3::event::mouse_button_down:
    case sdl3::event::mouse_button_up:
      return handle_button(m, event.button);
    case sdl3::event::gamepad_axis_motion:
      // The lowest axis value, -32768, comes out slightly below -1; `stick_speed` clamps it.
      return apply_gamepad_axis(c, event.gaxis.axis, static_cast<float>(event.gaxis.value) / 32767.0f);
    case sdl3::event::gamepad_button_down:
    case sdl3::event::gamepad_button_up:
      return apply_gamepad_button(c, event.gbutton.button, event.gbutton.down);
    case sdl3::event::gamepad_added:
      // SDL reports a pad's axes and buttons after it has been opened.
      if (m.video && m.video->sdl.open_gamepad) m.video->sdl.open_gamepad(event.gdevice.which);
      return;
    case sdl3::event::gamepad_removed:
      // No further axis event will come from the pad, so a stick held at removal would keep the
      // pointer drifting.
      std::fill(std::begin(m.gamepad.axes), std::end(m.gamepad.axes), 0.0f);
      return;
    default:
      return;
  }
}

void apply_gamepad_axis(CpuState& c, u32 axis, float value) {
  MachineState& m = *c.machine;
  GamepadState& pad = m.gamepad;
  if (axis < 4) {
    pad.axes[axis] = value;
    return;
  }
  if (axis > 5) return;
  // Two thresholds stop a trigger resting near one of them from chattering. The values 0.45, 0.5,
  // 0.35 and 0.29 give off, on, on and off, and a message goes out for the two changes only.
  bool& on = pad.trigger_on[axis - 4];
  const bool was_on = on;
  if (!on && value >= 0.5f) on = true;
  if (on && value < 0.3f) on = false;
  if (on == was_on) return;
  // The left trigger is the right mouse button, the right trigger the left one.
  pad_mouse_button(m, axis == 4 ? 2 : 1, on);
}

void apply_gamepad_button(CpuState& c, u32 button, bool pressed) {
  namespace pad = gamepad_button;
  MachineState& m = *c.machine;
  switch (button) {
    case pad::south: return pad_mouse_button(m, 1, pressed);
    case pad::east: return pad_mouse_button(m, 2, pressed);
    case pad::start: return pad_key(m, 27, pressed);
    case pad::dpad_up: return pad_key(m, 38, pressed);
    case pad::dpad_down: return pad_key(m, 40, pressed);
    case pad::dpad_left: return pad_key(m, 37, pressed);
    case pad::dpad_right: return pad_key(m, 39, pressed);
    case pad::back:
      if (!pressed) m.window.menu_request_flag = true;
      return;
    case pad::right_shoulder:
      if (pressed && m.video) m.video->stats_visible = !m.video->stats_visible;
      return;
    default: return;
  }
}

void update_gamepad_pointer(CpuState& c) {
  MachineState& m = *c.machine;
  GamepadState& pad = m.gamepad;
  const MonotonicClock::time_point now = display_clock.now();
  const double elapsed = std::chrono::duration<double>(now - pad.last_pointer_update).count();
  // The limit keeps a long pause from throwing the pointer across the picture.
  const float dt = static_cast<float>(std::clamp(elapsed, 0.0, 0.1));
  pad.last_pointer_update = now;
  // The left stick moves up to 420 pixels a second, the right up to 90 for fine aiming. A full
  // left stick over 16 ms gives 6.72: 6 pixels now, 0.72 kept.
  const float move_x = (stick_speed(pad.axes[0]) * 420.0f + stick_speed(pad.axes[2]) * 90.0f) * dt;
  const float move_y = (stick_speed(pad.axes[1]) * 420.0f + stick_speed(pad.axes[3]) * 90.0f) * dt;
  const i64 step_x = whole_part(move_x + pad.remainder_x, pad.remainder_x);
  const i64 step_y = whole_part(move_y + pad.remainder_y, pad.remainder_y);
  // The fractions are already stored, so slow motion still adds up over several calls, and no
  // empty move message is sent.
  if (step_x == 0 && step_y == 0) return;
  m.window.pointer_x = moved(m.window.pointer_x, step_x, screen_right);
  m.window.pointer_y = moved(m.window.pointer_y, step_y, screen_bottom);
  push_input_message(m, wm::mouse_move, pad.buttons, pointer_l_param(m));
}

void warp_guest_pointer(MachineState& m, u32 x, u32 y) {
  // An upper bound is enough for unsigned values; a negative coordinate converted to `u32` is huge
  // and lands on the far edge.
  x = std::min(x, screen_right);
  y = std::min(y, screen_bottom);
  DirectInputState& dinput = m.directinput;
  if (dinput.mouse_read) {
    // Has to run before the pointer is overwritten. The unsigned difference wraps and the cast
    // restores its sign: from 300 to 100 adds -200.
    dinput.mouse_x += static_cast<i32>(x - m.window.pointer_x);
    dinput.mouse_y += static_cast<i32>(y - m.window.pointer_y);
  }
  m.window.pointer_x = x;
  m.window.pointer_y = y;
  if (m.video && m.video->buttons_down != 0 && !m.video->relative_mouse) set_relative_mouse(*m.video, true);
}

}  // namespace recomp
