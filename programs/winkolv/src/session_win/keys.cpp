// The in-game keys: after a frame, at most one key scrolls the view, toggles
// an option, selects with the function keys, submits a special order or
// opens a screen; every path ends at the top of the in-game loop unless the
// screen leaves the level.
#include "session_win/session_body.h"

namespace kolv::session {
namespace {

using recomp::ah;
using recomp::al;
using recomp::return_point;

// The helpers below share the return points of this routine, so their numbers must not overlap:
// selection_key uses four from its call_site, 30 to 33 for F1 and 34 to 37 for F2. The commands
// with an entry of their own count from 1 again.
constexpr recomp::Routine self = L::run_game_key_commands;
constexpr u32 at(u32 n) { return return_point(self, n); }
// Each handler returns the address at which control goes on; this one means that the key is dealt
// with.
constexpr u32 next_frame = L::game_loop_top.address;

// The special orders of the keys: word 0 of the order and its code, with
// the keyboard's flag set around the submission when asked.
u32 submit_key_order(CpuState& c, u32 word0, u8 code, bool keyboard, u32 return_address) {
  recomp::wr16(c, L::order_words, word0);
  put(c, L::order_code, code);
  // The flag is raised just for the length of the submission, and it is lowered only when
  // submit_order comes back to its place.
  if (keyboard) put(c, L::keyboard_order_flag, 1);
  GUEST_CALL_OR(c, L::submit_order, return_address, recomp::body_leave);
  if (keyboard) put(c, L::keyboard_order_flag, 0);
  return next_frame;
}

// "Mark": the selection marks are shown for a while.
#define MARK(n) GUEST_CALL_OR(c, L::set_selection_mark_frame, at(n), recomp::body_leave)

// The function-key actions keep the option byte 0x58c838 on the stack and
// give it back when they end.
u32 selection_key(CpuState& c, u32 source_bit, recomp::Routine collect, u32 call_site) {
  // F1 and F2 share this body and differ in the byte they test, the routine that collects and
  // their return points. The push here and the pop at the end are a pair, so a new early return in
  // between would have to pop as well.
  recomp::push32(c, get(c, L::pointer_toggle_58c838));
  // Despite its name, source_bit is an address. With option 0x40 on, the toggle becomes the
  // inverse of the low byte found there, 0 giving 1 and 1 giving 0; with the option off, the
  // toggle stays as it is.
  if (get(c, L::pointer_options) & 0x40) put(c, L::pointer_toggle_58c838, (recomp::rd32(c, source_bit) & 0xFF) ^ 1);
  MARK(call_site);
  GUEST_CALL_OR(c, collect, at(call_site + 1), recomp::body_leave);
  GUEST_CALL_OR(c, L::close_info_panel, at(call_site + 2), recomp::body_leave);
  put(c, L::panel_byte_58c492, 0);
  GUEST_CALL_OR(c, L::log_event_code126, at(call_site + 3), recomp::body_leave);
  put(c, L::pointer_toggle_58c838, recomp::pop32(c));
  return next_frame;
}

// Reached from the F3 key and, without a key, when repeat_f3_request is 1. The request is cleared
// before the command runs, so a request that the command itself makes stands for the next pass.
u32 first_f3_action(CpuState& c) {
  recomp::push32(c, get(c, L::pointer_toggle_58c838));
  if (get(c, L::pointer_options) & 0x40) put(c, L::pointer_toggle_58c838, 0);
  MARK(20);
  put(c, L::repeat_f3_request, 0);
  GUEST_CALL_OR(c, L::control_cmd_42ff4f, at(21), recomp::body_leave);
  put(c, L::pointer_toggle_58c838, recomp::pop32(c));
  return next_frame;
}

// The counterpart for request 2: the toggle is set to 1 whatever the options say, because only
// function_key tests them.
u32 second_f3_action(CpuState& c) {
  recomp::push32(c, get(c, L::pointer_toggle_58c838));
  put(c, L::pointer_toggle_58c838, 1);
  MARK(22);
  put(c, L::repeat_f3_request, 0);
  GUEST_CALL_OR(c, L::level_cmd_44ec90, at(23), recomp::body_leave);
  put(c, L::pointer_toggle_58c838, recomp::pop32(c));
  return next_frame;
}

u32 function_key(CpuState& c, u8 scan) {
  switch (scan) {
    case 59:
      return selection_key(c, L::selection_source_f1, L::collect_side_objects_by_distance_a, 30);
    case 60:
      return selection_key(c, L::selection_source_f2, L::collect_side_objects_by_distance_b, 34);
    case 61:
      // F3 takes the second action only with option 0x40 on and second_f3_enabled set; in the
      // other cases it takes the first.
      if ((get(c, L::pointer_options) & 0x40) && get(c, L::second_f3_enabled) != 0) return second_f3_action(c);
      return first_f3_action(c);
    case 62: {
      recomp::push32(c, get(c, L::pointer_toggle_58c838));
      put(c, L::pointer_toggle_58c838, 0);
      MARK(40);
      GUEST_CALL_OR(c, L::control_cmd_42fdbc, at(41), recomp::body_leave);
      GUEST_CALL_OR(c, L::close_info_panel, at(42), recomp::body_leave);
      put(c, L::panel_byte_58c492, 0);
      GUEST_CALL_OR(c, L::log_event_code126, at(43), recomp::body_leave);
      put(c, L::pointer_toggle_58c838, recomp::pop32(c));
      return next_frame;
    }
    default:  // F5
      // F5 collects with the toggle as it stands, so nothing is pushed or popped here.
      MARK(44);
      GUEST_CALL_OR(c, L::collect_side_objects_by_distance_c, at(45), recomp::body_leave);
      GUEST_CALL_OR(c, L::close_info_panel, at(46), recomp::body_leave);
      return next_frame;
  }
}

// The 'f' key, and where the keys that nothing takes end.
u32 f_key(CpuState& c) {
  // Control keys that match nothing also end here, so 'f' works with and without Ctrl. The
  // complement flips all the bits, 0 to 0xFF and back, unlike the options flipped with ^ 1.
  if (al(c) == 'f' && get(c, L::fast_display_enabled) != 0)
    put(c, L::fast_display_toggle, ~get(c, L::fast_display_toggle));
  return next_frame;
}

// Handles the key while Ctrl is down and does not go back to the plain keys, so a letter such as
// 'm' does nothing here.
u32 control_key(CpuState& c) {
  const u8 key = al(c), scan = ah(c);
  switch (key) {
    case 'r':
      return L::ctrl_r_command.address;
    case 'x':
      put(c, L::pointer_toggle_58c838, ~get(c, L::pointer_toggle_58c838));
      put(c, L::pointer_toggle_58c839, ~get(c, L::pointer_toggle_58c839));
      return next_frame;
    case 'k':
      put(c, L::pointer_toggle_58c866, get(c, L::pointer_toggle_58c866) ^ 1);
      return next_frame;
    default:
      break;
  }
  // Scan codes 64 to 67 are F6 to F9. The plain keys test the same option bit and range but call
  // another routine.
  if ((get(c, L::pointer_options) & 0x80) && scan >= 64 && scan <= 67) {
    GUEST_CALL_OR(c, L::core_cmd_41808c, at(50), recomp::body_leave);
    return next_frame;
  }
  switch (key) {
    case 'l':
      put(c, L::pointer_option_58c86e, get(c, L::pointer_option_58c86e) ^ 1);
      return next_frame;
    case 'n':
      GUEST_CALL_OR(c, L::reset_pointer_state, at(51), recomp::body_leave);
      return next_frame;
    case 'o':
      put(c, L::pointer_option_58c88a, ~get(c, L::pointer_option_58c88a));
      return next_frame;
    case 'e':
      put(c, L::pointer_option_58c88b, ~get(c, L::pointer_option_58c88b));
      return next_frame;
    default:
      return f_key(c);
  }
}

}  // namespace

// Works through a chain of gates in which the order decides which key wins: countdown, repeat
// requests, the key read, mission end, event log, chat line, Ctrl, function keys, then letters. At
// most one exit is taken per call.
u32 game_key_commands(CpuState& c) {
  // The command fires as the count reaches 1, not 0: from 3, the first call leaves 2 and goes on,
  // the second leaves 1 and runs m_command, and the third leaves 0 and reads keys normally.
  if (get(c, L::key_order_countdown) != 0) {
    put(c, L::key_order_countdown, get(c, L::key_order_countdown) - 1);
    if (get(c, L::key_order_countdown) == 1) return L::m_command.address;
  }
  // A pending repeat is served before the keyboard is read, so no key is taken in that pass.
  if (get(c, L::repeat_f3_request) == 1) return first_f3_action(c);
  if (get(c, L::repeat_f3_request) == 2) return second_f3_action(c);

  put(c, L::key_word_57611d, 0);
  put(c, L::key_word_576113, 0xFFFF);
  put(c, L::hotspot_poll_byte_575536, 1);
  GUEST_CALL_OR(c, L::read_game_key, at(1), recomp::body_leave);
  // Carry set means that a key was read, with its character in AL and its scan code in AH. Without
  // one, 0xFF is stored as the last character.
  if (!c.cf) {
    put(c, L::last_key_char, 0xFF);
    return next_frame;
  }
  put(c, L::last_key_char, al(c));
  // Escape is tested ahead of the event log gate, so it can end the mission even while that gate
  // drops the other keys.
  if (get(c, L::mission_end_key_state) != 0 && al(c) == 27) return L::end_mission.address;
  if (get(c, L::event_log_state) >= 2) return next_frame;
  if (ah(c) == 72) {
    GUEST_CALL_OR(c, L::data_cmd_447023, at(2), recomp::body_leave);
    return next_frame;
  }
  if (ah(c) == 80) {
    GUEST_CALL_OR(c, L::data_cmd_447079, at(3), recomp::body_leave);
    return next_frame;
  }

  const u8 chat = get(c, L::chat_line_state);
  // States 1 to 127 hand the key to the chat line; 0 and 128 upward leave it to the view keys.
  // After the chat handler control still goes on to the Ctrl and function-key tests.
  if (chat >= 1 && chat <= 127) {
    GUEST_CALL_OR(c, L::handle_chat_line_key, at(10), recomp::body_leave);
  } else {
    put(c, L::key_word_57611d, 0);
    put(c, L::key_word_576113, 0xFFFF);
    // Scan codes 75 and 77 are the left and right arrows. Left stops at 0, so 8 goes to 4, then to
    // 0, and stays there. Neither returns; the key runs on through the tests below.
    if (ah(c) == 75 && get(c, L::camera_x) != 0) put(c, L::camera_x, get(c, L::camera_x) - 4);
    if (ah(c) == 77) put(c, L::camera_x, get(c, L::camera_x) + 4);
    if (al(c) == 32) {
      GUEST_CALL_OR(c, L::scroll_view_to_side, at(4), recomp::body_leave);
      return next_frame;
    }
    if (get(c, L::side_event_value) == 0 && al(c) == 13) {
      GUEST_CALL_OR(c, L::clear_tracked_object, at(5), recomp::body_leave);
      GUEST_CALL_OR(c, L::start_scroll_to_position, at(6), recomp::body_leave);
      return next_frame;
    }
  }

  // is_ctrl_down answers in EAX, which also holds the key. The key is saved around the call and
  // restored before control_key or the tests below read AL and AH.
  recomp::push_all_registers(c);
  GUEST_CALL_OR(c, L::is_ctrl_down, at(7), recomp::body_leave);
  const bool control = c.eax != 0;
  recomp::pop_all_registers(c);
  if (control) return control_key(c);

  const u8 key = al(c), scan = ah(c);
  if (scan >= 59 && scan <= 63) return function_key(c, scan);
  if ((get(c, L::pointer_options) & 0x80) && scan >= 64 && scan <= 67) {
    GUEST_CALL_OR(c, L::core_cmd_41801b, at(8), recomp::body_leave);
    return next_frame;
  }
  // The state is read again because the chat handler may have changed it. Only state 1 holds back
  // the letters.
  if (get(c, L::chat_line_state) == 1) return next_frame;
  const bool link = get(c, L::link_game_active) != 0;
  // While side_event_value is not 0, this whole block is skipped and only Delete and 'f' remain.
  if (get(c, L::side_event_value) == 0) {
    if (key == 'a') {
      put(c, L::level_byte_581b02, get(c, L::level_byte_581b02) ^ 1);
      return next_frame;
    }
    if (!link) {
      if (key == 'm') return L::m_command.address;
      if (get(c, L::load_save_block_59db07) == 0 && get(c, L::level_dword_59db03) == 0) {
        if (key == 'l') return L::load_screen.address;
        if (key == 's') return L::save_screen.address;
      }
    } else if (key == 'm' || key == 'M') {
      GUEST_CALL_OR(c, L::level_cmd_440f21, at(9), recomp::body_leave);
      return next_frame;
    }
    // Pausing needs bit 0 of the lock byte clear and, in a link game, a nonzero state for the
    // local side as well.
    const bool pause_allowed = (get(c, L::pause_lock_byte) & 1) == 0 &&
                               (!link || recomp::rd8(c, L::side_state + get(c, L::local_player_side)) != 0);
    if (pause_allowed && key == 'p') return L::pause_key.address;
  }
  if (scan == 83) return L::delete_command.address;
  return f_key(c);
}

// Reached from the 'm' key and from the countdown. Outside a link game it submits order 0xF9 with
// the local side in word 0.
u32 m_command(CpuState& c) {
  if (get(c, L::link_game_active) != 0) {
    GUEST_CALL_OR(c, L::frontend_cmd_43505d, return_point(L::m_command, 1), recomp::body_leave);
    return next_frame;
  }
  return submit_key_order(c, get(c, L::local_player_side), 0xF9, true, return_point(L::m_command, 2));
}

u32 pause_key(CpuState& c) {
  if (get(c, L::pause_block_58c49d) == 0 && get(c, L::pause_block_58c4e5) == 0)
    GUEST_CALL_OR(c, L::submit_pause_order, return_point(L::pause_key, 1), recomp::body_leave);
  return next_frame;
}

// In a link game this only fills in the order, and ctrl_r_order submits it; the order words and
// code must stay untouched between the two.
u32 ctrl_r_command(CpuState& c) {
  if (get(c, L::link_game_active) == 0) return L::restart_question.address;
  if (recomp::rd8(c, L::side_present + get(c, L::local_player_side)) == 0) return next_frame;
  recomp::wr16(c, L::order_words, get(c, L::local_player_side));
  put(c, L::order_code, 0xF6);
  return L::ctrl_r_order.address;
}

u32 ctrl_r_order(CpuState& c) {
  put(c, L::keyboard_order_flag, 1);
  GUEST_CALL_OR(c, L::submit_order, return_point(L::ctrl_r_order, 1), recomp::body_leave);
  put(c, L::keyboard_order_flag, 0);
  return next_frame;
}

// Needs a selected object whose record, left in EBP by the call, has bit 7 of byte 92 set; byte 93
// of that record then goes into the order. The keyboard flag is not raised here, unlike for the
// 'm' and Ctrl-R orders.
u32 delete_command(CpuState& c) {
  constexpr recomp::Routine here = L::delete_command;
  if (get(c, L::selected_object_word) == 0) return next_frame;
  GUEST_CALL_OR(c, L::current_object_record, return_point(here, 1), recomp::body_leave);
  if ((recomp::rd8(c, c.ebp + 92) & 0x80) == 0) return next_frame;
  recomp::wr8(c, L::order_words, recomp::rd8(c, c.ebp + 93));
  put(c, L::order_code, 0xFB);
  GUEST_CALL_OR(c, L::submit_order, return_point(here, 2), recomp::body_leave);
  return next_frame;
}

u32 chat_escape_to_loop(CpuState& c) {
  (void)c;
  return L::game_loop_top.address;
}

}  // namespace kolv::session
