// The front end's two-line boxes and the loops that wait under them for a
// yes or a no.
#pragma once

#include "layout/layout.h"

namespace kolv {

// Positions of a box and its buttons in the 320 x 200 panel.
inline constexpr u32 message_box_x = 72, message_box_y = 71;
inline constexpr u32 box_left_button_x = 80, box_right_button_x = 138, box_buttons_y = 112;
// The width limit the box texts are drawn with.
inline constexpr u32 box_text_limit = 128;
// A button's press as a key or a hot spot starts it, and the value at which
// it takes effect: nonzero with bits 1-3 clear.
inline constexpr u8 button_press_start = 5;
inline constexpr u8 button_running_bits = 0x0E;
inline constexpr u8 key_escape = 27, key_enter = 13;

template <class L>
void draw_notice_box(CpuState& c);
template <class L>
void draw_menu_input_box(CpuState& c);
template <class L>
void draw_menu_input_ok_box(CpuState& c);
void draw_menu_input_session_box(CpuState& c);
template <class L>
void draw_two_line_message(CpuState& c);
template <class L>
void draw_menu_input_alt_box(CpuState& c);

template <class L>
void menu_input_loop(CpuState& c);
template <class L>
void menu_input_loop_alt(CpuState& c);
template <class L>
void menu_input_loop_ok(CpuState& c);
void menu_input_loop_session(CpuState& c);
template <class L>
void poll_notice_box(CpuState& c);

namespace box_parts {

// Draws image `image` at (x, y) of the panel, the panel's origin added;
// every register is kept.
template <class L>
[[nodiscard]] bool draw_panel_image(CpuState& c, u32 image, u32 x, u32 y, u32 return_address);

// Draws the left or right button under a box unless it is hidden: its
// pressed picture, counting its press down, while the countdown runs.
template <class L>
[[nodiscard]] bool draw_box_button(CpuState& c, recomp::Global<u8> hide, recomp::Global<u8> countdown, u32 image,
                                   u32 x, u32 return_address);

// Shows the frame drawn so far.
template <class L>
[[nodiscard]] bool show_frame(CpuState& c, u32 mode, u32 return_address);

// Whether a button's countdown has reached the frame in which it acts.
inline bool button_fired(u8 countdown) { return countdown != 0 && (countdown & button_running_bits) == 0; }

}  // namespace box_parts

}  // namespace kolv
