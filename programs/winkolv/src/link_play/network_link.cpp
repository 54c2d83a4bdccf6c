// The DOS release's reliable delivery over the network transport. Every
// outgoing message gets the next sequence number, goes into the sent-message
// history and out to each peer slot; a peer that asked for a resend gets the
// stored messages from the number it asked for instead, packed into one
// packet. Received data is taken only when it continues a peer's sequence;
// a gap, or a peer silent for more than 10 ticks, brings a resend request.
#include "link_play/network_link.h"

#include "cpu/instructions.h"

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

using L = Dos;

u32 peer_node(CpuState& c, u32 slot) { return rd8(c, L::peer_nodes + slot); }
// A signed word that goes back to 0 when data from the peer are accepted, when its resend request
// arrives and when this copy asks it for a resend.
u32 silence_counter(u32 slot) { return L::network_silence_counters + 2 * slot; }
// 0 means that the peer has no request open; any other value is the first sequence number it wants
// again.
u32 resend_from(u32 slot) { return L::peer_resend_from + 4 * slot; }
// The same in the other direction: the number this copy asked the peer for, or 0 when nothing is
// outstanding.
u32 requested_from(u32 slot) { return L::peer_requested_from + 4 * slot; }
u32 last_sequence(u32 slot) { return L::peer_last_sequence + 4 * slot; }
u32 sent_entry_at(u32 index) { return L::SentMessageTable + sent_entry::size * index; }

// The fields of the send header that change from packet to packet.
void set_send_header(CpuState& c, u16 type, u32 length, u32 first, u32 last) {
  // The other header fields keep what they hold. First and last are equal for a single message and
  // span the packed messages in a resend; the receiver tests the first and moves its count on to
  // the last.
  const u32 h = L::network_send_header;
  wr16(c, h + network_header::type, type);
  wr16(c, h + network_header::length, length);
  wr32(c, h + network_header::first_sequence, first);
  wr32(c, h + network_header::last_sequence, last);
}

// Sends the send header and `length` data bytes to a peer's node.
[[nodiscard]] bool send_packet(CpuState& c, u32 node, u32 data, u32 length, u32 return_address) {
  // Only AL and BX are set, so the upper parts of EAX and EBX keep old bits; send_network_packet
  // reads just these parts. A false result means the call did not come back, and the caller must
  // then return at once.
  recomp::set_al(c, node);
  c.edx = data;
  recomp::set_bx(c, length);
  return recomp::call_guest(c, L::send_network_packet, return_address);
}

}  // namespace

// EAX = the message, DX = its length. The next routine reads the whole of EDX, while
// network_link_step sets only DX, so the length is widened with its sign here.
void send_network_message_dos(CpuState& c) {
  constexpr recomp::Routine self = L::send_network_message_dos;
  recomp::function_entry(c, self);
  c.edx = static_cast<u32>(static_cast<i32>(static_cast<i16>(recomp::dx(c))));
  GUEST_CALL(c, L::store_and_send_network_message, return_point(self, 1));
  recomp::guest_return(c);
}

// EAX = the message, EDX = its length. The copy into the history comes before the peers are
// served, because a resend made in that loop takes the new message from the history too.
void store_and_send_network_message(CpuState& c) {
  constexpr recomp::Routine self = L::store_and_send_network_message;
  recomp::function_entry(c, self);
  const u32 message = c.eax;
  const i32 length = static_cast<i32>(c.edx);
  const u32 sequence = get(c, L::network_send_sequence) + 1;
  put(c, L::network_send_sequence, sequence);

  // Into the history; a message never runs over the end of the pool.
  i32 offset = static_cast<i16>(get(c, L::link_store_write_offset));
  // A message that would end exactly at the pool's end moves to the start as well: 20 bytes at 20
  // below the end go to offset 0, at 21 below they stay.
  if (offset + length >= static_cast<i32>(network_pool_bytes)) offset = 0;
  if (length > 0 && offset >= 0) {
    const u32 room = network_pool_bytes - static_cast<u32>(offset);
    const u32 bytes = static_cast<u32>(length) < room ? static_cast<u32>(length) : room;
    for (u32 i = 0; i < bytes; ++i) wr8(c, L::SentMessagePool + static_cast<u32>(offset) + i, rd8(c, message + i));
  }
  // The resend walks the table in index order, so the entry is filled before the slot index moves
  // on.
  const u32 entry = sent_entry_at(static_cast<u16>(get(c, L::link_index_slot)));
  wr32(c, entry + sent_entry::sequence, sequence);
  wr16(c, entry + sent_entry::offset, static_cast<u32>(offset));
  wr16(c, entry + sent_entry::length, static_cast<u32>(length));
  c.eax = L::link_index_slot.address;
  GUEST_CALL(c, L::advance_sent_slot, return_point(self, 1));
  put(c, L::link_store_write_offset, static_cast<u16>(offset + length));

  // The two branches use separate return points for each slot: 2 and 3 for slot 0, 4 and 5 for
  // slot 1.
  for (u32 p = 0; p < network_peer_slots; ++p) {
    if (peer_node(c, p) == network_no_peer) continue;
    const u32 from = rd32(c, resend_from(p));
    if (from == 0) {
      set_send_header(c, network_data_packet, static_cast<u32>(length), sequence, sequence);
      if (!send_packet(c, peer_node(c, p), message, static_cast<u32>(length), return_point(self, 2 + 2 * p))) return;
    } else {
      // The new message goes out inside the resend when it fits.
      c.eax = p;
      c.edx = from;
      GUEST_CALL(c, L::resend_network_messages, return_point(self, 3 + 2 * p));
      // Cleared even when the resend could not hold everything; a peer that still misses a message
      // finds the gap or the silence and asks again.
      wr32(c, resend_from(p), 0);
    }
  }
  recomp::guest_return(c);
}

void send_network_packet(CpuState& c) {
  constexpr recomp::Routine self = L::send_network_packet;
  recomp::function_entry(c, self);
  // The arguments are taken out of the registers first, since the call before the send may change
  // them.
  const u32 node = recomp::al(c);
  const u32 data = c.edx;
  const u32 length = static_cast<u32>(static_cast<i32>(static_cast<i16>(recomp::bx(c))));
  GUEST_CALL(c, L::before_network_send, return_point(self, 1));
  GUEST_CALL_CDECL(c, L::call_transport_send, return_point(self, 2), L::network_send_header, network_header::size,
                   data, length, node);
  recomp::guest_return(c);
}

// Control passes on to the transport's send with the caller's arguments still on the stack, so
// this routine has no return of its own.
void call_transport_send(CpuState& c) {
  recomp::function_entry(c, L::call_transport_send);
  recomp::enter_guest_function(c, L::transport_send.address);
}

// AX = the peer slot, EDX = the first number wanted. Stored messages from that number on are
// packed whole, one behind the other, into a single packet whose header names the first and last
// of them.
void resend_network_messages(CpuState& c) {
  constexpr recomp::Routine self = L::resend_network_messages;
  recomp::function_entry(c, self);
  const u32 slot = recomp::ax(c);
  const u32 wanted = c.edx;
  const u32 newest = get(c, L::network_send_sequence);
  // A peer that has everything asks for the number after the newest.
  if (static_cast<i32>(wanted) > static_cast<i32>(newest) || slot >= network_peer_slots) return recomp::guest_return(c);
  c.eax = wanted;
  GUEST_CALL(c, L::find_sent_message, return_point(self, 1));
  if (recomp::ax(c) == 0xFFFF) return recomp::guest_return(c);

  // The packing buffer lies in the routine's frame.
  c.esp -= network_resend_limit;
  // The buffer lies at and above the lowered ESP, so what the calls below push does not run into
  // it.
  const u32 buffer = c.esp;
  u32 index = recomp::ax(c) % network_history_entries;
  // Taken from the entry found, so the header describes what is really in the packet.
  const u32 first = rd32(c, sent_entry_at(index) + sent_entry::sequence);
  u32 last = first;
  u32 total = 0;
  // At most once round the table: a table that never reaches the newest
  // number (written over behind the link's back) ends there.
  for (u32 taken = 0; taken < network_history_entries; ++taken) {
    const u32 entry = sent_entry_at(index);
    const u32 length = rd16(c, entry + sent_entry::length);
    // Messages are not split: one that would bring the packet up to the limit stays out, and so
    // does everything after it.
    if (total + length >= network_resend_limit) break;
    // Set only after the size test. With 7 and 8 packed and 9 too long, the header says 7 to 8 and
    // the peer goes on expecting 9.
    last = rd32(c, entry + sent_entry::sequence);
    const u32 from = L::SentMessagePool + rd16(c, entry + sent_entry::offset);
    for (u32 i = 0; i < length; ++i) wr8(c, buffer + total + i, rd8(c, from + i));
    total += length;
    if (last == newest) break;
    index = (index + 1) % network_history_entries;
  }
  // Nothing is sent when not even the first message fitted.
  if (total != 0) {
    set_send_header(c, network_data_packet, total, first, last);
    if (!send_packet(c, peer_node(c, slot), buffer, total, return_point(self, 2))) return;
  }
  // The frame must be given back before the return, which needs ESP at the return address.
  c.esp += network_resend_limit;
  recomp::guest_return(c);
}

// EAX = the packet's header; returns EAX = 1 when its data are to be taken and 0 when they are to
// be dropped.
void check_network_packet_order(CpuState& c) {
  constexpr recomp::Routine self = L::check_network_packet_order;
  recomp::function_entry(c, self);
  const u32 header = c.eax;
  const u32 slot = rd16(c, header + network_header::slot);
  const u32 first = rd32(c, header + network_header::first_sequence);
  c.eax = 0;
  // Only four peer slots exist.
  if (slot >= network_peer_slots) return recomp::guest_return(c);
  // While a resend is outstanding, only a packet that starts at the requested number gets through;
  // later ones are dropped without another request.
  const u32 outstanding = rd32(c, requested_from(slot));
  if (outstanding != 0 && first != outstanding) return recomp::guest_return(c);
  wr32(c, requested_from(slot), 0);
  const u32 expected = rd32(c, last_sequence(slot)) + 1;
  // With 11 as the last number taken, a packet of 12 to 15 fits and makes 15 the last, so 16 is
  // expected next.
  if (first == expected) {
    wr32(c, last_sequence(slot), rd32(c, header + network_header::last_sequence));
    wr16(c, silence_counter(slot), 0);
    c.eax = 1;
    return recomp::guest_return(c);
  }
  // An older start is a repeat and is dropped quietly: first 12 when 16 is expected.
  if (static_cast<i32>(expected) > static_cast<i32>(first)) return recomp::guest_return(c);
  // What is left is a gap: first 14 when 12 is expected asks for everything from 12 on.
  c.eax = expected;
  c.edx = slot;
  GUEST_CALL(c, L::request_network_resend, return_point(self, 1));
  c.eax = 0;
  recomp::guest_return(c);
}

// EAX = the number wanted, DX = the peer slot. The number is noted as outstanding, which makes
// check_network_packet_order hold out for it, and the silence count starts again, so the next
// request for silence waits its full time.
void request_network_resend(CpuState& c) {
  constexpr recomp::Routine self = L::request_network_resend;
  recomp::function_entry(c, self);
  const u32 wanted = c.eax;
  const u32 slot = recomp::dx(c);
  if (slot >= network_peer_slots) return recomp::guest_return(c);
  set_send_header(c, network_resend_request, network_resend_body_bytes, wanted, wanted);
  wr16(c, silence_counter(slot), 0);
  wr32(c, requested_from(slot), wanted);
  if (!send_packet(c, peer_node(c, slot), L::resend_request_body, network_resend_body_bytes, return_point(self, 1)))
    return;
  recomp::guest_return(c);
}

void check_network_silence(CpuState& c) {
  constexpr recomp::Routine self = L::check_network_silence;
  recomp::function_entry(c, self);
  for (u32 p = 0; p < network_peer_slots; ++p) {
    if (peer_node(c, p) == network_no_peer) continue;
    if (static_cast<i16>(rd16(c, silence_counter(p))) <= network_silence_ticks) continue;
    // If the peer has sent nothing new, this is one past its newest number and it resends nothing,
    // but the request still resets its own silence count for this copy.
    c.eax = rd32(c, last_sequence(p)) + 1;
    c.edx = p;
    GUEST_CALL(c, L::request_network_resend, return_point(self, 1 + p));
  }
  recomp::guest_return(c);
}

void answer_network_resend_request(CpuState& c) {
  constexpr recomp::Routine self = L::answer_network_resend_request;
  recomp::function_entry(c, self);
  const u32 slot = rd16(c, L::network_receive_header + network_header::slot);
  if (slot >= network_peer_slots) return recomp::guest_return(c);
  c.eax = slot;
  c.edx = rd32(c, resend_from(slot));
  GUEST_CALL(c, L::resend_network_messages, return_point(self, 1));
  wr32(c, resend_from(slot), 0);
  recomp::guest_return(c);
}

// The receive pump.

namespace {

enum PumpSite : u32 { silence = 1, receive = 2, order = 3, copy = 4, answer = 5, service = 6, idle_service = 7 };

// Handles the packet just taken; false when a call did not come back.
[[nodiscard]] bool take_network_packet(CpuState& c, recomp::Routine self) {
  // A dropped packet also returns true, so that the pump goes on to the next one.
  const u32 header = L::network_receive_header;
  if (rd16(c, header + network_header::game_number) != get(c, L::network_game_number)) return true;
  if (rd16(c, header + network_header::player_count) != get(c, L::player_count)) return true;
  const u32 slot = rd16(c, header + network_header::slot);
  const u32 type = rd16(c, header + network_header::type);
  if (type == network_data_packet) {
    if (slot == static_cast<u16>(get(c, L::own_network_slot))) return true;
    // A slot number no peer can have is dropped before it indexes anything.
    if (slot >= network_peer_slots) return true;
    c.eax = header;
    GUEST_CALL_OR(c, L::check_network_packet_order, return_point(self, order), false);
    if (c.eax != 1) return true;
    // Sequence numbers are kept by slot but the raw rings by player, so the slot is translated
    // before the ring is chosen.
    const u32 player = rd8(c, L::slot_players + slot);
    if (player >= network_peer_slots) return true;
    const u32 write_pointer = L::raw_ring_write_pointers + 4 * player;
    c.esi = get(c, L::network_data_pointer);
    c.ecx = rd16(c, header + network_header::length);
    c.ebx = L::link_message_buffers + L::link_message_area_size * player;
    c.edi = rd32(c, write_pointer);
    GUEST_CALL_OR(c, L::copy_to_raw_receive_ring, return_point(self, copy), false);
    // The copy leaves EDI behind the last byte written, already wrapped; the next packet goes on
    // from there.
    wr32(c, write_pointer, c.edi);
  } else if (type == network_resend_request) {
    if (slot >= network_peer_slots) return true;
    // The number must be stored before the call, which reads it from here and then clears it.
    wr32(c, resend_from(slot), rd32(c, header + network_header::first_sequence));
    wr16(c, silence_counter(slot), 0);
    GUEST_CALL_OR(c, L::answer_network_resend_request, return_point(self, answer), false);
  }
  return true;
}

}  // namespace

void receive_network_packets(CpuState& c) {
  constexpr recomp::Routine self = L::receive_network_packets;
  recomp::function_entry(c, self);
  recomp::push_all_registers(c);
  // Silent peers are asked before the waiting packets are read.
  GUEST_CALL(c, L::check_network_silence, return_point(self, silence));
  for (;; recomp::service_check(c)) {
    // The transport fills in the header and stores at network_data_pointer where the data lie; AL
    // = 0 ends the loop.
    GUEST_CALL_CDECL(c, L::transport_receive, return_point(self, receive), L::network_receive_header,
                     network_header::size, L::network_data_pointer.address);
    if (recomp::al(c) == 0) break;
    if (!take_network_packet(c, self)) return;
    GUEST_CALL(c, L::transport_service, return_point(self, service));
  }
  GUEST_CALL(c, L::transport_service, return_point(self, idle_service));
  recomp::pop_all_registers(c);
  recomp::guest_return(c);
}

// ESI = the data, ECX = the count, EBX = the ring's base, EDI = the write position inside the
// ring.
template <class L>
void copy_to_raw_receive_ring(CpuState& c) {
  recomp::function_entry(c, L::copy_to_raw_receive_ring);
  // Only the low ten bits count; a count of 0 after them moves nothing.
  u32 n = c.ecx & 0x3FF;
  c.ecx = 0;
  for (; n != 0; --n, recomp::service_check(c)) {
    wr8(c, c.edi, rd8(c, c.esi));
    ++c.esi;
    // The offset from the base wraps at 1024: after 1023 comes 1024 & 0x3FF = 0, the ring's first
    // byte.
    c.edi = c.ebx + ((c.edi - c.ebx + 1) & 0x3FF);
  }
  recomp::guest_return(c);
}

// ESI = the message, CX = its length. Receiving comes first, so resend requests already waiting
// are dealt with before the new message takes its number. The registers come back unchanged, with
// CF = 0.
void network_link_step(CpuState& c) {
  constexpr recomp::Routine self = L::network_link_step;
  recomp::function_entry(c, self);
  recomp::push_all_registers(c);
  const u32 message = c.esi;
  const u32 length = recomp::cx(c);
  GUEST_CALL(c, L::receive_network_packets, return_point(self, 1));
  c.eax = message;
  recomp::set_dx(c, length);
  GUEST_CALL(c, L::send_network_message_dos, return_point(self, 2));
  recomp::pop_all_registers(c);
  c.cf = 0;
  recomp::guest_return(c);
}

void close_network_link(CpuState& c) {
  constexpr recomp::Routine self = L::close_network_link;
  recomp::function_entry(c, self);
  if (get(c, L::network_open) != 0) {
    // The flag is cleared before the transport is closed, and a second call finds it 0 and does
    // nothing.
    put(c, L::network_open, 0);
    put(c, L::network_transport_mark, 0);
    GUEST_CALL(c, L::transport_close, return_point(self, 1));
  }
  recomp::guest_return(c);
}

KOLV_FOR_BOTH_RELEASES(copy_to_raw_receive_ring)

}  // namespace kolv
