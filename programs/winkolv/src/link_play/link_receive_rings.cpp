// Received link bytes reach the game in two steps: the link pump moves what
// the transport received into the raw ring of the sender's receive area,
// and the splitter files the new bytes of each raw ring by value into that
// player's sync ring and message ring. Over the DOS serial line every byte
// lands in area 0, whoever sent it.
#include "cpu/instructions.h"
#include "link_play/link_state.h"

namespace kolv {

using recomp::get;
using recomp::put;
using recomp::rd16;
using recomp::rd32;
using recomp::rd8;
using recomp::return_point;
using recomp::wr16;
using recomp::wr32;
using recomp::wr8;

namespace {

// The serial line's link modes lie below the network's.
constexpr u8 first_network_link_mode = 2;

// Files the bytes that arrived in area k's raw ring since the last split.
// The write pointer is taken and the read pointer moved on with the
// receive interrupt held off.
template <class L>
void split_area(CpuState& c, u32 k) {
  c.interrupts_disabled = 1;
  const u32 base = rd32(c, L::link_raw_ring_bases + 4 * k);
  const u32 write = rd32(c, L::link_raw_ring_write_pointers + 4 * k);
  const u32 read = rd32(c, L::link_raw_ring_read_pointers + 4 * k);
  i32 waiting = static_cast<i32>((write - base) - (read - base));
  if (waiting < 0) waiting += static_cast<i32>(link_raw_ring_bytes);
  const u32 n = static_cast<u32>(waiting) & link_raw_ring_mask;
  if (n == 0) {
    c.interrupts_disabled = 0;
    return;
  }
  wr32(c, L::link_raw_ring_read_pointers + 4 * k, write);
  c.interrupts_disabled = 0;

  const u32 message_ring = rd32(c, L::link_message_ring_bases + 4 * k);
  const u32 sync_ring = rd32(c, L::link_sync_ring_bases + 4 * k);
  u32 m = rd32(c, L::link_message_ring_write_indexes + 4 * k) & (link_message_ring_bytes - 1);
  u32 s = rd32(c, L::link_sync_ring_write_indexes + 4 * k) & (link_sync_ring_bytes - 1);
  u32 p = read;
  for (u32 i = 0; i < n; ++i) {
    const u8 b = rd8(c, p);
    p = next_in_link_raw_ring(base, p);
    if (b == link_command_end_byte) {
      put(c, L::link_message_end_flag, 1);
    } else if (b == link_filler_byte || b == link_text_end_filler) {
    } else if ((b & link_sync_byte_bit) != 0) {
      wr8(c, sync_ring + s, b);
      s = (s + 1) & (link_sync_ring_bytes - 1);
    } else {
      wr8(c, message_ring + m, b);
      m = (m + 1) & (link_message_ring_bytes - 1);
    }
    recomp::service_check(c);
  }
  wr32(c, L::link_message_ring_write_indexes + 4 * k, m);
  wr32(c, L::link_sync_ring_write_indexes + 4 * k, s);
}

// Area 0's raw ring takes one more byte at its write pointer.
void store_in_area_0(CpuState& c, u8 b) {
  using L = Dos;
  const u32 base = rd32(c, L::link_raw_ring_bases);
  const u32 p = rd32(c, L::link_raw_ring_write_pointers);
  wr8(c, p, b);
  wr32(c, L::link_raw_ring_write_pointers, next_in_link_raw_ring(base, p));
}

}  // namespace

void service_link(CpuState& c) {
  using L = Dos;
  constexpr recomp::Routine self = L::service_link;
  recomp::function_entry(c, self);
  if (get(c, L::link_mode) < first_network_link_mode) {
    recomp::push_all_registers(c);
    GUEST_CALL(c, L::drain_link_receive_ring, return_point(self, 1));
    if (get(c, L::reliable_mode) != 0) GUEST_CALL(c, L::check_link_silence, return_point(self, 2));
    recomp::pop_all_registers(c);
  } else if (get(c, L::link_play_active) != 0) {
    GUEST_CALL(c, L::receive_network_packets, return_point(self, 3));
  }
  recomp::guest_return(c);
}

// The UART driver's interrupt routine fills its receive ring; this moves
// every byte up to its write index on, into area 0 or, on the reliable
// serial link, to the frame reader.
void drain_link_receive_ring(CpuState& c) {
  using L = Dos;
  constexpr recomp::Routine self = L::drain_link_receive_ring;
  recomp::function_entry(c, self);
  recomp::push_all_registers(c);
  const u32 offset = get(c, L::uart_channel_offset);
  const u32 ring = offset + L::serial_receive_ring;
  const u32 write_index = offset + L::serial_receive_ring_indexes;
  const u32 read_index = write_index + 2;
  u32 j = rd16(c, read_index);
  // The driver keeps its indexes below 1024; a larger write index could
  // never be reached.
  while (j != (rd16(c, write_index) & uart_ring_mask)) {
    const u8 b = rd8(c, ring + j);
    if (get(c, L::reliable_mode) != 0) {
      recomp::set_al(c, b);
      GUEST_CALL(c, L::receive_link_byte, return_point(self, 1));
    } else {
      store_in_area_0(c, b);
    }
    j = (j + 1) & uart_ring_mask;
    recomp::service_check(c);
  }
  wr16(c, read_index, j);
  recomp::pop_all_registers(c);
  recomp::guest_return(c);
}

// EAX = the bytes, EDX = their count (below 1024).
void append_to_link_receive_ring(CpuState& c) {
  using L = Dos;
  recomp::function_entry(c, L::append_to_link_receive_ring);
  if (c.edx != 0) {
    const u32 n = c.edx & link_raw_ring_mask;
    const u32 base = rd32(c, L::link_raw_ring_bases);
    u32 p = rd32(c, L::link_raw_ring_write_pointers);
    for (u32 i = 0; i < n; ++i) {
      wr8(c, p, rd8(c, c.eax + i));
      p = next_in_link_raw_ring(base, p);
      if (i + 1 < n) recomp::service_check(c);
    }
    wr32(c, L::link_raw_ring_write_pointers, p);
  }
  recomp::guest_return(c);
}

// EBP = the player whose area is split.
template <class L>
void split_link_receive_streams(CpuState& c) {
  recomp::function_entry(c, L::split_link_receive_streams);
  split_area<L>(c, c.ebp);
  recomp::guest_return(c);
}

template <class L>
void update_link_channels(CpuState& c) {
  constexpr recomp::Routine self = L::update_link_channels;
  recomp::function_entry(c, self);
  if constexpr (L::is_dos) {
    GUEST_CALL(c, L::service_link, return_point(self, 1));
    // The serial line's bytes are all in area 0: it is split at once.
    if (get(c, L::link_mode) < first_network_link_mode) split_area<L>(c, 0);
  } else {
    GUEST_CALL(c, L::link_poll_messages, return_point(self, 1));
  }
  for (u32 k = 0; k < link_receive_areas; ++k) {
    c.ebp = k;
    GUEST_CALL(c, L::split_link_receive_streams, return_point(self, 2 + k));
  }
  recomp::guest_return(c);
}

KOLV_FOR_BOTH_RELEASES(split_link_receive_streams)
KOLV_FOR_BOTH_RELEASES(update_link_channels)

}  // namespace kolv
