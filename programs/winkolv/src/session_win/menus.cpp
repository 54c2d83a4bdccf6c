// The screens that interrupt a running level: the pause, the link menu, the
// load and save screens and the restart question. Each gives the level back
// or leaves it through the front-end return point.
#include "session_win/menus.h"

#include "session_win/session_body.h"

namespace kolv {
namespace {

using L = Win;
using recomp::return_point;

// Parks the saved key byte on the guest stack and clears it, so a key noted before the screen
// opens cannot act inside it. The whole of EAX is pushed with the byte in AL. The push must be
// matched by pop_saved_key_byte with the stack balanced between them.
void push_saved_key_byte(CpuState& c) {
  recomp::set_al(c, get(c, L::saved_key_byte));
  recomp::push32(c, c.eax);
  put(c, L::saved_key_byte, 0);
}

// Takes back the dword from push_saved_key_byte. EAX is overwritten, so a caller that needs a
// result from EAX must read it first.
void pop_saved_key_byte(CpuState& c) {
  c.eax = recomp::pop32(c);
  put(c, L::saved_key_byte, recomp::al(c));
}

// The pause sign's place: 236, 180 in high resolution, else 116, 90.
void load_pause_sign_place(CpuState& c) {
  const bool high = get(c, L::high_resolution_flag) != 0;
  c.eax = high ? 236 : 116;
  c.ebx = high ? 180 : 90;
}

}  // namespace

// Runs the pause as its own loop inside the call: it redraws the sign, serves the link and polls
// the keys until a key ends the pause, then puts the game screen back. Leaving the level jumps to
// the front-end return point instead of returning to the caller.
void pause_game(CpuState& c) {
  static constexpr recomp::Routine self = L::pause_game;
  const auto at = [](u32 n) { return return_point(self, n); };
  recomp::function_entry(c, self);
  put(c, L::pause_delay, 3);
  GUEST_CALL(c, L::stop_sounds_and_reset_flags, at(1));
  put(c, L::screen_refresh_byte_4e15b1, 0);
  recomp::push_all_registers(c);
  GUEST_CALL(c, L::clear_mouse_flag, at(2));
  GUEST_CALL(c, L::present_frame_twice, at(3));
  recomp::pop_all_registers(c);
  push_saved_key_byte(c);
  GUEST_CALL(c, L::clear_screen_and_centre_pointer, at(4));
  put(c, L::menu_active_flag, 1);
  load_pause_sign_place(c);
  c.ecx = 0;
  GUEST_CALL(c, L::draw_waiting_box, at(5));
  put(c, L::working_point_x, 0);

  for (;;) {
    GUEST_CALL(c, L::run_palette_fade_step, at(6));
    put(c, L::hotspot_poll_byte_575536, 1);
    // The delay counts down from 3, one a pass. Passes one and two end at the later delay check,
    // pass three brings it to 0 and is the first to read a key, and pass four is the first to call
    // check_quit_and_link.
    if (get(c, L::pause_delay) != 0) {
      put(c, L::pause_delay, get(c, L::pause_delay) - 1);
    } else {
      GUEST_CALL(c, L::check_quit_and_link, at(7));
    }
    // The phase runs 0 to 7 and wraps. Its bit 2 picks the picture of the sign: phases 0 to 3 give
    // ECX 0 and 4 to 7 give 1, so the sign changes every four passes.
    const u16 phase = (get(c, L::working_point_x) + 1) & 7;
    put(c, L::working_point_x, phase);
    load_pause_sign_place(c);
    c.ecx = phase >> 2;
    GUEST_CALL(c, L::draw_waiting_box, at(8));
    c.eax = 3;
    GUEST_CALL_INDIRECT(c, recomp::rd32(c, L::render_driver_table + 4 * 23), at(9));
    recomp::service_check(c);
    if (get(c, L::pause_delay) != 0) continue;
    put(c, L::screen_taken_flag, 1);
    GUEST_CALL(c, L::read_game_key, at(10));
    // CF set means a key arrived, with its code in AL; without one the loop just draws again.
    if (!c.cf) continue;
    // Ctrl+Q is looked at only outside a linked game. In a linked game the key goes straight to
    // the test for p.
    if (get(c, L::link_game_active) == 0) {
      recomp::push_all_registers(c);
      GUEST_CALL(c, L::is_ctrl_down, at(11));
      // The answer has to be copied out before the registers are popped, because the pop brings
      // back the EAX that holds the key.
      const bool control = c.eax != 0;
      recomp::pop_all_registers(c);
      const u8 key = recomp::al(c);
      if (control && (key == 'q' || key == 'Q')) {
        put(c, L::menu_flag_b, 1);
        // The screen answers in CF: set leaves the level with exit code 43, clear breaks out of
        // the loop and resumes the game just as p does.
        GUEST_CALL(c, L::frontend_screen_loop, at(12));
        put(c, L::menu_flag_b, 0);
        if (c.cf) {
          GUEST_CALL(c, L::quit_linked_game, at(13));
          GUEST_CALL(c, L::window_layer_call, at(14));
          put(c, L::exit_path_code, 43);
          put(c, L::menu_exit_dword_5de71c, 0);
          return jump_to_session(c, L::return_to_front_end.address);
        }
        break;
      }
    }
    // Only the lower-case p ends the pause here; other keys are dropped and the loop goes on.
    if (recomp::al(c) == 'p') break;
  }

  GUEST_CALL(c, L::send_link_side_records, at(15));
  put(c, L::menu_exit_dword_5de71c, 0);
  put(c, L::screen_refresh_byte_4e15b1, 0);
  recomp::push_all_registers(c);
  GUEST_CALL(c, L::clear_mouse_flag, at(16));
  GUEST_CALL(c, L::present_frame_twice, at(17));
  recomp::pop_all_registers(c);
  // The key byte was pushed before the loop, so it can come off only after pop_all_registers has
  // removed the register block above it.
  pop_saved_key_byte(c);
  put(c, L::hotspot_poll_byte_575536, 0);
  put(c, L::screen_taken_flag, 0);
  GUEST_CALL(c, L::set_game_screen_hotspots, at(18));
  // Cleared a second time after the hotspots are set, so the flag is 0 on return whatever that
  // call left in it.
  put(c, L::screen_taken_flag, 0);
  put(c, L::menu_active_flag, 0);
  // Quit requests raised while the pause was up are dropped, so they do not act once the level
  // runs again.
  put(c, L::link_quit_request, 0);
  put(c, L::local_quit_request, 0);
  recomp::guest_return(c);
}

// Shows the link menu and takes its answer from CF: clear returns to the running level, set quits
// the linked game and leaves through the front end with exit code 40.
void show_link_menu(CpuState& c) {
  static constexpr recomp::Routine self = L::show_link_menu;
  const auto at = [](u32 n) { return return_point(self, n); };
  recomp::function_entry(c, self);
  put(c, L::screen_taken_flag, 1);
  put(c, L::menu_active_flag, 1);
  GUEST_CALL(c, L::clear_screen_and_centre_pointer, at(1));
  GUEST_CALL(c, L::link_game_menu_screen, at(2));
  // The menu's answer is in CF, which window_layer_call may change, so the flags are kept on the
  // stack across that call.
  recomp::push32(c, recomp::pack_eflags(c));
  GUEST_CALL(c, L::window_layer_call, at(3));
  recomp::unpack_eflags(c, recomp::pop32(c));
  put(c, L::menu_active_flag, 0);
  if (!c.cf) return recomp::guest_return(c);
  GUEST_CALL(c, L::quit_linked_game, at(4));
  GUEST_CALL(c, L::window_layer_call, at(5));
  put(c, L::exit_path_code, 40);
  put(c, L::menu_exit_dword_5de71c, 0);
  jump_to_session(c, L::return_to_front_end.address);
}

namespace session {
namespace {

// The load and save screens: one pattern.
u32 load_or_save_screen(CpuState& c, bool save) {
  // Both screens share the return point numbers 1 to 8; the routine chosen here keeps their
  // addresses apart. The result is the address where the session goes on, or body_leave when a
  // guest call does not come back.
  const recomp::Routine self = save ? L::save_screen : L::load_screen;
  push_saved_key_byte(c);
  put(c, L::menu_active_flag, 1);
  GUEST_CALL_OR(c, L::stop_sounds_and_reset_flags, return_point(self, 1), recomp::body_leave);
  // The two branches differ in order: saving zeroes the screen words before the screen is cleared,
  // loading does so after it.
  if (save) {
    put(c, L::save_dword_5a23b6, 0);
    put(c, L::save_dword_5a23ba, 0);
    put(c, L::screen_word_4d67d6, 0);
    put(c, L::screen_word_4d67d8, 0);
    GUEST_CALL_OR(c, L::clear_screen_and_centre_pointer, return_point(self, 2), recomp::body_leave);
  } else {
    GUEST_CALL_OR(c, L::clear_screen_and_centre_pointer, return_point(self, 2), recomp::body_leave);
    put(c, L::screen_word_4d67d6, 0);
    put(c, L::screen_word_4d67d8, 0);
  }
  put(c, L::screen_taken_flag, 1);
  if (save) {
    GUEST_CALL_OR(c, L::save_game_menu, return_point(self, 3), recomp::body_leave);
  } else {
    GUEST_CALL_OR(c, L::load_game_screen, return_point(self, 3), recomp::body_leave);
  }
  put(c, L::screen_taken_flag, 0);
  put(c, L::menu_exit_dword_5de71c, 0);
  put(c, L::screen_refresh_byte_4e15b1, 0);
  recomp::push_all_registers(c);
  GUEST_CALL_OR(c, L::clear_mouse_flag, return_point(self, 4), recomp::body_leave);
  GUEST_CALL_OR(c, L::present_frame_twice, return_point(self, 5), recomp::body_leave);
  recomp::pop_all_registers(c);
  // Restored before the branch below, so the stack is balanced whether the level goes on or is
  // left.
  pop_saved_key_byte(c);
  // The menus report through this flag, not CF. It is reset at once so that the next screen does
  // not see an old answer.
  if (get(c, L::level_left_flag) != 0) {
    GUEST_CALL_OR(c, L::window_layer_call, return_point(self, 6), recomp::body_leave);
    put(c, L::level_left_flag, 0);
    put(c, L::exit_path_code, save ? 42 : 41);
    GUEST_CALL_OR(c, L::show_exit_picture, return_point(self, 7), recomp::body_leave);
    return L::return_to_front_end.address;
  }
  GUEST_CALL_OR(c, L::set_game_screen_hotspots, return_point(self, 8), recomp::body_leave);
  put(c, L::menu_active_flag, 0);
  return L::game_loop_top.address;
}

}  // namespace

u32 load_screen(CpuState& c) { return load_or_save_screen(c, false); }
u32 save_screen(CpuState& c) { return load_or_save_screen(c, true); }

// Asks the question through menu_input_loop_alt and returns the address to go on at:
// load_session_level when CF comes back set, game_loop_top when it is clear.
u32 restart_question(CpuState& c) {
  static constexpr recomp::Routine self = L::restart_question;
  const auto at = [](u32 n) { return return_point(self, n); };
  GUEST_CALL_OR(c, L::stop_sounds_and_reset_flags, at(1), recomp::body_leave);
  put(c, L::save_dword_5a23b6, 0);
  put(c, L::save_dword_5a23ba, 0);
  put(c, L::screen_word_4d67d6, 0);
  put(c, L::screen_word_4d67d8, 0);
  put(c, L::screen_word_4d6856, 0);
  GUEST_CALL_OR(c, L::clear_screen_and_centre_pointer, at(2), recomp::body_leave);
  put(c, L::screen_taken_flag, 1);
  put(c, L::menu_flag_b, 1);
  put(c, L::link_side_screen_byte, 0);
  put(c, L::menu_active_flag, 1);
  push_saved_key_byte(c);
  GUEST_CALL_OR(c, L::menu_input_loop_alt, at(3), recomp::body_leave);
  // The answer in CF must outlive the redraw calls, so the low half of the flags is stored as a
  // 16-bit word, above the saved key byte on the stack.
  c.esp -= 2;
  recomp::wr16(c, c.esp, recomp::pack_eflags(c));
  put(c, L::screen_refresh_byte_4e15b1, 0);
  recomp::push_all_registers(c);
  GUEST_CALL_OR(c, L::clear_mouse_flag, at(4), recomp::body_leave);
  GUEST_CALL_OR(c, L::present_frame_twice, at(5), recomp::body_leave);
  recomp::pop_all_registers(c);
  // Only the low 16 flag bits were stored, and CF is bit 0 of them; the upper half is taken from
  // the current flags.
  recomp::unpack_eflags(c, (recomp::pack_eflags(c) & 0xFFFF0000u) | recomp::rd16(c, c.esp));
  // Dropping exactly these two bytes brings ESP back to the dword that pop_saved_key_byte expects.
  c.esp += 2;
  pop_saved_key_byte(c);
  put(c, L::menu_active_flag, 0);
  if (c.cf) {
    put(c, L::screen_taken_flag, 0);
    GUEST_CALL_OR(c, L::window_layer_call, at(6), recomp::body_leave);
    put(c, L::in_game_flag, 0);
    c.eax = 768;
    GUEST_CALL_OR(c, L::fade_out_to_black, at(7), recomp::body_leave);
    put(c, L::menu_exit_dword_5de71c, 0);
    // The level loading goes on at the rest of the start-up and never comes back.
    recomp::push32(c, at(8));
    return L::load_session_level.address;
  }
  put(c, L::hotspot_poll_byte_575536, 0);
  put(c, L::screen_taken_flag, 0);
  GUEST_CALL_OR(c, L::set_game_screen_hotspots, at(9), recomp::body_leave);
  put(c, L::screen_taken_flag, 0);
  put(c, L::menu_active_flag, 0);
  put(c, L::menu_exit_dword_5de71c, 0);
  return L::game_loop_top.address;
}

}  // namespace session
}  // namespace kolv
