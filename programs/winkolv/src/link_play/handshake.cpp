// The packet flush and the handshake of a linked game. The flush sends the
// signal message at once, again and again until the link takes it. The
// handshake sends the announcement, then the reply text up to ten times
// until the other machine answers; ten unanswered tries end the exchange
// only when the exchange flag is 1, otherwise it starts over. Both texts
// are then taken out of the received messages, so that they are never
// read as game messages.
#include "cpu/instructions.h"
#include "link_play/lockstep.h"

namespace kolv {

using recomp::get;
using recomp::pop32;
using recomp::push32;
using recomp::put;
using recomp::return_point;

namespace {

constexpr u8 signal_message_kind = 1;
constexpr u32 announce_length = 9;
constexpr u32 reply_length = 7;
constexpr u32 send_and_wait_kind = 7;
constexpr u16 announce_timeout_frames = 60;
constexpr u16 reply_timeout_frames = 10;
constexpr u8 desync_held_during_exchange = 246;
constexpr u32 tries_per_exchange = 10;

}  // namespace

template <class L>
void flush_link_packet(CpuState& c) {
  constexpr recomp::Routine self = L::flush_link_packet;
  recomp::function_entry(c, self);
  if (get(c, L::link_play_active) == 0) return recomp::guest_return(c);
  put(c, L::link_flush_flag, 1);
  for (;;) {
    recomp::set_al(c, signal_message_kind);
    if constexpr (!L::is_dos) c.esi = 0xFFFFFFFFu;
    GUEST_CALL(c, L::send_link_packet, return_point(self, 1));
    if (!c.cf) break;
    // Only the link taking the message ends this wait.
    recomp::service_check(c);
  }
  recomp::guest_return(c);
}

template <class L>
void send_link_handshake(CpuState& c) {
  constexpr recomp::Routine self = L::send_link_handshake;
  recomp::function_entry(c, self);
  if (get(c, L::link_play_active) == 0) return recomp::guest_return(c);
  constexpr recomp::Routine send = L::is_dos ? L::poll_serial_link : L::link_send_message;
  constexpr auto exchange_flag = L::is_dos ? L::link_quit_flag : L::link_quit_request;
  for (;;) {
    c.eax = send_and_wait_kind;
    c.ecx = announce_length;
    c.esi = L::link_announce_text;
    put(c, L::link_reply_timeout, announce_timeout_frames);
    put(c, L::link_step_request, 0);
    GUEST_CALL(c, send, return_point(self, 1));
    put(c, L::link_desync_count, desync_held_during_exchange);
    bool answered = false;
    for (u32 tries = tries_per_exchange; tries != 0; --tries) {
      put(c, L::link_desync_count, desync_held_during_exchange);
      c.eax = send_and_wait_kind;
      c.ecx = reply_length;
      c.esi = L::link_reply_text;
      put(c, L::link_reply_timeout, reply_timeout_frames);
      put(c, L::link_step_request, 0);
      push32(c, tries);
      GUEST_CALL(c, L::run_network_session_step, return_point(self, 2));
      const bool answer = !c.cf;
      tries = pop32(c);
      if (answer) {
        answered = true;
        break;
      }
      recomp::service_check(c);
    }
    if (answered || get(c, exchange_flag) == 1) break;
    // Only the other machine or the player's flag end this exchange.
    recomp::service_check(c);
  }
  c.esi = L::link_reply_text;
  GUEST_CALL(c, L::discard_link_text, return_point(self, 3));
  c.esi = L::link_announce_text;
  GUEST_CALL(c, L::discard_link_text, return_point(self, 4));
  recomp::guest_return(c);
}

template <class L>
void discard_link_text(CpuState& c) {
  constexpr recomp::Routine self = L::discard_link_text;
  recomp::function_entry(c, self);
  if (get(c, L::link_play_active) != 0) GUEST_CALL(c, L::erase_text_from_link_buffers, return_point(self, 1));
  recomp::guest_return(c);
}

KOLV_FOR_BOTH_RELEASES(flush_link_packet)
KOLV_FOR_BOTH_RELEASES(send_link_handshake)
KOLV_FOR_BOTH_RELEASES(discard_link_text)

}  // namespace kolv
