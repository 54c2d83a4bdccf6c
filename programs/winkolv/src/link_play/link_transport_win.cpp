// The Windows release carries link play over its network layer: every link
// message leaves through one send and all received data come in through one
// poll, which files each player's bytes into that player's raw receive
// ring. The session step sends a text and waits until every other player
// has sent the same text (the barriers of a network game). With no network
// game the link byte stays 0 and all of these return at once.
#include "cpu/instructions.h"
#include "link_play/link_windows.h"

namespace kolv {

using recomp::get;
using recomp::push32;
using recomp::put;
using recomp::rd32;
using recomp::rd8;
using recomp::return_point;

namespace {

using L = Win;

enum StepSite : u32 {
  log_start = 1,
  log_reset,
  reset_rings,
  log_reset_done,
  log_send,
  send,
  screen_service,
  keyboard_poll,
  search,
  frame_wait,
  frame_finish,
  settle_wait,
  settle_finish,
};

// The debug log call: the value, then the code, on the stack.
[[nodiscard]] bool log_step(CpuState& c, u32 code, u32 value, u32 site) {
  push32(c, code);
  push32(c, value);
  GUEST_CALL_OR(c, L::log_debug_text, return_point(L::run_network_session_step, site), false);
  c.esp += 8;
  return true;
}

// One display frame through the render driver.
[[nodiscard]] bool wait_one_frame(CpuState& c, u32 wait_site, u32 finish_site) {
  constexpr recomp::Routine self = L::run_network_session_step;
  GUEST_GO_ON_OR(recomp::call_guest_indirect(c, rd32(c, L::render_driver_table + 4 * link_frame_wait_slot),
                                             return_point(self, wait_site)),
                 false);
  GUEST_GO_ON_OR(recomp::call_guest_indirect(c, rd32(c, L::render_driver_table + 4 * link_frame_finish_slot),
                                             return_point(self, finish_site)),
                 false);
  return true;
}

u32 session_step_text_length(CpuState& c, u32 text) {
  for (u32 i = 0; i < session_step_text_limit; ++i)
    if (rd8(c, text + i) == 0) return i + 1;
  return session_step_text_limit;
}

}  // namespace

void link_send_message(CpuState& c) {
  constexpr recomp::Routine self = L::link_send_message;
  recomp::function_entry(c, self);
  if (get(c, L::link_play_active) != 0) GUEST_CALL(c, L::send_network_link_bytes, return_point(self, 1));
  c.cf = 0;
  recomp::guest_return(c);
}

void link_poll_messages(CpuState& c) {
  constexpr recomp::Routine self = L::link_poll_messages;
  recomp::function_entry(c, self);
  if (get(c, L::link_play_active) != 0) GUEST_CALL(c, L::receive_link_messages, return_point(self, 1));
  recomp::guest_return(c);
}

void run_network_session_step(CpuState& c) {
  constexpr recomp::Routine self = L::run_network_session_step;
  recomp::function_entry(c, self);
  const u32 text = c.esi;
  if (!log_step(c, session_step_log_start, text, log_start)) return;
  if (get(c, L::link_play_active) == 0) {
    c.cf = 0;
    return recomp::guest_return(c);
  }
  if (get(c, L::reset_queues_before_wait) != 0) {
    if (!log_step(c, session_step_log_reset, text, log_reset)) return;
    GUEST_CALL(c, L::run_link_session_step, return_point(self, reset_rings));
    if (!log_step(c, session_step_log_reset_done, text, log_reset_done)) return;
  }
  const u32 length = session_step_text_length(c, text);
  if (!log_step(c, session_step_log_send, text, log_send)) return;
  c.esi = text;
  c.ecx = length;
  GUEST_CALL(c, L::link_send_message, return_point(self, send));

  for (;;) {
    recomp::push_all_registers(c);
    GUEST_CALL(c, L::check_quit_and_link, return_point(self, screen_service));
    GUEST_CALL(c, L::read_waiting_key, return_point(self, keyboard_poll));
    recomp::pop_all_registers(c);
    c.esi = text;
    c.edi = L::link_message_buffers;
    c.ecx = session_step_search_bytes;
    c.ebx = 0;
    GUEST_CALL(c, L::process_link_messages, return_point(self, search));
    if (c.cf) break;
    if (!wait_one_frame(c, frame_wait, frame_finish)) return;
    const u16 limit = get(c, L::link_wait_limit);
    if (limit != session_step_no_limit) {
      const u16 left = static_cast<u16>(limit - 1);
      put(c, L::link_wait_limit, left);
      if (static_cast<int16_t>(left) < 0) {
        c.cf = 1;
        return recomp::guest_return(c);
      }
    }
    // A wait without limit ends only when every other player has answered.
    recomp::service_check(c);
  }
  for (u32 i = 0; i < session_step_settle_frames; ++i) {
    if (!wait_one_frame(c, settle_wait, settle_finish)) return;
  }
  c.cf = 0;
  recomp::guest_return(c);
}

void leave_link_play(CpuState& c) {
  constexpr recomp::Routine self = L::leave_link_play;
  recomp::function_entry(c, self);
  GUEST_CALL(c, L::reset_link_player_tables, return_point(self, 1));
  put(c, L::link_play_active, 0);
  put(c, L::link_session_byte, 0);
  GUEST_CALL(c, L::run_link_session_step, return_point(self, 2));
  GUEST_CALL(c, L::link_play_bare_return, return_point(self, 3));
  recomp::guest_return(c);
}

}  // namespace kolv
