// The DOS link set-up screen and its settings screens: the hot-spot handlers
// of their buttons, the set-up screen's drawing with the waiting panel and
// the status line, and the link options screen with its controls. The
// handlers of the buttons have Windows copies too; nothing in the Windows
// release reads the states they set.
#pragma once

#include "display_driver/driver.h"
#include "layout/layout.h"

namespace kolv {

// The buttons' pointer-over and press handlers (both releases).
template <class L>
void hover_accept_button(CpuState& c);
template <class L>
void press_link_accept_button(CpuState& c);
template <class L>
void hover_cancel_button(CpuState& c);
template <class L>
void press_link_cancel_button(CpuState& c);
template <class L>
void hover_link_settings_button(CpuState& c);
template <class L>
void press_link_settings_button(CpuState& c);
template <class L>
void hover_connect_button(CpuState& c);
template <class L>
void press_connect_button(CpuState& c);
template <class L>
void hover_reply_button(CpuState& c);
template <class L>
void hover_reply_button_unguarded(CpuState& c);

// The set-up screen's drawing (DOS only).
void draw_link_setup_screen(CpuState& c);
void draw_reply_panel(CpuState& c);
void present_reply_panel(CpuState& c);
void draw_panel_quadrants(CpuState& c);
void show_link_status_text(CpuState& c);

// The link options screen (DOS only).
void run_link_options_screen(CpuState& c);
void save_link_options(CpuState& c);
void restore_link_options(CpuState& c);
void draw_link_options_screen(CpuState& c);

// Its controls: the number's arrows and hover handler in both releases, the
// choice's switch and hover handler in the DOS release only.
template <class L>
void select_previous_link_number(CpuState& c);
template <class L>
void select_next_link_number(CpuState& c);
template <class L>
void hover_link_number(CpuState& c);
void toggle_link_sub_choice(CpuState& c);
void hover_link_sub_choice(CpuState& c);

// A press state is below 2 when it is, as a signed byte: 0, 1 and 128-255.
inline bool press_state_below_two(u8 state) { return static_cast<i8>(state) < 2; }

// The two globals whose Windows copies carry names of their own.
template <class L>
constexpr recomp::Global<u32> link_table_head_of() {
  if constexpr (L::is_dos) return L::link_table_head;
  else return L::link_table_head_windows;
}
template <class L>
constexpr recomp::Global<u16> link_number_setting_of() {
  if constexpr (L::is_dos) return L::link_number_setting;
  else return L::link_number_setting_windows;
}

// An image of the screen's pictures, drawn through slot 0.
struct ScreenImage {
  u16 number, x, y;
};

namespace link_screen_detail {

// Slot 0 with CX = image, AX = x, BX = y.
template <class L>
[[nodiscard]] bool draw_image_at(CpuState& c, ScreenImage image, u32 return_address) {
  recomp::set_cx(c, image.number);
  recomp::set_ax(c, image.x);
  c.ebx = image.y;
  return call_slot<L>(c, slot::draw_image, return_address);
}

// A zero-terminated text at (x, y): the plain look when `plain`, else the
// accent look.
template <class L>
[[nodiscard]] bool draw_text_at(CpuState& c, bool plain, u32 text, u16 x, u16 y, u32 return_address) {
  c.esi = text;
  recomp::set_ax(c, x);
  c.ebx = y;
  return recomp::call_guest(c, plain ? L::draw_text_plain : L::draw_text_accent, return_address);
}

}  // namespace link_screen_detail

}  // namespace kolv
