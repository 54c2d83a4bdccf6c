// The front end's picture screen, its two slot-list screens and the entry
// of the link set-up screen: pieces of the DOS session body that the title's
// menu loop jumps to (the set-up screen is called), each ending in a jump
// back into the front end.
#include "session_dos/link_screens.h"

#include "display_driver/driver.h"
#include "front_end_screens/link_setup_screen.h"
#include "front_end_screens/screen_loop.h"

namespace kolv::dos_session::link_screens {

using recomp::return_point;

namespace {

// Runs each front-end screen as a piece that works on the shared CpuState and returns the address
// of the label where the body goes on. Arguments travel to the called routines in its registers,
// answers come back in CF and AL, and the longer-lived state sits in the session's fields. Each
// call carries a return address built from the piece's own routine and a site number, so the
// numbers belong to the call order. When a call does not go on, the helpers return false and the
// piece returns body_leave at once, leaving its remaining steps undone.
constexpr u32 fade_three_steps = 0x300;
constexpr u16 fade_in_one_step = 0x100;
constexpr u16 switch_wait_frames = 3;
constexpr u32 dos_page_control_slot = 20;
constexpr u32 first_show_mode = 0, frame_show_mode = 3, corners_show_mode = 1;
constexpr u8 picture_screen_leave = 8;
constexpr u32 slot_list_shift_x = 112, slot_list_shift_y = 16;
// The level end's other_side_ending raises the counter only while it differs from 255, so storing
// this value switches the counting off.
constexpr u8 levels_not_counted = 255;
constexpr u8 event_log_playing_back = 2;


// The screen switch: display updates off, three frames with CX kept, the
// page control, the switch flag cleared.
[[nodiscard]] bool switch_screen(CpuState& c, recomp::Routine self, u32 site) {
  put(c, L::screen_update_enabled, 0);
  // CX carries the frame count into the wait, so the caller's value is held here and put back
  // before the page control runs.
  const u16 kept = recomp::cx(c);
  recomp::set_cx(c, switch_wait_frames);
  GUEST_GO_ON_OR(body_call(c, L::wait_display_frames, return_point(self, site)), false);
  recomp::set_cx(c, kept);
  // This helper uses two site numbers: the picture screen passes 2 and therefore numbers its next
  // call 4.
  GUEST_GO_ON_OR(body_call_slot(c, dos_page_control_slot, return_point(self, site + 1)), false);
  put(c, L::screen_switch_flag, 0);
  return true;
}

// 0x300 puts 3 in AH and 0 in AL. The whole of EAX is overwritten, so a caller must not keep a
// value there.
[[nodiscard]] bool fade_out(CpuState& c, recomp::Routine self, u32 site) {
  c.eax = fade_three_steps;
  return body_call(c, L::fade_out_to_black, return_point(self, site));
}

[[nodiscard]] bool set_hotspots(CpuState& c, recomp::Routine self, u32 list, u32 site) {
  c.esi = list;
  return body_call(c, L::set_hotspot_list, return_point(self, site));
}

bool leaves_picture_screen(u8 key) { return key == key_escape || key == key_quit_lower || key == key_quit_upper; }

// The two slot-list screens share everything but their mode bytes and what
// a choice starts.
u32 slot_list_screen(CpuState& c, recomp::Routine self, bool first_mode) {
  if (first_mode) {
    put(c, L::slot_list_mode, 0);
  } else {
    // Only the second mode resets the chooser to row 1; the first keeps whatever row and selection
    // were stored.
    put(c, L::chooser_top_row, 1);
    put(c, L::chooser_selected, 1);
    put(c, L::slot_list_mode, 1);
  }
  c.eax = slot_list_shift_x;
  c.ebx = slot_list_shift_y;
  // Both ways on from the list, choice or none, must pass unshift_slot_list_layout before handing
  // over.
  DOS_BODY_CALL(c, L::shift_slot_list_layout, return_point(self, 1));
  put(c, L::levels_won_counter, levels_not_counted);
  DOS_BODY_CALL(c, L::run_slot_list, return_point(self, 2));
  if (c.cf) {
    // Left without a choice: back to the title.
    DOS_BODY_CALL(c, L::draw_slot_screen_corners, return_point(self, 3));
    recomp::set_al(c, corners_show_mode);
    GUEST_GO_ON_OR(body_call_slot(c, slot::show_screen, return_point(self, 4)), body_leave);
    DOS_BODY_CALL(c, L::draw_slot_screen_corners, return_point(self, 5));
    DOS_BODY_CALL(c, L::unshift_slot_list_layout, return_point(self, 6));
    // This path goes straight to the menu loop without a fade or a screen switch, so the start
    // screen's hotspots are put back here.
    GUEST_GO_ON_OR(set_hotspots(c, self, L::start_screen_hotspot_list, 7), body_leave);
    put(c, L::start_game_on_restart, 0);
    return L::front_end_menu_loop.address;
  }
  if (first_mode) put(c, L::start_game_on_restart, 1);
  DOS_BODY_CALL(c, L::unshift_slot_list_layout, return_point(self, 8));
  GUEST_GO_ON_OR(fade_out(c, self, 9), body_leave);
  GUEST_GO_ON_OR(switch_screen(c, self, 10), body_leave);  // sites 10 and 11
  // Set only after the fade and the switch have gone through; if either leaves, the state stays as
  // it was.
  if (first_mode) put(c, L::event_log_state, event_log_playing_back);
  return L::front_end_restart.address;
}

}  // namespace

u32 picture_info_screen_piece(CpuState& c) {
  constexpr recomp::Routine self = L::picture_info_screen;
  GUEST_GO_ON_OR(fade_out(c, self, 1), body_leave);
  put(c, L::screen_quit_flag, 0);
  // The loop below ends when this field holds 8, so an old 8 left here could close the screen
  // after one pass.
  put(c, L::accept_button_state, 0);
  GUEST_GO_ON_OR(switch_screen(c, self, 2), body_leave);  // sites 2 and 3
  c.edx = L::picture_info_picture_name;
  DOS_BODY_CALL(c, L::load_lbm_picture, return_point(self, 4));
  DOS_BODY_CALL(c, L::draw_picture_screen_marks, return_point(self, 5));
  c.eax = first_show_mode;
  GUEST_GO_ON_OR(body_call_slot(c, slot::show_screen, return_point(self, 6)), body_leave);
  DOS_BODY_CALL(c, L::copy_page_through_driver, return_point(self, 7));
  DOS_BODY_CALL(c, L::draw_picture_screen_text, return_point(self, 8));
  recomp::set_ax(c, first_show_mode);
  GUEST_GO_ON_OR(body_call_slot(c, slot::show_screen, return_point(self, 9)), body_leave);
  DOS_BODY_CALL(c, L::copy_page_through_driver, return_point(self, 10));
  // switch_screen turned the updates off; they come back on only now that the picture, marks and
  // text are drawn, ahead of the fade in.
  put(c, L::screen_update_enabled, 1);
  c.esi = L::base_palette;
  recomp::set_ax(c, fade_in_one_step);
  DOS_BODY_CALL(c, L::fade_in_palette, return_point(self, 11));
  GUEST_GO_ON_OR(set_hotspots(c, self, L::picture_info_hotspots, 12), body_leave);

  for (;; recomp::service_check(c)) {
    DOS_BODY_CALL(c, L::draw_picture_screen_marks, return_point(self, 13));
    DOS_BODY_CALL(c, L::poll_key, return_point(self, 14));
    // AL counts as a key only when CF is set. This exit skips the rest of the pass, while the
    // button's exit comes after the frame is shown.
    if (c.cf && leaves_picture_screen(recomp::al(c))) break;
    DOS_BODY_CALL(c, L::front_end_text_step, return_point(self, 15));
    DOS_BODY_CALL(c, L::run_palette_fade_step, return_point(self, 16));
    c.eax = frame_show_mode;
    GUEST_GO_ON_OR(body_call_slot(c, slot::show_screen, return_point(self, 17)), body_leave);
    DOS_BODY_CALL(c, L::poll_hotspots, return_point(self, 18));
    if (get(c, L::accept_button_state) == picture_screen_leave) break;
  }

  GUEST_GO_ON_OR(fade_out(c, self, 19), body_leave);
  put(c, L::screen_update_enabled, 1);
  return L::front_end_restart.address;
}

u32 slot_list_screen_a_piece(CpuState& c) { return slot_list_screen(c, L::slot_list_screen_a, true); }

u32 slot_list_screen_b_piece(CpuState& c) { return slot_list_screen(c, L::slot_list_screen_b, false); }

u32 link_setup_screen_label_after(LinkSetupEnd end) {
  switch (end) {
    case LinkSetupEnd::link_exit:
      return L::session_restart_point.address;
    case LinkSetupEnd::peer_start:
      return L::continue_game_start.address;
    case LinkSetupEnd::connect_start:
      return L::continue_game_start_connected.address;
    case LinkSetupEnd::cancelled:
      return L::front_end_restart.address;
    // Neither of these ends names a label to jump to, so both fall through to body_leave.
    case LinkSetupEnd::escaped:  // the escape step made the screen's return
    case LinkSetupEnd::unwound:
      break;
  }
  return body_leave;
}

u32 link_setup_screen_piece(CpuState& c) { return link_setup_screen_label_after(run_link_setup_screen_steps(c)); }

}  // namespace kolv::dos_session::link_screens
