// Linked games: the check of the quit keys and of the other players' leave
// and quit messages that every waiting loop makes, the answers to them, the
// local player's leave and quit handshakes, the start barrier, and the wait
// for a player who paused or opened the link menu.
#include "session_win/link_games.h"

#include "session_win/session_body.h"

namespace kolv {
namespace {

using L = Win;
using recomp::pop32;
using recomp::push32;
using recomp::return_point;

bool linked(CpuState& c) { return get(c, L::link_game_active) != 0; }

// The fixed messages of this module: 9 bytes sent, with EAX = 7 and a wait
// of 60 frames.
bool send_message(CpuState& c, u32 message, u8 reply_seen, u32 return_address) {
  c.esi = message;
  c.ecx = 9;
  c.eax = 7;
  put(c, L::link_wait_ticks, 60);
  // Callers pass 1 when they send a request and wait for its answer, and 0 when the message is
  // itself a reply.
  put(c, L::link_reply_seen, reply_seen);
  return recomp::call_guest(c, L::link_send_message, return_address);
}

// False means that the wait did not come back here, and the caller must then return at once
// without touching the guest state.
bool wait_frames(CpuState& c, u16 frames, u32 return_address) {
  recomp::set_cx(c, frames);
  return recomp::call_guest(c, L::wait_display_frames, return_address);
}

// When the call comes back elsewhere the saved registers are not popped, since the stack no longer
// belongs to this code.
bool show_pointer(CpuState& c, u32 return_address) {
  put(c, L::screen_refresh_byte_4e15b1, 1);
  recomp::push_all_registers(c);
  GUEST_GO_ON_OR(recomp::call_guest(c, L::set_mouse_flag, return_address), false);
  recomp::pop_all_registers(c);
  return true;
}

// There are two separate results: the return value says whether the poll came back here, and
// arrived says whether the message was found. After false, arrived has not been set and must not
// be used.
bool message_arrived(CpuState& c, recomp::Routine poll, u32 message, u32 return_address, bool& arrived) {
  c.esi = message;
  GUEST_GO_ON_OR(recomp::call_guest(c, poll, return_address), false);
  arrived = get(c, L::link_match_count) != 0;
  return true;
}

// The answer to a leave: the link session ends on this machine too. False
// when a call came back elsewhere.
bool answer_leave(CpuState& c, recomp::Routine self, bool clear_eax) {
  // The return points belong to the routine passed in, so both callers can share this code while
  // each keeps its own numbers 1 to 5.
  const auto at = [&](u32 n) { return return_point(self, n); };
  // The wait loop in wait_for_other_side also reads this flag and stops retrying its barrier when
  // it is 1.
  put(c, L::link_quit_request, 1);
  put(c, L::link_silence_counter, 246);
  if (!send_message(c, L::leave_reply, 0, at(1)) || !show_pointer(c, at(2))) return false;
  if (!recomp::call_guest(c, L::run_link_session_step, at(3)) || !wait_frames(c, 120, at(4))) return false;
  // One caller passes EAX = 0 to link_session_tick; the other passes on what the frame wait left
  // there.
  if (clear_eax) c.eax = 0;
  GUEST_GO_ON_OR(recomp::call_guest(c, L::link_session_tick, at(5)), false);
  put(c, L::exit_path_code, 22);
  return true;
}

}  // namespace

// Looks at the quit keys first, in single games too, and at the messages of other players only in
// a linked game. It returns to its caller when there is no reason to leave.
void check_quit_and_link(CpuState& c) {
  constexpr recomp::Routine self = L::check_quit_and_link;
  recomp::function_entry(c, self);
  GUEST_CALL(c, L::empty_check_41b66a, return_point(self, 1));
  GUEST_CALL(c, L::check_menu_keys, return_point(self, 2));
  // The code is stored before the carry is tested, so exit_path_code reads 21 after a normal
  // return as well.
  put(c, L::exit_path_code, 21);
  if (c.cf) return jump_to_session(c, L::return_to_front_end.address);
  if (!linked(c)) return recomp::guest_return(c);
  GUEST_CALL(c, L::check_link_leave_or_quit, return_point(self, 3));
  recomp::guest_return(c);
}

// Looks for a leave message and then for a quit message. Finding either leads out of the session;
// with neither, or without a linked game, it returns to its caller.
void check_link_leave_or_quit(CpuState& c) {
  constexpr recomp::Routine self = L::check_link_leave_or_quit;
  recomp::function_entry(c, self);
  if (!linked(c)) return recomp::guest_return(c);
  bool arrived = false;
  if (!message_arrived(c, L::poll_link_messages, L::leave_message, return_point(self, 1), arrived)) return;
  if (arrived) {
    GUEST_CALL(c, L::send_leave_reply, return_point(self, 2));
    // send_leave_reply returns normally just when no linked game is active; otherwise it jumps to
    // the front end itself with code 22. The quit branch below works the same way with code 23.
    put(c, L::exit_path_code, 20);
    return jump_to_session(c, L::return_to_front_end.address);
  }
  if (!message_arrived(c, L::reset_link_message_buffers, L::quit_message, return_point(self, 3), arrived)) return;
  if (arrived) {
    GUEST_CALL(c, L::send_quit_reply, return_point(self, 4));
    put(c, L::exit_path_code, 19);
    return jump_to_session(c, L::return_to_front_end.address);
  }
  // AL = 0xFF is set when both polls found nothing. The early return without a linked game leaves
  // AL as it was.
  recomp::set_al(c, 0xFF);
  recomp::guest_return(c);
}

void send_leave_reply(CpuState& c) {
  recomp::function_entry(c, L::send_leave_reply);
  if (!linked(c)) return recomp::guest_return(c);
  if (!answer_leave(c, L::send_leave_reply, true)) return;
  jump_to_session(c, L::return_to_front_end_second.address);
}

// Unlike send_leave_reply this does not ask whether a game is linked, and it saves the registers
// around the answer. It does not return to its caller: after the pop it jumps to the front end.
void send_leave_reply_and_end(CpuState& c) {
  recomp::function_entry(c, L::send_leave_reply_and_end);
  recomp::push_all_registers(c);
  if (!answer_leave(c, L::send_leave_reply_and_end, false)) return;
  recomp::pop_all_registers(c);
  jump_to_session(c, L::return_to_front_end_second.address);
}

void send_quit_reply(CpuState& c) {
  constexpr recomp::Routine self = L::send_quit_reply;
  recomp::function_entry(c, self);
  if (!linked(c)) return recomp::guest_return(c);
  put(c, L::link_silence_counter, 246);
  if (!send_message(c, L::quit_reply, 0, return_point(self, 1))) return;
  // A nonzero byte suppresses the pointer for one reply. It is cleared right after, so the next
  // reply shows the pointer again unless the byte is set anew.
  if (get(c, L::quit_reply_pointer_byte) == 0 && !show_pointer(c, return_point(self, 2))) return;
  put(c, L::quit_reply_pointer_byte, 0);
  if (!wait_frames(c, 60, return_point(self, 3))) return;
  put(c, L::exit_path_code, 23);
  jump_to_session(c, L::return_to_front_end_second.address);
}

// Sends the leave message until it is answered, then ends the link session. It goes on to the
// front end even when all tries stay unanswered, so a silent partner cannot hold this player.
void leave_linked_game(CpuState& c) {
  constexpr recomp::Routine self = L::leave_linked_game;
  recomp::function_entry(c, self);
  if (!linked(c)) return recomp::guest_return(c);
  put(c, L::link_quit_request, 1);
  // At most 9 tries, 3 frames apart, until a player answers.
  for (u32 tries = 10; --tries != 0;) {
    if (!send_message(c, L::leave_message, 1, return_point(self, 1))) return;
    put(c, L::link_silence_counter, 246);
    if (!wait_frames(c, 3, return_point(self, 2))) return;
    // BL starts at 0 for each poll_and_count_link_message call, so nothing carries over from the
    // round before.
    recomp::set_bl(c, 0);
    bool answered = false;
    if (!message_arrived(c, L::poll_and_count_link_message, L::leave_reply, return_point(self, 3), answered)) return;
    if (answered) break;
    recomp::service_check(c);
  }
  GUEST_CALL(c, L::run_link_session_step, return_point(self, 4));
  if (!wait_frames(c, 120, return_point(self, 5))) return;
  c.eax = 0;
  GUEST_CALL(c, L::link_session_tick, return_point(self, 6));
  put(c, L::exit_path_code, 24);
  jump_to_session(c, L::return_to_front_end_second.address);
}

// Works like leave_linked_game with the quit message, but is more patient and does not run the
// closing link steps. Without a linked game it simply returns, which the level start relies on.
void quit_linked_game(CpuState& c) {
  constexpr recomp::Routine self = L::quit_linked_game;
  recomp::function_entry(c, self);
  if (!linked(c)) return recomp::guest_return(c);
  put(c, L::local_quit_request, 1);
  // At most 119 tries, 3 frames apart.
  for (u32 tries = 120; --tries != 0;) {
    if (!send_message(c, L::quit_message, 1, return_point(self, 1))) return;
    put(c, L::link_silence_counter, 246);
    if (!wait_frames(c, 3, return_point(self, 2))) return;
    bool answered = false;
    if (!message_arrived(c, L::reset_link_message_buffers, L::quit_reply, return_point(self, 3), answered)) return;
    if (answered) break;
    recomp::service_check(c);
  }
  if (!wait_frames(c, 120, return_point(self, 4))) return;
  // The request flag is up for the whole handshake, including the final wait of 120 frames, and
  // goes down before the jump.
  put(c, L::local_quit_request, 0);
  put(c, L::exit_path_code, 25);
  jump_to_session(c, L::return_to_front_end_second.address);
}

void sync_linked_game_start(CpuState& c) {
  constexpr recomp::Routine self = L::sync_linked_game_start;
  recomp::function_entry(c, self);
  if (!linked(c)) return recomp::guest_return(c);
  // Every linked machine starts from the same fixed seed, so they draw the same random numbers as
  // long as they draw them in the same order. A single game returns above and keeps its own seed.
  put(c, L::random_seed, 12345);
  put(c, L::random_trace_index, 0);
  c.esi = L::start_message;
  put(c, L::link_wait_ticks, 0xFFFF);
  recomp::set_al(c, 6);
  put(c, L::link_reply_seen, 0);
  GUEST_CALL(c, L::run_network_session_step, return_point(self, 1));
  // Stored whether or not the exchange worked, so the code reads 34 after a successful start too.
  put(c, L::exit_path_code, 34);
  if (c.cf) return jump_to_session(c, L::return_to_front_end.address);
  // ESI is loaded again because the network step may have changed it. The start message is then
  // taken out, and the 64-byte start area is cleared.
  c.esi = L::start_message;
  GUEST_CALL(c, L::take_link_message_if_linked, return_point(self, 2));
  put(c, L::link_start_byte_4e1565, 129);
  for (u32 i = 0; i < 16; ++i) recomp::wr32(c, L::link_start_area + 4 * i, 0);
  // A clear carry reports success. The early return for a single game does not set the carry at
  // all.
  c.cf = 0;
  recomp::guest_return(c);
}

// Shows an animated waiting box and polls until the other player resumes, closes the menu, leaves
// or quits. A menu key on this machine quits the linked game instead.
void wait_for_other_side(CpuState& c) {
  // Being static lets the lambda below use it without a capture.
  static constexpr recomp::Routine self = L::wait_for_other_side;
  recomp::function_entry(c, self);
  const auto at = [](u32 n) { return return_point(self, n); };
  const bool high = get(c, L::high_resolution_flag) != 0;
  // Called again before each drawing, because EAX and EBX do not keep the position across the
  // guest calls. The high resolution place is twice the low one.
  const auto box_place = [&] {
    c.eax = high ? 240 : 120;
    c.ebx = high ? 180 : 90;
  };
  put(c, L::menu_active_flag, 1);
  put(c, L::screen_refresh_byte_4e15b1, 0);
  recomp::push_all_registers(c);
  GUEST_CALL(c, L::clear_mouse_flag, at(1));
  GUEST_CALL(c, L::present_frame_twice, at(2));
  recomp::pop_all_registers(c);
  GUEST_CALL(c, L::clear_screen_and_centre_pointer, at(3));
  // The current draw target waits on the guest stack while the box is drawn straight to the screen
  // target. Pushes and pops in between must balance.
  push32(c, get(c, L::draw_target));
  put(c, L::draw_target, get(c, L::draw_target_screen));
  box_place();
  c.ecx = 0;
  GUEST_CALL(c, L::draw_waiting_box, at(4));
  put(c, L::draw_target, pop32(c));

  // The service check stands in the loop header so that the continue below runs it too.
  for (;; recomp::service_check(c)) {
    GUEST_CALL(c, L::check_menu_keys, at(5));
    // Goes into quit_linked_game in place of this function, so control does not come back to the
    // loop.
    if (c.cf) return recomp::enter_guest_function(c, L::quit_linked_game.address);
    recomp::push_all_registers(c);
    // The phase runs from 0 to 7 and wraps, 7 + 1 giving 0. Divided by 4 it picks picture 0 for
    // phases 0 to 3 and picture 1 for 4 to 7, so the box changes every fourth pass.
    const u16 phase = (get(c, L::working_point_x) + 1) & 7;
    put(c, L::working_point_x, phase);
    box_place();
    c.ecx = phase / 4;
    GUEST_CALL(c, L::draw_waiting_box, at(6));
    c.eax = 3;
    GUEST_CALL_INDIRECT(c, recomp::rd32(c, L::render_driver_table + 4 * 23), at(7));
    recomp::pop_all_registers(c);

    bool arrived = false;
    if (!message_arrived(c, L::reset_link_message_buffers, L::leave_message, at(8), arrived)) return;
    if (arrived) {
      GUEST_CALL(c, L::send_leave_reply, at(9));
      put(c, L::exit_path_code, 16);
      return jump_to_session(c, L::return_to_front_end_second.address);
    }
    if (!message_arrived(c, L::reset_link_message_buffers, L::quit_message, at(10), arrived)) return;
    if (arrived) {
      GUEST_CALL(c, L::send_quit_reply, at(11));
      put(c, L::exit_path_code, 17);
      return jump_to_session(c, L::return_to_front_end_second.address);
    }
    // When the wait is for a menu, either of two messages ends it. This way out takes the barrier
    // message and returns at once, without the pointer and flag steps at the end.
    if (get(c, L::waiting_for_menu) == 1) {
      for (u32 message : {L::menu_closed_message, L::menu_closed_message_b}) {
        if (!message_arrived(c, L::poll_link_messages, message, at(12), arrived)) return;
        if (arrived) {
          c.esi = L::resume_barrier_message;
          GUEST_CALL(c, L::take_link_message_if_linked, at(13));
          return recomp::guest_return(c);
        }
      }
    }
    if (!message_arrived(c, L::poll_link_messages, L::resume_message, at(14), arrived)) return;
    if (!arrived) continue;

    // The barrier after a resume, at most 10 tries of 10 frames.
    bool passed = false;
    // Carry clear passes the barrier. If all ten tries fail, the outer loop goes back to waiting
    // for another resume message, unless link_quit_request is 1.
    for (u32 tries = 0; tries < 10 && !passed; ++tries) {
      put(c, L::link_silence_counter, 246);
      put(c, L::link_wait_ticks, 10);
      put(c, L::link_reply_seen, 0);
      c.esi = L::resume_barrier_message;
      c.ecx = 7;
      c.eax = 7;
      GUEST_CALL(c, L::run_network_session_step, at(15));
      passed = !c.cf;
      if (!passed) recomp::service_check(c);
    }
    if (passed || get(c, L::link_quit_request) == 1) break;
  }

  // Reached after a passed barrier or a quit request; both messages are taken out in either case.
  for (u32 message : {L::resume_barrier_message, L::resume_message}) {
    c.esi = message;
    GUEST_CALL(c, L::take_link_message_if_linked, at(16));
  }
  if (!show_pointer(c, at(17))) return;
  put(c, L::menu_active_flag, 0);
  put(c, L::waiting_byte_56c736, 0);
  // The key that is read is thrown away, since the pop restores the registers from before the
  // call.
  recomp::push_all_registers(c);
  GUEST_CALL(c, L::read_key_and_char, at(18));
  recomp::pop_all_registers(c);
  recomp::guest_return(c);
}

}  // namespace kolv
