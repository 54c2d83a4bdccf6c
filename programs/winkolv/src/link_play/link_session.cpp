// The DOS link set-up's connection session: opens the chosen link, announces
// this machine until the others answer (keeping the screen's buttons, hot
// spots and keys alive for a cancel), runs the reply handshake of a serial
// link and switches it to the reliable serial link, and checks that both
// machines agree. CF clear when the link game can start.
#include "cpu/instructions.h"
#include "link_play/network_link.h"

namespace kolv {

using recomp::get;
using recomp::put;
using recomp::rd32;
using recomp::rd8;
using recomp::return_point;
using recomp::wr32;
using recomp::wr8;

namespace {

using L = Dos;

// Counted down once per announcement; with no answer or cancel the session fails after the 120th.
constexpr u32 announcement_attempts = 120;
constexpr u32 greeting_bytes = 9;
constexpr u8 greeting_end = 10;
constexpr u8 escape_key = 27;
constexpr u8 pauses_between_attempts = 3;
// The handshake loop counts this down to 0, and a pass whose number divides by
// handshake_resend_every sends again.
constexpr u32 handshake_passes = 350;
constexpr u32 handshake_resend_every = 16;
constexpr u32 longest_text = 255;
constexpr u8 network_status_link = 2;
constexpr u8 cancelled_buttons = 2;

namespace driver_slot {
constexpr u32 frame_wait = 25;
constexpr u32 frame_end = 21;
constexpr u32 show = 23;
}  // namespace driver_slot

namespace pause_length {
constexpr u32 one = 1;
constexpr u32 drain = 5;
constexpr u32 settle = 20;
constexpr u32 cancel = 32;
}  // namespace pause_length

// Return-point numbers of the calls made under establish_link. They count up from 1 in declaration
// order, so an entry put in the middle renumbers all that follow. The bare frame_wait is site 16,
// while driver_slot::frame_wait is table slot 25.
enum Site : u32 {
  reset_rings = 1,
  open_link,
  pause_before_attempt,
  redraw_buttons,
  hotspots,
  keyboard,
  announce,
  screen_item,
  pause_after_announce,
  search_greeting,
  first_reply,
  second_reply,
  periodic_reply,
  periodic_greeting,
  erase_reply,
  frame_wait,
  frame_end,
  third_reply,
  fourth_reply,
  player_count,
  drain_busy,
  pause_busy,
  pause_settle,
  drain_held,
  reset_reliable,
  reset_uart_rings,
  reset_rings_held,
  pause_reliable,
  sync_check,
  cancel_redraw,
  cancel_pause,
  finish_line,
  close_port,
  exit_reset,
};

// The block offset is read afresh on each call, so the result should not be kept across guest
// calls.
u32 channel(CpuState& c, u32 address) { return address + get(c, L::keyboard_block_offset); }

// Takes the routine's address from the driver table at the moment of the call, four bytes per
// slot: slot 23 is read at offset 92. False means that the call did not come back, and the caller
// must then leave without further work.
[[nodiscard]] bool driver(CpuState& c, u32 slot, u32 site) {
  return recomp::call_guest_indirect(c, rd32(c, L::render_driver_table + 4 * slot), return_point(L::establish_link, site));
}

[[nodiscard]] bool pause(CpuState& c, u32 length, u32 site) {
  recomp::set_ax(c, length);
  return driver(c, driver_slot::show, site);
}

[[nodiscard]] bool call(CpuState& c, recomp::Routine r, u32 site) {
  return recomp::call_guest(c, r, return_point(L::establish_link, site));
}

// The text must end in a zero byte, because send_link_text measures it by scanning for one.
[[nodiscard]] bool send_text(CpuState& c, u32 text, u32 site) {
  c.esi = text;
  return call(c, L::send_link_text, site);
}

// The first three are results of the session. With unwound a guest call did not come back, so
// every level returns at once and touches no more guest state.
enum class Outcome { connected, failed, cancelled, unwound };

// Steps 3-4: the announcements, until the others answer, the player
// cancels or the attempts run out.
Outcome announce_until_answered(CpuState& c) {
  // Starting at 0 lets the first announcement go out without a wait.
  put(c, L::link_pause_counter, 0);
  for (u32 attempts = announcement_attempts;; recomp::service_check(c)) {
    // Between attempts the counter runs 3, 2, 1, with one short pause for each.
    for (; get(c, L::link_pause_counter) != 0; recomp::service_check(c)) {
      GUEST_GO_ON_OR(pause(c, pause_length::one, pause_before_attempt), Outcome::unwound);
      put(c, L::link_pause_counter, static_cast<u8>(get(c, L::link_pause_counter) - 1));
    }
    put(c, L::link_pause_counter, pauses_between_attempts);
    GUEST_GO_ON_OR(call(c, L::present_reply_panel, redraw_buttons), Outcome::unwound);
    recomp::push_all_registers(c);
    GUEST_GO_ON_OR(call(c, L::poll_hotspots, hotspots), Outcome::unwound);
    recomp::pop_all_registers(c);
    GUEST_GO_ON_OR(call(c, L::read_waiting_key, keyboard), Outcome::unwound);
    // AL is a key only when read_waiting_key sets CF, so both are tested before another call can
    // change them.
    if ((c.cf != 0 && recomp::al(c) == escape_key) || get(c, L::link_wait_cancel_flag) != 0) return Outcome::cancelled;

    c.esi = L::link_greeting_text;
    c.ecx = greeting_bytes;
    // The flag is up only for this send; run_session raises it again once the others have
    // answered.
    put(c, L::link_play_active, 1);
    GUEST_GO_ON_OR(call(c, L::poll_serial_link, announce), Outcome::unwound);
    put(c, L::link_play_active, 0);
    // True at 120, 116 and so on down to 4, so at most thirty points are added.
    if (attempts % 4 == 0) {
      // The entry's first word is what DX holds after the send.
      recomp::set_ax(c, 0);
      recomp::set_bx(c, attempts);
      GUEST_GO_ON_OR(call(c, L::add_point, screen_item), Outcome::unwound);
    }
    GUEST_GO_ON_OR(pause(c, pause_length::one, pause_after_announce), Outcome::unwound);

    // A serial link has been answered when the greeting is found in the receive rings, reported in
    // CF. A network link compares the number of players in the session with the expected count
    // instead.
    if (get(c, L::link_mode) < 2) {
      c.esi = L::link_greeting_text;
      recomp::set_bl(c, greeting_end);
      GUEST_GO_ON_OR(call(c, L::pump_and_search_player_rings, search_greeting), Outcome::unwound);
      if (c.cf != 0) return Outcome::connected;
    } else if (get(c, L::link_session_players) == get(c, L::player_count)) {
      return Outcome::connected;
    }
    // Counted only after the check for an answer, so the last announcement can still succeed.
    attempts = (attempts - 1) & 0xFFFF;
    if (attempts == 0) return Outcome::failed;
  }
}

// Step 6: the reply handshake of a serial link.
Outcome exchange_replies(CpuState& c) {
  GUEST_GO_ON_OR(send_text(c, L::link_handshake_reply, first_reply), Outcome::unwound);
  GUEST_GO_ON_OR(send_text(c, L::link_handshake_reply, second_reply), Outcome::unwound);
  for (u32 pass = handshake_passes; pass != 0; --pass, recomp::service_check(c)) {
    // Counting down from 350, the first resend comes at pass 336 and the last at 16, 21 in all.
    if (pass % handshake_resend_every == 0) {
      GUEST_GO_ON_OR(send_text(c, L::link_handshake_reply, periodic_reply), Outcome::unwound);
      GUEST_GO_ON_OR(send_text(c, L::link_greeting_text, periodic_greeting), Outcome::unwound);
    }
    c.esi = L::link_handshake_reply;
    GUEST_GO_ON_OR(call(c, L::take_text_from_peers, erase_reply), Outcome::unwound);
    GUEST_GO_ON_OR(driver(c, driver_slot::frame_wait, frame_wait), Outcome::unwound);
    GUEST_GO_ON_OR(driver(c, driver_slot::frame_end, frame_end), Outcome::unwound);
    // A reply found by take_text_from_peers shows here as a nonzero count, read after both driver
    // calls of the pass.
    if (get(c, L::link_match_count) != 0) return Outcome::connected;
  }
  return Outcome::failed;
}

// Steps 7-8: the last replies, and the switch to the reliable serial link
// with every ring emptied while no byte can arrive.
Outcome switch_to_reliable_link(CpuState& c) {
  // This side has its match, but the other may still be looking for the reply.
  GUEST_GO_ON_OR(send_text(c, L::link_handshake_reply, third_reply), Outcome::unwound);
  GUEST_GO_ON_OR(send_text(c, L::link_handshake_reply, fourth_reply), Outcome::unwound);
  // A count of 2 marks players 0 and 1 as present and leaves the flags of players 2 and 3 as they
  // were.
  recomp::set_ax(c, 2);
  GUEST_GO_ON_OR(call(c, L::set_link_player_count, player_count), Outcome::unwound);

  // Only the transmitter going idle ends this wait.
  while (rd8(c, channel(c, L::serial_interrupt_busy)) != 0) {
    // Reliable mode is still off, so the drained bytes go to area 0's raw ring and not to the
    // frame reader.
    GUEST_GO_ON_OR(call(c, L::drain_link_receive_ring, drain_busy), Outcome::unwound);
    GUEST_GO_ON_OR(pause(c, pause_length::drain, pause_busy), Outcome::unwound);
    recomp::service_check(c);
  }
  GUEST_GO_ON_OR(pause(c, pause_length::settle, pause_settle), Outcome::unwound);

  // The order matters: what is left in the driver's ring is drained first, then the link state and
  // the rings are reset. With interrupts held off no byte can slip in between these steps.
  c.interrupts_disabled = 1;
  GUEST_GO_ON_OR(call(c, L::drain_link_receive_ring, drain_held), Outcome::unwound);
  GUEST_GO_ON_OR(call(c, L::reset_reliable_link, reset_reliable), Outcome::unwound);
  GUEST_GO_ON_OR(call(c, L::reset_link_ring, reset_uart_rings), Outcome::unwound);
  GUEST_GO_ON_OR(call(c, L::run_link_session_step, reset_rings_held), Outcome::unwound);
  c.interrupts_disabled = 0;

  // Raised only after the resets. From here on drain_link_receive_ring hands each byte to
  // receive_link_byte, which negotiate_link_sides needs in place before it runs.
  wr8(c, channel(c, L::uart_link_up), 1);
  put(c, L::reliable_mode, 1);
  GUEST_GO_ON_OR(pause(c, pause_length::settle, pause_reliable), Outcome::unwound);
  GUEST_GO_ON_OR(call(c, L::negotiate_link_sides, sync_check), Outcome::unwound);
  return c.cf != 0 ? Outcome::failed : Outcome::connected;
}

// Steps 1-11; false when a call did not come back.
[[nodiscard]] bool run_session(CpuState& c) {
  // A previous session may have left these set; reliable mode above all must be off, as the
  // greeting and replies travel as plain bytes.
  put(c, L::link_wait_cancel_flag, 0);
  put(c, L::link_setup_byte_10fd3e9, 0);
  wr8(c, channel(c, L::uart_link_up), 0);
  put(c, L::reliable_mode, 0);
  put(c, L::link_play_active, 0);
  GUEST_GO_ON_OR(call(c, L::run_link_session_step, reset_rings), false);
  put(c, L::session_link_word_10e3e5f, 55);
  put(c, L::session_link_word_10e3e61, 177);
  put(c, L::session_link_dword_10e3fdc, 30);
  put(c, L::link_session_players, 0);

  GUEST_GO_ON_OR(call(c, L::open_serial_port, open_link), false);
  // A port that fails to open skips the announcements but still goes through the closing steps
  // below.
  Outcome outcome = c.cf != 0 ? Outcome::failed : announce_until_answered(c);
  if (outcome == Outcome::connected) {
    put(c, L::link_play_active, 1);
    // Network links need neither the reply handshake nor the reliable serial mode.
    if (get(c, L::link_mode) < 2) {
      outcome = exchange_replies(c);
      if (outcome == Outcome::connected) outcome = switch_to_reliable_link(c);
    }
  }
  if (outcome == Outcome::unwound) return false;

  if (outcome == Outcome::connected) {
    for (u32 k = 0; k < network_peer_slots; ++k) wr8(c, L::side_colour_table + k, k);
    put(c, L::session_link_word_10e3dd5, 0);
    // Equal read and write pointers make the ring empty.
    wr32(c, L::raw_ring_read_pointers, L::link_message_buffers);
    wr32(c, L::raw_ring_write_pointers, L::link_message_buffers);
    if (get(c, L::link_mode) == network_status_link) put(c, L::link_failure_text, get(c, L::network_link_text_pointer));
    c.cf = 0;
    return true;
  }
  // Only a cancel shows the changed button for a while; it then shares the closing steps with a
  // failure.
  if (outcome == Outcome::cancelled) {
    put(c, L::reply_button_state, cancelled_buttons);
    GUEST_GO_ON_OR(call(c, L::present_reply_panel, cancel_redraw), false);
    GUEST_GO_ON_OR(pause(c, pause_length::cancel, cancel_pause), false);
  }
  put(c, L::link_play_active, 0);
  wr8(c, channel(c, L::uart_link_up), 0);
  put(c, L::reliable_mode, 0);
  GUEST_GO_ON_OR(call(c, L::finish_link_line, finish_line), false);
  GUEST_GO_ON_OR(call(c, L::close_serial_port, close_port), false);
  c.cf = 1;
  return true;
}

}  // namespace

// The result is the carry flag: clear when connected, set after a failure or cancel. When
// run_session returns false, the routine leaves without its own guest return.
void establish_link(CpuState& c) {
  constexpr recomp::Routine self = L::establish_link;
  recomp::function_entry(c, self);
  if (!run_session(c)) return;
  // The final reset may change the flags, so they are kept on the guest stack to bring the carry
  // result through it.
  recomp::push32(c, recomp::pack_eflags(c));
  GUEST_CALL(c, L::run_link_session_step, return_point(self, exit_reset));
  recomp::unpack_eflags(c, recomp::pop32(c));
  recomp::guest_return(c);
}

// ESI points to the text. ESI and ECX are kept for the caller; EDI and AL are not.
void send_link_text(CpuState& c) {
  constexpr recomp::Routine self = L::send_link_text;
  recomp::function_entry(c, self);
  recomp::push32(c, c.ecx);
  recomp::push32(c, c.esi);
  c.edi = c.esi;
  c.ecx = longest_text;
  recomp::set_al(c, 0);
  recomp::scan_string(c, 1, 2);
  // The scan counts ECX down from 255, so the difference is the number of bytes scanned: 245 left
  // gives 10. A text with no zero in its first 255 bytes is cut off there.
  c.ecx = longest_text - c.ecx;
  GUEST_CALL(c, L::poll_serial_link, return_point(self, 1));
  c.esi = recomp::pop32(c);
  c.ecx = recomp::pop32(c);
  recomp::guest_return(c);
}

}  // namespace kolv
