// Everything the link protocol sends leaves through here: the message of a
// queued order (one at a time, sent on the frame after it was queued), the
// text and signal messages, the two sync bytes of every tick and, in the
// DOS release, the copy of bytes into the serial driver's transmit ring.
#include <algorithm>

#include "cpu/instructions.h"
#include "link_play/link_messages.h"

namespace kolv {

using recomp::get;
using recomp::pop32;
using recomp::push32;
using recomp::put;
using recomp::rd16;
using recomp::rd8;
using recomp::return_point;
using recomp::wr16;
using recomp::wr8;

namespace {

constexpr u32 text_message_length_offset = 5;
constexpr u32 text_message_extra_bytes = 8;
constexpr u32 command_message_extra_bytes = 7;
constexpr u32 sync_bytes = 2;
constexpr u32 sync_buffer_bytes = 128;
// The bytes of the pending-send table that a send clears.
constexpr u32 cleared_pending_bytes[] = {0, 2};
constexpr u32 no_callback_high_word = 0xFFFF;

// The DOS transmitter: its wait for the UART, in display frames over the
// network and in delay passes on the serial line.
constexpr u16 network_idle_frames = 6;
constexpr u32 idle_passes = 99;
constexpr u32 idle_delay_steps = 65535;
constexpr u8 transmit_interrupts = 6;

template <class L>
constexpr recomp::Routine link_transport() {
  if constexpr (L::is_dos) {
    return L::poll_serial_link;
  } else {
    return L::link_send_message;
  }
}

// The tick before `tick` on the cycle 129..187.
constexpr u8 previous_tick(u8 tick) {
  const u8 before = static_cast<u8>(tick - 1);
  return before == link_first_tick - 1 ? link_last_tick : before;
}

// The two sync bytes of the current tick and the one before into the sync
// buffer; ESI and ECX then give the two bytes. Returns whether the caller
// goes on.
template <class L>
[[nodiscard]] bool build_tick_sync(CpuState& c, recomp::Routine self) {
  const u8 tick = get(c, L::link_tick);
  GUEST_CALL_OR(c, L::make_link_sync_byte, return_point(self, 1), false);
  wr8(c, L::sync_message_buffer, recomp::al(c));
  put(c, L::link_tick, previous_tick(tick));
  GUEST_CALL_OR(c, L::make_link_sync_byte, return_point(self, 2), false);
  wr8(c, L::sync_message_buffer + 1, recomp::al(c));
  put(c, L::link_tick, tick);
  c.esi = L::sync_message_buffer;
  c.ecx = sync_bytes;
  return true;
}

}  // namespace

template <class L>
void request_link_send(CpuState& c) {
  recomp::function_entry(c, L::request_link_send);
  c.cf = 0;
  if (get(c, L::link_play_active) != 0) {
    if (get(c, L::link_order_pending) != link_send_free) {
      c.cf = 1;  // one message is still outstanding
    } else {
      put(c, L::link_order_pending, recomp::al(c));
      put(c, L::link_out_param, c.esi);
    }
  }
  recomp::guest_return(c);
}

template <class L>
void send_pending_link_message(CpuState& c) {
  constexpr recomp::Routine self = L::send_pending_link_message;
  recomp::function_entry(c, self);
  const u8 pending = get(c, L::link_order_pending);
  if (pending == link_send_free || pending == link_send_waiting_for_tick) return recomp::guest_return(c);
  recomp::set_al(c, pending);
  GUEST_CALL(c, L::send_link_packet, return_point(self, 1));
  put(c, L::link_order_pending, link_send_waiting_for_tick);
  const u32 callback = get(c, L::link_out_param);
  if ((callback >> 16) != no_callback_high_word) {
    GUEST_CALL_INDIRECT(c, callback, return_point(self, 2));
    put(c, L::link_message_end_flag, 0);
  }
  recomp::guest_return(c);
}

template <class L>
void send_link_packet(CpuState& c) {
  constexpr recomp::Routine self = L::send_link_packet;
  recomp::function_entry(c, self);
  c.cf = 0;
  if (get(c, L::link_play_active) == 0) return recomp::guest_return(c);
  const u8 kind = recomp::al(c);
  u32 source;
  u32 length;
  if (kind == link_text_message) {
    source = L::chat_frame;
    length = rd8(c, L::chat_frame + text_message_length_offset) + text_message_extra_bytes;
  } else if (kind == link_command_message) {
    source = L::command_message_buffer;
    length = get(c, L::order_frame_length) + command_message_extra_bytes;
  } else {
    source = L::LinkMarkerTable + link_marker_entry_bytes * kind;
    length = link_marker_entry_bytes;
  }
  c.eax = kind;
  c.esi = source;
  c.ecx = length;
  for (;;) {
    push32(c, c.eax);
    push32(c, c.esi);
    push32(c, c.ecx);
    push32(c, c.ebp);
    GUEST_CALL(c, link_transport<L>(), return_point(self, 1));
    const bool busy = c.cf != 0;
    c.ebp = pop32(c);
    c.ecx = pop32(c);
    c.esi = pop32(c);
    c.eax = pop32(c);
    if (!busy) break;
    // Only the transport taking the message ends this wait.
    recomp::service_check(c);
  }
  put(c, L::link_hold, 0);
  for (const u32 k : cleared_pending_bytes) wr8(c, L::link_pending_send_bytes + k, 0);
  c.cf = 0;
  recomp::guest_return(c);
}

template <class L>
void send_link_tick_sync(CpuState& c) {
  constexpr recomp::Routine self = L::send_link_tick_sync;
  recomp::function_entry(c, self);
  if (!build_tick_sync<L>(c, self)) return;
  GUEST_CALL(c, L::append_pending_command_message, return_point(self, 3));
  GUEST_CALL(c, link_transport<L>(), return_point(self, 4));
  recomp::guest_return(c);
}

template <class L>
void send_link_tick_sync_only(CpuState& c) {
  constexpr recomp::Routine self = L::send_link_tick_sync_only;
  recomp::function_entry(c, self);
  if (!build_tick_sync<L>(c, self)) return;
  GUEST_CALL(c, link_transport<L>(), return_point(self, 3));
  recomp::guest_return(c);
}

template <class L>
void append_pending_command_message(CpuState& c) {
  recomp::function_entry(c, L::append_pending_command_message);
  if (get(c, L::link_hold) != 0) {
    // The copy stays inside the sync buffer.
    const u32 count = std::min<u32>(get(c, L::order_frame_length) + command_message_extra_bytes,
                                    sync_buffer_bytes - sync_bytes);
    const bool held = c.interrupts_disabled != 0;
    c.interrupts_disabled = 1;
    for (u32 i = 0; i < count; ++i)
      wr8(c, L::sync_message_buffer + sync_bytes + i, rd8(c, L::command_message_buffer + i));
    c.interrupts_disabled = held ? 1 : 0;
    c.ecx = count + sync_bytes;
    c.esi = L::sync_message_buffer;
  }
  recomp::guest_return(c);
}

// The bytes go into the transmit ring whole or not at all; a ring never
// holds more than 1023 bytes, so a message that would reach the byte the
// interrupt routine sends next is dropped.
void queue_uart_transmit(CpuState& c) {
  using L = Dos;
  recomp::function_entry(c, L::queue_uart_transmit);
  const u32 count = c.edx;
  if (count == 0) return recomp::guest_return(c);
  const u32 offset = get(c, L::keyboard_block_offset);
  const u32 ring = offset + L::serial_transmit_ring;
  const u32 write_index = offset + L::serial_transmit_ring_indexes;
  const u32 read_index = write_index + 2;
  u32 w = rd16(c, write_index) & uart_ring_mask;
  for (u32 i = 0; i < count; ++i) {
    wr8(c, ring + w, rd8(c, c.eax + i));
    w = (w + 1) & uart_ring_mask;
    if (w == (rd16(c, read_index) & uart_ring_mask)) return recomp::guest_return(c);
    if (i + 1 != count) recomp::service_check(c);
  }
  wr16(c, write_index, w);
  // Start the transmitter: busy, and the UART's transmit interrupts on.
  const bool held = c.interrupts_disabled != 0;
  c.interrupts_disabled = 1;
  wr8(c, offset + L::serial_interrupt_busy, 1);
  put(c, L::uart_transmit_started, 1);
  const u16 port = get(c, L::uart_interrupt_enable_port);
  const u32 enabled = recomp::read_io_port(c, port, 1) & 0xFF;
  recomp::write_io_port(c, port, 1, enabled | transmit_interrupts);
  c.interrupts_disabled = held ? 1 : 0;
  recomp::guest_return(c);
}

void wait_link_transmit_idle(CpuState& c) {
  using L = Dos;
  constexpr recomp::Routine self = L::wait_link_transmit_idle;
  recomp::function_entry(c, self);
  if (get(c, L::link_mode) > 1) {
    recomp::set_cx(c, network_idle_frames);
    GUEST_CALL(c, L::wait_display_frames, return_point(self, 1));
    return recomp::guest_return(c);
  }
  for (u32 pass = 0; pass < idle_passes; ++pass) {
    for (u32 step = 0; step < idle_delay_steps; ++step) recomp::service_check(c);
    if (rd8(c, get(c, L::keyboard_block_offset) + L::serial_interrupt_busy) == 0) break;
  }
  recomp::guest_return(c);
}

void send_link_packet_step(CpuState& c) {
  using L = Dos;
  constexpr recomp::Routine self = L::send_link_packet_step;
  recomp::function_entry(c, self);
  GUEST_CALL(c, L::flush_link_packet, return_point(self, 1));
  GUEST_CALL(c, L::link_quit_step, return_point(self, 2));
  recomp::guest_return(c);
}

KOLV_FOR_BOTH_RELEASES(request_link_send)
KOLV_FOR_BOTH_RELEASES(send_pending_link_message)
KOLV_FOR_BOTH_RELEASES(send_link_packet)
KOLV_FOR_BOTH_RELEASES(send_link_tick_sync)
KOLV_FOR_BOTH_RELEASES(send_link_tick_sync_only)
KOLV_FOR_BOTH_RELEASES(append_pending_command_message)

}  // namespace kolv
