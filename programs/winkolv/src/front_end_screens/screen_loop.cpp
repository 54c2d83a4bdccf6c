// The procedure of the DOS front end's set-up screens, the press-state and
// blink stepping they share, and the link set-up screen's accept button.
#include "front_end_screens/screen_loop.h"

#include "display_driver/driver.h"

namespace kolv {

using L = Dos;
using recomp::return_point;

namespace {

constexpr u32 fade_three_steps = 0x300;
constexpr u32 fade_in_one_step = 256;
constexpr u16 pointer_off_frames = 3;
constexpr u32 dos_page_control_slot = 20;
constexpr u32 first_show_mode = 0, frame_show_mode = 3;
constexpr u16 screen_pointer_image = 2776;
constexpr u8 blink_mask = 15;

constexpr u32 accept_button_y = 128;
constexpr u32 accept_button_left_x = 168, accept_button_right_x = 288;
constexpr u32 accept_button_frame_left = 6702, accept_button_frame_right = 6703;
constexpr u32 accept_button_hover_left = 6700, accept_button_hover_right = 6701;
constexpr u32 accept_button_pressed_left = 6704, accept_button_pressed_right = 6705;

// Only the buttons listed here are counted on once per frame; a button state kept elsewhere needs
// its own stepping, or it would never get from 2 to 6.
constexpr recomp::Global<u8> press_states[] = {
    L::cancel_button_state, L::accept_button_state,        L::modem_extra_button_state,
    L::more_button_state,   L::link_settings_button_state, L::reply_button_state,
};

// The return point is made from the screen's own routine and the site number, so screens can share
// site numbers and still keep distinct return points.
[[nodiscard]] bool call_at(CpuState& c, recomp::Routine callee, const FrontEndScreen& s, u32 site) {
  return recomp::call_guest(c, callee, return_point(s.self, site));
}

// The pointer comes off the display while the picture is replaced: three
// frames' wait (CX kept around it) and the page control slot.
[[nodiscard]] bool take_pointer_off(CpuState& c, const FrontEndScreen& s) {
  // The flag goes to 0 before the wait, so the three frames pass with the pointer already
  // disabled.
  put(c, L::pointer_enable_flag, 0);
  // A 16-bit push done by hand: ESP drops by 2 here and must rise by 2 after the wait. When the
  // wait does not come back here, the function leaves at once and the pop is skipped.
  c.esp -= 2;
  recomp::wr16(c, c.esp, recomp::cx(c));
  recomp::set_cx(c, pointer_off_frames);
  GUEST_GO_ON_OR(call_at(c, L::wait_display_frames, s, screen_site::wait_frames), false);
  recomp::set_cx(c, recomp::rd16(c, c.esp));
  c.esp += 2;
  GUEST_GO_ON_OR(call_slot<L>(c, dos_page_control_slot, return_point(s.self, screen_site::page_control)), false);
  put(c, L::pointer_drawn_flag, 0);
  return true;
}

[[nodiscard]] bool fade_out(CpuState& c, const FrontEndScreen& s, u32 site) {
  c.eax = fade_three_steps;
  return call_at(c, L::fade_out_to_black, s, site);
}

// The buttons are tested for exactly 6, so a press acts on one frame only. A state that is 2 at
// this frame's tests is 3, 4, 5 and then 6 at the following ones, and ends the screen four frames
// later.
bool exit_holds(CpuState& c, ScreenExitTest test, u8 key) {
  switch (test) {
    case ScreenExitTest::escape:
      return key == key_escape;
    case ScreenExitTest::quit_keys:
      return key == key_quit_lower || key == key_quit_upper;
    case ScreenExitTest::cancel_button:
      return get(c, L::cancel_button_state) == press_state_acts;
    case ScreenExitTest::accept_button:
      return get(c, L::accept_button_state) == press_state_acts;
  }
  return false;
}

// Esc and the cancel button give the same end, so both put the snapshot back on closing.
ScreenEnd end_of(ScreenExitTest test) {
  switch (test) {
    case ScreenExitTest::quit_keys:
      return ScreenEnd::quit;
    case ScreenExitTest::accept_button:
      return ScreenEnd::accept;
    case ScreenExitTest::escape:
    case ScreenExitTest::cancel_button:
      break;
  }
  return ScreenEnd::cancel;
}

// Slot 0 with the image in CX at (x, 128).
[[nodiscard]] bool draw_button_image(CpuState& c, u32 image, u32 x, u32 site) {
  // The image goes in CX, x in AX and y in EBX; the site number belongs to draw_accept_button, not
  // to a screen's routine.
  recomp::set_cx(c, image);
  recomp::set_ax(c, x);
  c.ebx = accept_button_y;
  return call_slot<L>(c, slot::draw_image, return_point(L::draw_accept_button, site));
}

}  // namespace

void advance_press_counters(CpuState& c) {
  recomp::function_entry(c, L::advance_press_counters);
  for (recomp::Global<u8> state : press_states) {
    const u8 value = get(c, state);
    recomp::set_compare_flags(c, value, press_state_pressed, 1);
    // The signed compare ends a count that nobody acts on: 127 still steps to 128, which reads as
    // -128 on the next frame and becomes 0. A hover state of 1 also drops to 0 here.
    put(c, state, static_cast<i8>(value) >= static_cast<i8>(press_state_pressed) ? static_cast<u8>(value + 1) : 0);
  }
  recomp::guest_return(c);
}

void advance_blink_counter(CpuState& c) {
  recomp::function_entry(c, L::advance_blink_counter);
  // The mask does the wrapping: 15 + 1 = 16, and 16 & 15 = 0. The zero flag set below therefore
  // marks the wrap.
  const u8 value = static_cast<u8>((get(c, L::screen_blink_counter) + 1) & blink_mask);
  recomp::set_logic_flags(c, value, 1);
  put(c, L::screen_blink_counter, value);
  recomp::guest_return(c);
}

void draw_accept_button(CpuState& c) {
  recomp::function_entry(c, L::draw_accept_button);
  // The frame halves are drawn in every state, and the hover or pressed halves go over them at the
  // same places. A failed draw returns without guest_return, because control is no longer at this
  // call.
  if (!draw_button_image(c, accept_button_frame_left, accept_button_left_x, 1)) return;
  if (!draw_button_image(c, accept_button_frame_right, accept_button_right_x, 2)) return;
  const u8 state = get(c, L::accept_button_state);
  if (state == 1) {
    if (!draw_button_image(c, accept_button_hover_left, accept_button_left_x, 3)) return;
    if (!draw_button_image(c, accept_button_hover_right, accept_button_right_x, 4)) return;
  } else if (state >= press_state_pressed) {
    if (!draw_button_image(c, accept_button_pressed_left, accept_button_left_x, 5)) return;
    if (!draw_button_image(c, accept_button_pressed_right, accept_button_right_x, 6)) return;
  }
  recomp::guest_return(c);
}

bool open_front_end_screen(CpuState& c, const FrontEndScreen& s) {
  GUEST_GO_ON_OR(fade_out(c, s, screen_site::fade_out), false);
  // The snapshot must be taken before the screen can change any setting, since a cancel restores
  // from it.
  GUEST_GO_ON_OR(call_at(c, s.save, s, screen_site::save), false);
  GUEST_GO_ON_OR(take_pointer_off(c, s), false);
  c.edx = s.picture_name;
  GUEST_GO_ON_OR(call_at(c, L::load_lbm_picture, s, screen_site::load_picture), false);
  if (s.before_first_draw != nullptr) GUEST_GO_ON_OR(s.before_first_draw(c, s), false);
  GUEST_GO_ON_OR(call_at(c, s.draw, s, screen_site::first_draw), false);
  recomp::set_al(c, first_show_mode);
  GUEST_GO_ON_OR(call_slot<L>(c, slot::show_screen, return_point(s.self, screen_site::first_show)), false);
  GUEST_GO_ON_OR(call_at(c, L::copy_page_through_driver, s, screen_site::copy_page), false);
  // Undoes the 0 written by take_pointer_off, now that the new picture has been shown.
  put(c, L::pointer_enable_flag, 1);
  if (s.sets_pointer_image) put(c, L::pointer_image, screen_pointer_image);
  c.esi = L::base_palette;
  recomp::set_ax(c, fade_in_one_step);
  GUEST_GO_ON_OR(call_at(c, L::fade_in_palette, s, screen_site::fade_in), false);
  c.esi = s.hotspot_list;
  GUEST_GO_ON_OR(call_at(c, L::set_hotspot_list, s, screen_site::hotspots), false);
  put(c, L::text_entry_flag, 0);
  put(c, L::hotkeys_disabled_flag, 0);
  // A leftover state of 5 would be counted to 6 in the first frame and could end the screen at
  // once.
  for (u32 address : s.cleared_bytes) recomp::wr8(c, address, 0);
  return true;
}

ScreenEnd run_front_end_screen_frame(CpuState& c, const FrontEndScreen& s) {
  GUEST_GO_ON_OR(call_at(c, s.draw, s, screen_site::draw), ScreenEnd::unwound);
  if (s.after_draw != nullptr) GUEST_GO_ON_OR(s.after_draw(c, s), ScreenEnd::unwound);
  // Counting comes after the drawing and before the poll, so a state set by the poll is drawn once
  // on the next frame before it is stepped.
  GUEST_GO_ON_OR(call_at(c, L::advance_press_counters, s, screen_site::press_counters), ScreenEnd::unwound);
  if (s.advances_blink_counter)
    GUEST_GO_ON_OR(call_at(c, L::advance_blink_counter, s, screen_site::blink_counter), ScreenEnd::unwound);
  GUEST_GO_ON_OR(call_at(c, L::run_palette_fade_step, s, screen_site::fade_step), ScreenEnd::unwound);
  c.eax = frame_show_mode;
  GUEST_GO_ON_OR(call_slot<L>(c, slot::show_screen, return_point(s.self, screen_site::show)), ScreenEnd::unwound);
  GUEST_GO_ON_OR(call_at(c, L::poll_hotspots, s, screen_site::poll), ScreenEnd::unwound);
  GUEST_GO_ON_OR(call_at(c, L::read_key_dos, s, screen_site::read_key), ScreenEnd::unwound);
  // The key is taken from AL right after the read, before a later guest call can change the
  // register.
  const u8 key = recomp::al(c);
  // The first test that holds decides the end, so the order of exit_tests matters when two hold on
  // the same frame.
  for (ScreenExitTest test : s.exit_tests)
    if (exit_holds(c, test, key)) return end_of(test);
  if (s.after_failed_exits != nullptr) GUEST_GO_ON_OR(s.after_failed_exits(c, s), ScreenEnd::unwound);
  return ScreenEnd::none;
}

bool close_front_end_screen(CpuState& c, const FrontEndScreen& s, ScreenEnd end) {
  // Quit and accept both leave the edited settings in place; accept does nothing here but fade
  // out.
  if (end == ScreenEnd::quit) put(c, L::screen_quit_flag, 1);
  if (end == ScreenEnd::cancel) GUEST_GO_ON_OR(call_at(c, s.restore, s, screen_site::restore), false);
  return fade_out(c, s, screen_site::final_fade_out);
}

void run_front_end_screen(CpuState& c, const FrontEndScreen& s) {
  if (!open_front_end_screen(c, s)) return;
  ScreenEnd end = ScreenEnd::none;
  while ((end = run_front_end_screen_frame(c, s)) == ScreenEnd::none) recomp::service_check(c);
  // After an unwind there is no restore, no fade and no guest_return, as the guest stack has
  // already moved on.
  if (end == ScreenEnd::unwound) return;
  if (!close_front_end_screen(c, s, end)) return;
  recomp::guest_return(c);
}

}  // namespace kolv
