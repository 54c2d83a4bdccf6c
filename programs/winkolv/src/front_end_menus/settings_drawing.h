// What the settings dialogs of the Windows release share when they draw: the
// pictures, texts and buttons inside the front-end panel, every position
// relative to the panel's origin.
#pragma once

#include "layout/layout.h"

namespace kolv::settings_drawing {

using L = Win;

// The dialogs' font: the glyph of its character 32; the pages measure their
// button labels with the narrower font whose space glyph is 4733.
inline constexpr u32 dialog_font = 4889;
inline constexpr u32 measuring_font = 4733;

// Pictures of the on/off buttons.
inline constexpr u32 button_off_picture = 6410;  // +1 on or pressed, +2 on and pressed
inline constexpr u32 conditional_marker_picture = 6438;
inline constexpr u32 locked_marker_picture = 6441;

// Marker conditions of `option_availability`: 2 always, any other non-zero
// value only in a linked game.
inline constexpr u16 marker_always = 2;

// The dialogs' texts are numbered from entry 11 of the front-end text table.
inline constexpr u32 first_dialog_text_entry = 11;
constexpr u32 text_entry_pointer(u32 entry) { return L::frontend_text_table + 4 * entry; }
constexpr u32 dialog_text_pointer(u32 n) { return text_entry_pointer(first_dialog_text_entry + n); }

// A button's state byte: bit 0 on, bits 1-2 the press countdown (steps of
// 2), bit 3 pressed; any of bits 1-3 shows the button pressed.
inline constexpr u8 state_on = 0x01;
inline constexpr u8 state_countdown = 0x06;
inline constexpr u8 state_pressed = 0x0E;
inline constexpr u8 countdown_step = 2;

// A button's place: the routine drawing it and the call sites its calls use.
struct Site {
  recomp::Routine self;
  u32 first_call;
  constexpr u32 at(u32 k) const { return recomp::return_point(self, first_call + k); }
};

// Picture `picture` at (x, y) of the panel through the driver's first slot,
// every register saved around the call.
[[nodiscard]] inline bool draw_picture(CpuState& c, u32 picture, u32 x, u32 y, u32 return_address) {
  recomp::push_all_registers(c);
  recomp::set_cx(c, picture);
  c.eax = x + get(c, L::menu_origin_x);
  c.ebx = y + get(c, L::menu_origin_y);
  GUEST_GO_ON_OR(recomp::call_guest_indirect(c, recomp::rd32(c, L::render_driver_table), return_address), false);
  recomp::pop_all_registers(c);
  return true;
}

// The text whose pointer stands at `pointer_address`, at (x, y) of the panel
// moved by `label_offset`, in the dialogs' font with the width limit in force;
// every register saved around the call.
[[nodiscard]] inline bool draw_label(CpuState& c, u32 pointer_address, u32 x, u32 y, u32 return_address) {
  recomp::push_all_registers(c);
  c.esi = recomp::rd32(c, pointer_address);
  c.eax = x + get(c, L::label_offset_x) + get(c, L::menu_origin_x);
  c.ebx = y + get(c, L::label_offset_y) + get(c, L::menu_origin_y);
  c.ecx = dialog_font;
  c.edx = get(c, L::label_width_limit);
  GUEST_GO_ON_OR(recomp::call_guest(c, L::draw_string, return_address), false);
  recomp::pop_all_registers(c);
  return true;
}

inline void set_label_offset(CpuState& c, u32 offset) {
  put(c, L::label_offset_x, offset);
  put(c, L::label_offset_y, offset);
}

// One frame of a button's press: unless a click is still being handled, a
// running countdown drops by one step; bit 0 stays and the other bits clear.
// Returns the state to draw.
inline u8 step_button_state(CpuState& c, u32 state_address) {
  u8 s = recomp::rd8(c, state_address);
  if (get(c, L::click_pending_flag) == 0 && (s & state_countdown) != 0) {
    s = static_cast<u8>((s & state_on) | ((s & state_countdown) - countdown_step));
    recomp::wr8(c, state_address, s);
  }
  return s;
}

inline bool shows_pressed(u8 state) { return (state & state_pressed) != 0; }

inline u32 button_picture(u8 state) { return button_off_picture + (state & state_on) + (shows_pressed(state) ? 1 : 0); }

// The marker of a button whose availability the dialog sets before it:
// drawn when it is always marked, or marked in linked play while a linked
// game runs.
[[nodiscard]] inline bool draw_conditional_marker(CpuState& c, u32 x, u32 y, u32 return_address) {
  const u16 availability = get(c, L::option_availability);
  if (availability == marker_always || (availability != 0 && get(c, L::game_mode) != 0))
    return draw_picture(c, conditional_marker_picture, x, y, return_address);
  return true;
}

// Countdown of an arrow or push button: shows it pressed (picture + 1) while
// non-zero, lowering it by one each frame whatever the pointer does.
[[nodiscard]] inline bool draw_arrow(CpuState& c, recomp::Global<u8> countdown, u32 picture, u32 x, u32 y,
                                     u32 return_address) {
  u32 k = 0;
  const u8 b = get(c, countdown);
  if (b != 0) {
    k = 1;
    put(c, countdown, b - 1);
  }
  return draw_picture(c, picture + k, x, y, return_address);
}

}  // namespace kolv::settings_drawing
