// The exchange of messages with the other players of the open session:
// control messages of two dwords while the players set the game up, and the
// running game's messages (a 10-byte header, then up to 1024 payload bytes).
// Every send goes to all players; every receive takes the next message
// addressed to the local player.
#include "dialogs_win/session_layer.h"

namespace kolv {
namespace {

using L = Win;
using recomp::rd16;
using recomp::rd32;
using recomp::rd8;
using recomp::return_point;
using recomp::stack_argument;
using recomp::wr16;
using recomp::wr32;
using recomp::wr8;

constexpr u32 system_sender = 0, all_players = 0;
constexpr u32 long_trace_length = 5;  // longer payloads show their first six bytes
constexpr u32 traced_payload_bytes = 6;

u32 sign_extend_16(u32 value) { return static_cast<u32>(static_cast<i32>(static_cast<i16>(value))); }
u32 sign_extend_8(u8 value) { return static_cast<u32>(static_cast<i32>(static_cast<i8>(value))); }

// The sequence number of the message of the sender index at offset 4 of the
// game message buffer, kept in the table's entry of that index; an index
// outside the table is not recorded.
void note_sequence(CpuState& c, u32 sequence) {
  const i32 sender = static_cast<i32>(sign_extend_16(rd16(c, L::NetworkMessageBuffer + network_message::sender)));
  if (sender >= 0 && static_cast<u32>(sender) < network_sequence_entries)
    wr32(c, L::network_sequence_table + 4 * static_cast<u32>(sender), sequence);
}

// The trace of a game message (the hook does nothing): its length, the
// first six payload bytes when there are more than five, and its number.
[[nodiscard]] bool trace_message(CpuState& c, u32 long_format, u32 short_format, u32 length, u32 sequence,
                                 u32 return_address) {
  const u32 signed_length = sign_extend_16(length);
  if (static_cast<i32>(signed_length) > static_cast<i32>(long_trace_length)) {
    u32 bytes[traced_payload_bytes];
    for (u32 i = 0; i < traced_payload_bytes; ++i)
      bytes[i] = sign_extend_8(rd8(c, L::NetworkMessageBuffer + network_message::payload + i));
    return recomp::call_guest_cdecl(c, L::empty_hook,
                                    {long_format, signed_length, bytes[0], bytes[1], bytes[2], bytes[3], bytes[4],
                                     bytes[5], sequence},
                                    return_address);
  }
  return recomp::call_guest_cdecl(c, L::empty_hook, {short_format, signed_length, sequence}, return_address);
}

// Locals of the two receives: the sender's id, the receiver's id (the local
// player) and the room offered, in bytes. Their address is ESP.
namespace receive_locals {
inline constexpr u32 from = 0, to = 4, size = 8, bytes = 12;
}

u32 reserve_receive_locals(CpuState& c, u32 room) {
  c.esp -= receive_locals::bytes;
  wr32(c, c.esp + receive_locals::from, 0);
  wr32(c, c.esp + receive_locals::to, get(c, L::local_network_player));
  wr32(c, c.esp + receive_locals::size, room);
  return c.esp;
}

void leave_with(CpuState& c, u32 result, u32 locals = 0) {
  c.esp += locals;
  c.eax = result;
  recomp::guest_return(c);
}

}  // namespace

void send_network_control_message(CpuState& c) {
  constexpr recomp::Routine self = L::send_network_control_message;
  recomp::function_entry(c, self);
  const u32 first = stack_argument(c, 1), second = stack_argument(c, 2);
  const u32 object = get(c, L::DirectPlayObject);
  if (object == 0) return leave_with(c, 0);
  wr32(c, L::NetworkControlBuffer, first);
  wr32(c, L::NetworkControlBuffer + 4, second);
  GUEST_COM_CALL(c, object, network_object_method::send, return_point(self, 1), get(c, L::local_network_player),
                 all_players, network_send_guaranteed, L::NetworkControlBuffer, 8);
  recomp::guest_return(c);
}

void receive_network_control_message(CpuState& c) {
  constexpr recomp::Routine self = L::receive_network_control_message;
  recomp::function_entry(c, self);
  const u32 out = stack_argument(c, 1);
  const u32 locals = reserve_receive_locals(c, network_control_receive_size);
  const u32 object = get(c, L::DirectPlayObject);
  if (object == 0) return leave_with(c, 0, receive_locals::bytes);
  GUEST_COM_CALL(c, object, network_object_method::receive, return_point(self, 1), locals + receive_locals::from,
                 locals + receive_locals::to, network_receive_to_player, L::NetworkControlBuffer,
                 locals + receive_locals::size);
  // A failure (also an empty queue) and a system message, which is dropped,
  // give nothing.
  if (c.eax != 0 || rd32(c, locals + receive_locals::from) == system_sender)
    return leave_with(c, 0, receive_locals::bytes);
  wr32(c, out + 4, rd32(c, L::NetworkControlBuffer + 4));
  wr32(c, out, rd32(c, L::NetworkControlBuffer));
  leave_with(c, 1, receive_locals::bytes);
}

void send_network_message(CpuState& c) {
  constexpr recomp::Routine self = L::send_network_message;
  recomp::function_entry(c, self);
  const u32 header = stack_argument(c, 1), data = stack_argument(c, 3), length = stack_argument(c, 4);
  // Mode 0 sends guaranteed, 1 and 2 not; any other mode passes the first
  // argument as the flags, as the game's code does.
  const u32 mode = get(c, L::delivery_mode);
  const u32 flags = mode == 0 ? network_send_guaranteed : (mode == 1 || mode == 2) ? 0 : header;
  const u32 object = get(c, L::DirectPlayObject);
  if (object == 0) return leave_with(c, 0);
  // A payload that doesn't fit the buffer is refused before anything
  // changes.
  if (length > network_payload_limit) return leave_with(c, 0);
  const u32 sequence = get(c, L::network_message_counter) + 1;
  put(c, L::network_message_counter, sequence);
  const u32 buffer = L::NetworkMessageBuffer;
  wr16(c, buffer + network_message::type, rd16(c, header));
  wr16(c, buffer + network_message::length, static_cast<u16>(length));
  wr16(c, buffer + network_message::sender, static_cast<u16>(get(c, L::link_index)));
  wr32(c, buffer + network_message::sequence, sequence);
  const u32 payload = buffer + network_message::payload;
  u32 i = 0;
  for (; i + 4 <= length; i += 4) wr32(c, payload + i, rd32(c, data + i));
  for (; i < length; ++i) wr8(c, payload + i, rd8(c, data + i));
  if (!trace_message(c, L::send_trace_long_format, L::send_trace_short_format, length, sequence,
                     return_point(self, 1)))
    return;
  // The result of the send is not looked at.
  GUEST_COM_CALL(c, object, network_object_method::send, return_point(self, 2), get(c, L::local_network_player),
                 all_players, flags, buffer, length + network_message::payload);
  note_sequence(c, sequence);
  leave_with(c, sequence);
}

void log_debug_text(CpuState& c) {
  constexpr recomp::Routine self = L::log_debug_text;
  recomp::function_entry(c, self);
  GUEST_CALL_CDECL(c, L::empty_hook, return_point(self, 1), L::log_debug_format, stack_argument(c, 1),
                   stack_argument(c, 2));
  recomp::guest_return(c);
}

void receive_network_message(CpuState& c) {
  constexpr recomp::Routine self = L::receive_network_message;
  recomp::function_entry(c, self);
  const u32 header = stack_argument(c, 1), payload_out = stack_argument(c, 3);
  if (get(c, L::DirectPlayObject) == 0) return leave_with(c, 0);
  GUEST_CALL(c, L::test_session_players, return_point(self, 1));
  if (c.eax != 0) GUEST_CALL(c, L::send_leave_reply_and_end, return_point(self, 2));
  const u32 locals = reserve_receive_locals(c, network_message_receive_size);
  const u32 buffer = L::NetworkMessageBuffer;
  GUEST_COM_CALL(c, get(c, L::DirectPlayObject), network_object_method::receive, return_point(self, 3),
                 locals + receive_locals::from, locals + receive_locals::to, network_receive_to_player, buffer,
                 locals + receive_locals::size);
  if (c.eax != 0 || rd32(c, locals + receive_locals::from) == system_sender)
    return leave_with(c, 0, receive_locals::bytes);
  // The length word goes out as the sender wrote it; the link receive moves
  // at most 1,023 bytes of it, which the buffer holds.
  const u32 length = rd16(c, buffer + network_message::length);
  wr16(c, header + network_message::type, rd16(c, buffer + network_message::type));
  wr16(c, header + network_message::length, static_cast<u16>(length));
  wr16(c, header + network_message::sender, rd16(c, buffer + network_message::sender));
  wr32(c, payload_out, buffer + network_message::payload);
  const u32 sequence = rd32(c, buffer + network_message::sequence);
  if (!trace_message(c, L::receive_trace_long_format, L::receive_trace_short_format, length, sequence,
                     return_point(self, 4)))
    return;
  note_sequence(c, sequence);
  leave_with(c, 1, receive_locals::bytes);
}

}  // namespace kolv
