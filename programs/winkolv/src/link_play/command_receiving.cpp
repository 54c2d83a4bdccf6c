// The other players' messages, once per frame: each player's message ring
// is scanned for the three markers; text and signal messages go to their
// handlers, a command message is unpacked, checked against its CRC and
// stored in the sender's slot for its tick. A pass that ends without a
// CRC mismatch empties the ring; a mismatch keeps it, so that a message
// still arriving is checked again on the next frame.
#include "cpu/instructions.h"
#include "link_play/link_messages.h"

namespace kolv {

using recomp::get;
using recomp::put;
using recomp::rd16;
using recomp::rd32;
using recomp::rd8;
using recomp::return_point;
using recomp::wr32;
using recomp::wr8;

namespace {

constexpr u32 marker_kinds = 3;
constexpr u32 marker_bytes = 3;
constexpr u32 search_budget = 256;
// A text or signal message from its marker: 6 + its length byte + 2 bytes.
constexpr u32 erase_length_offset = 2;
constexpr u32 erase_extra_bytes = 8;
// A command message after its marker's 0 byte: N, the CRC, the payload.
constexpr u32 command_header_bytes = 3;
constexpr u8 short_payload = 10;
constexpr u8 long_payload = 34;
constexpr u32 bits_per_group = 7;

// Bytes of a command message from its length byte through its last
// high-bit byte.
constexpr u32 packed_extent(u32 payload) {
  const u32 packed = payload + command_header_bytes;
  return packed + (packed + bits_per_group - 1) / bits_per_group;
}

// Step 6: the ring and its write index back to empty.
template <class L>
void empty_current_ring(CpuState& c) {
  const u32 ring = get(c, L::current_command_ring);
  for (u32 i = 0; i < link_message_ring_bytes; i += 4) wr32(c, ring + i, 0);
  wr32(c, L::message_ring_write_indexes + 4 * get(c, L::current_command_area), 0);
  wr8(c, L::command_check_buffer, 0);
}

}  // namespace

template <class L>
void receive_link_commands(CpuState& c) {
  constexpr recomp::Routine self = L::receive_link_commands;
  recomp::function_entry(c, self);
  if (get(c, L::link_play_active) == 0) return recomp::guest_return(c);
  if (get(c, L::link_channel_update_request) != 0) {
    constexpr recomp::Routine update = L::is_dos ? L::collect_link_input : L::update_link_channels;
    GUEST_CALL(c, update, return_point(self, 1));
  }
  const auto message_ring = [](u32 area) {
    return L::link_message_buffers + area * LinkMessageArea::size + LinkMessageArea::message_ring;
  };
  bool serial_line = false;
  if constexpr (L::is_dos) serial_line = get(c, L::link_mode) < 2;
  if (serial_line) {
    // Everything from the other end of the cable lands in area 0.
    const u32 sender = get(c, L::local_player_side) != 0 ? 0 : 1;
    recomp::set_al(c, 0);
    c.esi = message_ring(0);
    c.edi = L::order_schedule_tables + sender * link_command_slot_table_bytes;
    GUEST_CALL(c, L::process_link_command_ring, return_point(self, 2));
    return recomp::guest_return(c);
  }
  for (u32 k = 0; k < link_receive_areas; ++k) {
    recomp::set_al(c, k);
    c.esi = message_ring(k);
    c.edi = L::order_schedule_tables + k * link_command_slot_table_bytes;
    GUEST_CALL(c, L::process_link_command_ring, return_point(self, 3 + k));
  }
  recomp::guest_return(c);
}

template <class L>
void process_link_command_ring(CpuState& c) {
  constexpr recomp::Routine self = L::process_link_command_ring;
  recomp::function_entry(c, self);
  put(c, L::current_command_area, recomp::al(c));
  put(c, L::current_command_ring, c.esi);
  put(c, L::current_command_slot_table, c.edi);

  // Every text or signal message handled has its marker erased, so the
  // passes are bounded by the ring's bytes.
  u32 found = marker_kinds;
  for (u32 pass = 0; pass < link_message_ring_bytes; ++pass) {
    found = marker_kinds;
    for (u32 kind = 0; kind < marker_kinds; ++kind) {
      c.edi = get(c, L::current_command_ring);
      c.esi = L::LinkMarkerTable + link_marker_entry_bytes * kind;
      recomp::set_bl(c, 0);
      c.ecx = search_budget;
      GUEST_CALL(c, L::search_buffer_for_marker, return_point(self, 1 + kind));
      if (c.cf) {
        found = kind;
        break;
      }
    }
    if (found >= link_command_message) break;
    const u32 end = get(c, L::received_frame_ptr);
    GUEST_CALL_INDIRECT(c, rd32(c, L::link_message_handlers + 4 * found), return_point(self, 4 + found));
    put(c, L::received_frame_ptr, end);
    // The message from its marker on, but nothing past the ring's end.
    const u32 ring_end = get(c, L::current_command_ring) + link_message_ring_bytes;
    const u32 start = end - marker_bytes;
    const u32 length = rd8(c, end + erase_length_offset) + erase_extra_bytes;
    for (u32 i = 0; i < length && start + i < ring_end; ++i) wr8(c, start + i, 0);
    recomp::service_check(c);
  }

  if (found == link_command_message) {
    const u32 ring_end = get(c, L::current_command_ring) + link_message_ring_bytes;
    const u32 p = get(c, L::received_frame_ptr) + 1;
    const u8 payload = rd8(c, p);
    // A peer's length other than the two of the order code, or a message
    // that would run past the ring's end (it can never be complete there),
    // is thrown away with the ring.
    bool usable = (payload == short_payload || payload == long_payload) && p + packed_extent(payload) <= ring_end;
    if (usable) {
      GUEST_CALL(c, L::unpack_link_command_message, return_point(self, 6));
      usable = c.cf == 0;
    }
    if (usable) {
      const u32 bytes = p + command_header_bytes;
      for (u32 i = 0; i < payload; ++i) wr8(c, L::command_check_buffer + i, rd8(c, bytes + i));
      c.esi = L::command_check_buffer;
      c.ecx = payload;
      GUEST_CALL(c, L::crc16_block, return_point(self, 7));
      // A message still arriving: the ring stays for the next frame.
      if (static_cast<u16>(c.edx) != rd16(c, p + 1)) return recomp::guest_return(c);
      const u8 tick = rd8(c, bytes);
      if (tick >= link_first_tick && tick <= link_last_tick) {
        const u32 slot = static_cast<u8>(tick + 127);
        const u32 record = rd32(c, get(c, L::current_command_slot_table) + 4 * slot);
        for (u32 i = 0; i < payload; ++i) wr8(c, record + i, rd8(c, bytes + i));
      }
    }
  }
  empty_current_ring<L>(c);
  recomp::guest_return(c);
}

void discard_link_command_ring(CpuState& c) {
  recomp::function_entry(c, Dos::discard_link_command_ring);
  empty_current_ring<Dos>(c);
  recomp::guest_return(c);
}

KOLV_FOR_BOTH_RELEASES(receive_link_commands)
KOLV_FOR_BOTH_RELEASES(process_link_command_ring)

}  // namespace kolv
