// The link handshakes of the DOS session: a fixed message sent until the
// other machine answers, the waiting screen while the other player is in a
// menu, the answers to its quit and abort requests, sending those requests,
// the check that the serial line is still up, and the common random seed at
// the start of a level.
#include "display_driver/driver.h"
#include "dos_blitters/serial_port.h"
#include "session_dos/link_screens.h"

namespace kolv::dos_session::link_screens {

using recomp::return_point;

namespace {

constexpr u32 message_scan_limit = 255;
constexpr u32 message_buffer_bytes = 0x400;
constexpr u32 dos_page_control_slot = 20;
constexpr u32 wait_mark_show_mode = 3;
constexpr u8 carrier_detect = 0x80, clear_to_send = 0x10;
constexpr u8 modem_link = 1, driver_link = 2;
constexpr u16 answer_repeats = 7;
constexpr u16 resume_pass_limit = 10, request_pass_limit = 60;
constexpr u32 resume_attempts = 10;
// The countdown comes before the round, so 10 gives nine rounds and 120 gives 119.
constexpr u32 quit_rounds = 10, abort_rounds = 120;  // counted down before each round
constexpr u16 short_wait_frames = 3, answer_wait_frames = 60, parting_wait_frames = 120;
constexpr u16 level_sync_seed = 12345;
constexpr u8 level_sync_repeats = 6;
constexpr u8 link_state_level_started = 129;
constexpr u8 check_peer_quit_none = 255;

bool linked(CpuState& c) { return get(c, L::link_play_flag) != 0; }
bool matched(CpuState& c) { return get(c, L::link_message_matched) != 0; }

// A call with ESI = a message.
[[nodiscard]] bool call_with(CpuState& c, recomp::Routine callee, u32 message, u32 at) {
  c.esi = message;
  return body_call(c, callee, at);
}
// CX frames of `wait_display_frames`.
[[nodiscard]] bool wait_frames(CpuState& c, u16 frames, u32 at) {
  recomp::set_cx(c, frames);
  return body_call(c, L::wait_display_frames, at);
}
void guest_return(CpuState& c, recomp::Routine self) {
  recomp::check_flat_ds(c, self.address);
  recomp::guest_return(c);
}
// The session is left: the reason, then on at one of the restart entries.
void leave_session(CpuState& c, recomp::Routine self, u32 code, recomp::Routine exit) {
  // Control goes on at the restart entry and not back to the guest caller, so the callers return
  // at once after this. The code stored here replaces one that an inner call may have set.
  put(c, L::session_exit_code, code);
  recomp::check_flat_ds(c, self.address);
  jump_to_dos_session(c, exit.address);
}
// One send of a handshake message: EAX = 7, ECX = 9, ESI = the message, the
// pass limit and the step flag as the sender wants them.
[[nodiscard]] bool send_handshake(CpuState& c, u32 message, u16 pass_limit, u8 step_first, u32 at) {
  // One send and no wait: a caller that needs the reply has to look for it afterwards.
  c.eax = answer_repeats;
  c.ecx = link_screen_message_bytes;
  c.esi = message;
  put(c, L::link_wait_countdown, pass_limit);
  put(c, L::link_step_before_send, step_first);
  return body_call(c, L::poll_serial_link, at);
}
// The bytes of the message at ESI up to its 0, the 0 counted, over at most
// 255 bytes.
u32 message_length(CpuState& c) {
  // A text of eight characters and its 0 gives 9. Without a 0 in the first 255 bytes the result is
  // 255, so the scan always ends.
  for (u32 i = 0; i < message_scan_limit; ++i)
    if (recomp::rd8(c, c.esi + i) == 0) return i + 1;
  return message_scan_limit;
}
// A screen switch from its frame wait on: CX kept around the wait, the
// page control, the switch flag cleared.
[[nodiscard]] bool switch_screen(CpuState& c, recomp::Routine self, u32 site) {
  // The frame wait takes its count in CX, so the caller's CX is put back before the page control
  // runs. The two calls use return points `site` and `site` + 1.
  const u16 kept = recomp::cx(c);
  recomp::set_cx(c, short_wait_frames);
  GUEST_GO_ON_OR(body_call(c, L::wait_display_frames, return_point(self, site)), false);
  recomp::set_cx(c, kept);
  GUEST_GO_ON_OR(body_call_slot(c, dos_page_control_slot, return_point(self, site + 1)), false);
  put(c, L::screen_switch_flag, 0);
  return true;
}

// The pause wait's answer to a quit request: the answer, and when it comes
// back (link play went off meanwhile), the session is left all the same.
void answer_quit_in_pause(CpuState& c, recomp::Routine self, u32 at) {
  if (!body_call(c, L::answer_peer_quit, at)) return;
  leave_session(c, self, link_screen_exit_pause_quit, L::session_restart_second);
}

}  // namespace

// Takes the message in ESI and the number of sends after the answer in the low byte of EAX. CF
// clear means answered, CF set means that the pass limit ran out. ESI has to hold through the
// optional session step, since the message is read from it only after that.
void send_link_message_and_wait(CpuState& c) {
  static constexpr recomp::Routine self = L::send_link_message_and_wait;
  recomp::function_entry(c, self);
  // Without a link the result is the same as for an answer, so callers need no test of their own.
  if (!linked(c)) {
    c.cf = 0;
    return guest_return(c, self);
  }
  // The count waits on the guest stack during the whole loop. Both ways out have to take it off
  // again: the timeout into EAX, the answer into EDX.
  recomp::push32(c, c.eax);
  if (get(c, L::link_step_before_send) != 0) {
    if (!body_call(c, L::run_link_session_step, return_point(self, 1))) return;
  }
  const u32 message = c.esi;
  const u32 length = message_length(c);
  c.ecx = length;
  c.eax = length;
  if (!body_call(c, L::poll_serial_link, return_point(self, 2))) return;

  for (;; recomp::service_check(c)) {
    // check_link_alive changes AL, DX and ESI on its way through, and the search below still needs
    // the message in ESI.
    recomp::push_all_registers(c);
    if (!body_call(c, L::check_link_alive, return_point(self, 3))) return;
    recomp::pop_all_registers(c);
    recomp::push32(c, c.ecx);
    c.edi = L::link_message_buffers;
    c.ecx = message_buffer_bytes;
    c.ebx = 0;
    if (!body_call(c, L::process_link_messages, return_point(self, 4))) return;
    c.ecx = recomp::pop32(c);
    // CF comes from process_link_messages and is tested only after the pop, so the restoring of
    // ECX must leave the flags alone.
    if (c.cf) break;
    recomp::push32(c, c.esi);
    recomp::push32(c, c.ecx);
    if (!body_call_slot(c, slot::wait_frame, return_point(self, 5))) return;
    if (!body_call_slot(c, slot::wait_frame_2, return_point(self, 6))) return;
    c.ecx = recomp::pop32(c);
    c.esi = recomp::pop32(c);
    const u16 left = get(c, L::link_wait_countdown);
    if (left == link_screen_no_pass_limit) continue;
    put(c, L::link_wait_countdown, static_cast<u16>(left - 1));
    // The limit has run out when the count goes below zero, not at zero: a limit of 10 is down to
    // 0 after ten passes, and the eleventh makes it 0xFFFF and gives up.
    if ((get(c, L::link_wait_countdown) & 0x8000) != 0) {
      c.eax = recomp::pop32(c);
      c.cf = 1;
      return guest_return(c, self);
    }
  }

  // Answered: the message goes out again as often as DL says.
  c.edx = recomp::pop32(c);
  const u8 repeats = recomp::dl(c);
  // The further sends are made only on a connected serial link. The mode is compared as a signed
  // byte, so a value from 0x80 up counts as below 2 and is treated as serial.
  if (static_cast<i8>(get(c, L::link_mode)) >= static_cast<i8>(driver_link) || get(c, L::link_connected) == 0 ||
      repeats == 0) {
    c.cf = 0;
    return guest_return(c, self);
  }
  for (u32 round = 0; round < repeats; ++round) {
    // A round is finished only when poll_serial_link comes back with CF clear; until then the same
    // send is tried again. Only the abort keys are checked here, so a quit request from the other
    // player is not looked at during these sends.
    for (;; recomp::service_check(c)) {
      if (!body_call(c, L::check_abort_keys, return_point(self, 7))) return;
      if (c.cf) return leave_session(c, self, link_screen_exit_abort_keys_resend, L::session_restart_point);
      c.esi = message;
      c.ecx = length;
      c.eax = length;
      if (!body_call(c, L::poll_serial_link, return_point(self, 8))) return;
      if (!c.cf) break;
    }
  }
  c.cf = 0;
  guest_return(c, self);
}

// Holds the game while the other player is in a menu. Each pass checks the abort keys, moves the
// wait mark, looks for a quit or abort request and then for the message that the menu was left.
// That message leads to the resume handshake, and only its success or a set link_quit_flag reaches
// the clean-up at the end.
void link_pause_wait(CpuState& c) {
  static constexpr recomp::Routine self = L::link_pause_wait;
  recomp::function_entry(c, self);
  const auto at = [](u32 n) { return return_point(self, n); };
  // The high resolution doubles both coordinates: 120, 90 becomes 240, 180. They are set before
  // each drawing, as the calls in between may change AX and BX.
  const auto place_mark = [&c] {
    const bool high = get(c, L::high_resolution_flag) != 0;
    recomp::set_ax(c, high ? 240 : 120);
    recomp::set_bx(c, high ? 180 : 90);
  };
  put(c, L::game_suspended, 1);
  put(c, L::screen_update_enabled, 0);
  if (!switch_screen(c, self, 1)) return;  // sites 1 and 2
  if (!body_call(c, L::clear_screen_and_centre_pointer, at(3))) return;
  const u16 kept_page = get(c, L::draw_page_segment);
  // The first mark is drawn straight into the page on show, so it can be seen without a page
  // switch. The drawing page is put back right after it.
  put(c, L::draw_page_segment, get(c, L::shown_page_segment));
  place_mark();
  c.ecx = 0;
  if (!body_call(c, L::draw_wait_mark, at(4))) return;
  put(c, L::draw_page_segment, kept_page);

  for (;; recomp::service_check(c)) {
    if (!body_call(c, L::check_abort_keys, at(5))) return;
    if (c.cf) {
      recomp::check_flat_ds(c, self.address);
      // send_link_abort keeps peer_quit_seen at 1 while its rounds run, so 0 means that no abort
      // has been started yet and this one may begin.
      if (get(c, L::peer_quit_seen) == 0) return recomp::enter_guest_function(c, L::send_link_abort.address);
      // An abort under way: the game's own bytes, which run on into the
      // answer to a quit request.
      return recomp::enter_guest_function(c, L::pause_wait_abort_under_way.start);
    }
    recomp::push_all_registers(c);
    // The step runs from 0 to 7 and its bit 2 picks the picture: steps 0 to 3 give 0, steps 4 to 7
    // give 1, so the mark changes every four passes.
    const u16 step = (get(c, L::shared_step_word) + 1) & 7;
    put(c, L::shared_step_word, step);
    place_mark();
    c.ecx = step >> 2;
    if (!body_call(c, L::draw_wait_mark, at(6))) return;
    c.eax = wait_mark_show_mode;
    if (!body_call_slot(c, slot::show_screen, at(7))) return;
    recomp::pop_all_registers(c);

    if (!call_with(c, L::reset_link_message_buffers, L::peer_left_text, at(8))) return;
    if (matched(c)) return answer_quit_in_pause(c, self, at(9));
    if (!call_with(c, L::reset_link_message_buffers, L::peer_stop_text, at(10))) return;
    if (matched(c)) {
      if (!body_call(c, L::answer_peer_abort, at(11))) return;
      return leave_session(c, self, link_screen_exit_pause_abort, L::session_restart_second);
    }
    // In this mode two more texts can end the wait. Both returns skip the clean-up below, so
    // game_suspended stays 1 and screen_update_enabled stays 0 for the caller.
    if (get(c, L::link_wait_mode) != 0) {
      if (!call_with(c, L::poll_link_messages, L::link_menu_left_text, at(12))) return;
      if (matched(c)) {
        if (!call_with(c, L::clear_link_messages, L::link_reply_text, at(13))) return;
        return guest_return(c, self);
      }
      if (!call_with(c, L::poll_link_messages, L::link_menu_left_text_b, at(14))) return;
      if (matched(c)) return guest_return(c, self);
    }
    if (!call_with(c, L::poll_link_messages, L::link_announce_text, at(15))) return;
    if (!matched(c)) continue;

    // The other player has left its menu: the resume handshake.
    bool answered = false;
    // Up to ten attempts, each with a limit of 10 passes. An attempt also counts as answered when
    // link play has gone off, because the send then returns with CF clear.
    for (u32 attempt = 0; attempt < resume_attempts && !answered; ++attempt) {
      c.esi = L::link_reply_text;
      c.eax = answer_repeats;
      c.ecx = answer_repeats;
      put(c, L::link_packet_kind, link_screen_handshake_packet);
      put(c, L::link_wait_countdown, resume_pass_limit);
      put(c, L::link_step_before_send, 0);
      if (!body_call(c, L::send_link_message_and_wait, at(16))) return;
      answered = c.cf == 0;
    }
    // After ten attempts without an answer the wait goes on from the top, with the mark moving,
    // until the other machine's message is seen again.
    if (answered || get(c, L::link_quit_flag) == 1) break;
  }

  if (!call_with(c, L::clear_link_messages, L::link_reply_text, at(17))) return;
  if (!call_with(c, L::clear_link_messages, L::link_announce_text, at(18))) return;
  put(c, L::screen_update_enabled, 1);
  put(c, L::game_suspended, 0);
  put(c, L::link_flush_flag, 0);
  // Drops a key pressed during the wait, so that it does not act on the game once play goes on.
  recomp::wr16(c, L::keyboard_last_key + get(c, L::interrupt_object_displacement), 0);
  guest_return(c, self);
}

// The same answer that the pause wait gives, as an entry of its own that can be reached without
// going through the wait's loop.
void pause_wait_quit_answer(CpuState& c) {
  static constexpr recomp::Routine self = L::pause_wait_quit_answer;
  recomp::function_entry(c, self);
  answer_quit_in_pause(c, self, return_point(self, 1));
}

// Returns with AL = 255 when the other player has asked for nothing; without a link AL is left as
// it was. A request is answered and the session is left, with the quit looked for before the
// abort.
void check_peer_quit(CpuState& c) {
  static constexpr recomp::Routine self = L::check_peer_quit;
  recomp::function_entry(c, self);
  if (!linked(c)) return guest_return(c, self);
  if (!call_with(c, L::poll_link_messages, L::peer_left_text, return_point(self, 1))) return;
  recomp::set_al(c, check_peer_quit_none);
  if (matched(c)) {
    if (!body_call(c, L::answer_peer_quit, return_point(self, 2))) return;
    // Reached only when answer_peer_quit comes back, which it does when link play is off by then;
    // the session is left all the same.
    return leave_session(c, self, link_screen_exit_peer_quit, L::session_restart_point);
  }
  if (!call_with(c, L::reset_link_message_buffers, L::peer_stop_text, return_point(self, 3))) return;
  recomp::set_al(c, check_peer_quit_none);
  if (!matched(c)) return guest_return(c, self);
  if (!body_call(c, L::answer_peer_abort, return_point(self, 4))) return;
  leave_session(c, self, link_screen_exit_peer_abort, L::session_restart_point);
}

void check_link_alive(CpuState& c) {
  static constexpr recomp::Routine self = L::check_link_alive;
  recomp::function_entry(c, self);
  if (get(c, L::ctrl_w_toggle_c) != 0) {
    if (!body_call(c, L::keep_view_width_test, return_point(self, 1))) return;
  }
  // The abort keys are checked before the link test, so they work in a game without a link too.
  if (!body_call(c, L::check_abort_keys, return_point(self, 2))) return;
  if (c.cf) return leave_session(c, self, link_screen_exit_abort_keys, L::session_restart_point);
  if (!linked(c)) return guest_return(c, self);
  const u8 mode = get(c, L::link_mode);
  if (static_cast<i8>(mode) < static_cast<i8>(driver_link) && get(c, L::link_connected) != 0) {
    recomp::set_dx(c, uart_port(c, uart_register::modem_status));
    recomp::set_al(c, static_cast<u8>(recomp::read_io_port(c, recomp::dx(c), 1)));
    // The modem status register is read and one bit decides: carrier detect for a modem, clear to
    // send for the other serial mode. With a modem, a status of 0x10 has bit 0x80 clear and counts
    // as a lost line.
    const u8 line = mode == modem_link ? carrier_detect : clear_to_send;
    if ((recomp::al(c) & line) == 0) return leave_session(c, self, link_screen_exit_line_lost, L::session_restart_point);
  }
  if (!body_call(c, L::check_peer_quit, return_point(self, 3))) return;
  guest_return(c, self);
}

void answer_peer_quit(CpuState& c) {
  static constexpr recomp::Routine self = L::answer_peer_quit;
  recomp::function_entry(c, self);
  // The only ordinary return. With a link the function ends by leaving the session, so code after
  // a call to it runs only when link play is off.
  if (!linked(c)) return guest_return(c, self);
  put(c, L::link_trace_address, recomp::rd32(c, c.esp + 4));
  put(c, L::link_quit_flag, 1);
  put(c, L::link_packet_kind, link_screen_handshake_packet);
  if (!send_handshake(c, L::link_quit_reply_text, request_pass_limit, 0, return_point(self, 1))) return;
  put(c, L::screen_update_enabled, 1);
  if (!body_call(c, L::run_link_session_step, return_point(self, 2))) return;
  // The 120 frames give the reply time to go out before the port is closed; closing it sooner
  // could cut the reply off.
  if (!wait_frames(c, parting_wait_frames, return_point(self, 3))) return;
  if (!body_call(c, L::close_serial_port, return_point(self, 4))) return;
  leave_session(c, self, link_screen_exit_quit_answered, L::session_restart_second);
}

void answer_peer_abort(CpuState& c) {
  static constexpr recomp::Routine self = L::answer_peer_abort;
  recomp::function_entry(c, self);
  if (!linked(c)) return guest_return(c, self);
  put(c, L::link_packet_kind, link_screen_handshake_packet);
  if (!send_handshake(c, L::link_abort_reply_text, request_pass_limit, 0, return_point(self, 1))) return;
  // Screen updates are switched on again only when no result has been shown. The flag is then
  // cleared, so it holds back one abort and not the next.
  if (get(c, L::result_shown_flag) == 0) put(c, L::screen_update_enabled, 1);
  put(c, L::result_shown_flag, 0);
  if (!wait_frames(c, answer_wait_frames, return_point(self, 2))) return;
  // Unlike the answer to a quit, this one leaves the serial port open.
  leave_session(c, self, link_screen_exit_abort_answered, L::session_restart_second);
}

void send_link_quit(CpuState& c) {
  static constexpr recomp::Routine self = L::send_link_quit;
  recomp::function_entry(c, self);
  if (!linked(c)) return guest_return(c, self);
  put(c, L::link_quit_flag, 1);
  // Nine rounds of send, short wait and look for the reply. The session is left afterwards whether
  // or not a reply came, so a silent partner cannot hold this machine here.
  for (u32 counter = quit_rounds; --counter != 0; recomp::service_check(c)) {
    if (!send_handshake(c, L::peer_left_text, request_pass_limit, 1, return_point(self, 1))) return;
    put(c, L::link_packet_kind, link_screen_handshake_packet);
    if (!wait_frames(c, short_wait_frames, return_point(self, 2))) return;
    recomp::set_bl(c, 0);
    if (!call_with(c, L::service_link_messages, L::link_quit_reply_text, return_point(self, 3))) return;
    if (matched(c)) break;
  }
  if (!body_call(c, L::run_link_session_step, return_point(self, 4))) return;
  if (!wait_frames(c, parting_wait_frames, return_point(self, 5))) return;
  if (!body_call(c, L::close_serial_port, return_point(self, 6))) return;
  leave_session(c, self, link_screen_exit_quit_sent, L::session_restart_second);
}

void send_link_abort(CpuState& c) {
  static constexpr recomp::Routine self = L::send_link_abort;
  recomp::function_entry(c, self);
  if (!linked(c)) return guest_return(c, self);
  // Raised for the length of the rounds so that the pause wait can tell that an abort is under
  // way; it has to be cleared again before the session is left.
  put(c, L::peer_quit_seen, 1);
  // 119 rounds with three frames of wait in each come to at least 357 frames before an unanswered
  // abort gives up and leaves anyway.
  for (u32 counter = abort_rounds; --counter != 0; recomp::service_check(c)) {
    if (!send_handshake(c, L::peer_stop_text, request_pass_limit, 1, return_point(self, 1))) return;
    put(c, L::link_packet_kind, link_screen_handshake_packet);
    if (!wait_frames(c, short_wait_frames, return_point(self, 2))) return;
    if (!call_with(c, L::reset_link_message_buffers, L::link_abort_reply_text, return_point(self, 3))) return;
    if (matched(c)) break;
  }
  if (!wait_frames(c, parting_wait_frames, return_point(self, 4))) return;
  put(c, L::peer_quit_seen, 0);
  leave_session(c, self, link_screen_exit_abort_sent, L::session_restart_second);
}

void sync_link_level_start(CpuState& c) {
  static constexpr recomp::Routine self = L::sync_link_level_start;
  recomp::function_entry(c, self);
  if (!linked(c)) return guest_return(c, self);
  // Both machines start the level from the same fixed seed, so equal draws give equal numbers on
  // each. It is set before the wait, ahead of the level steps that follow this call.
  put(c, L::random_seed, level_sync_seed);
  put(c, L::random_trace_index, 0);
  c.esi = L::link_level_sync_text;
  put(c, L::link_wait_countdown, link_screen_no_pass_limit);
  recomp::set_al(c, level_sync_repeats);
  put(c, L::link_step_before_send, 0);
  if (!body_call(c, L::send_link_message_and_wait, return_point(self, 1))) return;
  // The code is stored on both paths, and CF from the wait then decides whether the session
  // restarts with it.
  put(c, L::session_exit_code, link_screen_exit_no_sync);
  if (c.cf) {
    recomp::check_flat_ds(c, self.address);
    return jump_to_dos_session(c, L::session_restart_point.address);
  }
  if (!call_with(c, L::clear_link_messages, L::link_level_sync_text, return_point(self, 2))) return;
  // Set only after the other machine has answered and the sync text is cleared, so a failed sync
  // never marks the level as started.
  put(c, L::link_tick, link_state_level_started);
  if (!body_call(c, L::clear_link_player_table, return_point(self, 3))) return;
  guest_return(c, self);
}

}  // namespace kolv::dos_session::link_screens
