// The chat line of linked play. The typed character codes are shown through
// this machine's character map (codes without a glyph left out); a sent
// frame carries the codes themselves, a code without a glyph in the sender's
// map as 57, and the receiver converts them with the sender's map.
#include "player_control/link_chat.h"

#include <algorithm>
#include <cstdint>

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

// The display line's record.
namespace chat_line {
constexpr u32 x = 0, y = 2, text = 4, colour = 8, shown = 10;
}
// The chat frame's fields.
namespace chat_frame {
constexpr u32 mask = 4, length = 5, map = 6, text = 7;
constexpr u32 cleared_bytes = 60;
}
// An arrived frame, from the message address (its last header byte).
namespace arrived {
constexpr u32 mask = 1, length = 2, map = 3, text = 4;
}
constexpr u8 no_glyph = 255;
constexpr u8 code_without_glyph = 57;
constexpr u8 frame_end = 253;
constexpr u8 no_recipient_colour = 255;
constexpr u8 no_player = 4;
constexpr u32 recipient_entries = 3;
constexpr u32 cleared_text_bytes = 61;

template <class L>
u32 character_map(CpuState& c, u32 number) {
  return rd32(c, L::character_map_table + 4 * number);
}

// The recipient bits of the players chosen in the local player's row.
template <class L>
u8 chosen_recipients(CpuState& c) {
  const u16 players = get(c, L::player_count);
  const u32 block = players == 4   ? L::chat_recipients_four_players
                    : players == 3 ? L::chat_recipients_three_players
                                   : L::chat_recipients_two_players;
  const u32 row = block + recipient_entries * get(c, L::local_player_side);
  u8 mask = 0;
  for (u32 i = 0; i < recipient_entries; ++i) {
    const u8 entry = rd8(c, row + i);
    if ((entry & 0x80) == 0) continue;
    const u8 player = (entry >> 1) & 7;
    if (player != no_player) mask |= rd8(c, L::player_bit_table + player);
  }
  return mask;
}

template <class L>
void reset_chat(CpuState& c) {
  put(c, L::chat_line_state, u8{0});
  put(c, L::chat_text_length, 0u);
  for (u32 i = 0; i < cleared_text_bytes; ++i) wr8(c, L::chat_text + i, 0);
  wr16(c, L::chat_line_record + chat_line::shown, 0);
  wr16(c, L::chat_line_record + chat_line::x, 0xFFFF);
}

}  // namespace

template <class L>
void convert_chat_text_for_display(CpuState& c) {
  recomp::function_entry(c, L::convert_chat_text_for_display);
  // The key handler keeps the count within the typed text's room; a larger
  // one stops there.
  const u32 count = std::min<u32>(get(c, L::chat_text_length), L::chat_text_room);
  u32 to = L::chat_display_text;
  if (count != 0) {
    const u32 map = character_map<L>(c, c.eax);
    for (u32 i = 0; i < count; ++i) {
      const u8 glyph = rd8(c, map + rd8(c, L::chat_text + i));
      if (glyph != no_glyph) wr8(c, to++, glyph);
      recomp::service_check(c);
    }
  }
  wr8(c, to, 0);
  recomp::guest_return(c);
}

template <class L>
void update_chat_line_display(CpuState& c) {
  constexpr recomp::Routine self = L::update_chat_line_display;
  recomp::function_entry(c, self);
  recomp::push_all_registers(c);
  const u32 line = L::chat_line_record;
  u16 x = 52, y = 186;
  if (get(c, L::high_resolution_flag) != 0) {
    x = 104;
    y = static_cast<u16>(get(c, L::screen_height) - 28);
  }
  wr16(c, line + chat_line::x, x);
  wr16(c, line + chat_line::y, y);
  c.eax = get(c, L::character_map_number);
  GUEST_CALL(c, L::convert_chat_text_for_display, return_point(self, 1));
  wr32(c, line + chat_line::text, L::chat_display_text);
  wr16(c, line + chat_line::shown, 1);
  const u8 mask = chosen_recipients<L>(c);
  const u8 recipients = rd8(c, L::recipient_count_table + mask);
  if (recipients == 0) {
    wr8(c, line + chat_line::colour, no_recipient_colour);
  } else {
    u32 at = L::chat_colour_list;
    for (u32 bit = 0; bit < 4; ++bit)
      if ((mask & (1u << bit)) != 0) wr8(c, at++, bit);
    u32 position = get(c, L::chat_colour_position);
    if ((get(c, L::current_tick) & 3) == 0) ++position;
    if (static_cast<int8_t>(position) >= static_cast<int8_t>(recipients)) position = 0;
    put(c, L::chat_colour_position, position);
    wr8(c, line + chat_line::colour, rd8(c, L::chat_colour_list + position));
  }
  recomp::pop_all_registers(c);
  recomp::guest_return(c);
}

template <class L>
void reset_link_packet_state(CpuState& c) {
  recomp::function_entry(c, L::reset_link_packet_state);
  reset_chat<L>(c);
  recomp::guest_return(c);
}

template <class L>
void clear_chat_after_send(CpuState& c) {
  recomp::function_entry(c, L::clear_chat_after_send);
  reset_chat<L>(c);
  recomp::guest_return(c);
}

template <class L>
void build_and_send_link_packet(CpuState& c) {
  constexpr recomp::Routine self = L::build_and_send_link_packet;
  recomp::function_entry(c, self);
  if constexpr (!L::is_dos) {
    // In alliance mode the line sends an alliance order, not a chat line.
    if ((get(c, L::chat_line_state) & 0x80) != 0)
      return recomp::enter_guest_function(c, L::submit_alliance_order.address);
  }
  const u32 typed = get(c, L::chat_text_length);
  if (typed == 0) return recomp::guest_return(c);
  const u32 frame = L::chat_frame;
  for (u32 i = 0; i < chat_frame::cleared_bytes; ++i) wr8(c, frame + chat_frame::mask + i, 0);
  const u8 length = static_cast<u8>(typed + 1);
  const u8 map_number = get(c, L::character_map_number);
  wr8(c, frame + chat_frame::length, length);
  wr8(c, frame + chat_frame::map, map_number);
  const u32 map = character_map<L>(c, map_number);
  for (u32 i = 0; i < length; ++i) {
    const u8 code = rd8(c, L::chat_text + i);
    wr8(c, frame + chat_frame::text + i, rd8(c, map + code) == no_glyph ? code_without_glyph : code);
    recomp::service_check(c);
  }
  wr8(c, frame + chat_frame::text + length, frame_end);
  wr8(c, frame + chat_frame::mask, chosen_recipients<L>(c));
  GUEST_CALL(c, L::clear_chat_after_send, return_point(self, 1));
  c.eax = 0;  // the chat frame
  GUEST_CALL(c, L::send_link_packet, return_point(self, 2));
  recomp::guest_return(c);
}

template <class L>
void show_received_chat_message(CpuState& c) {
  constexpr recomp::Routine self = L::show_received_chat_message;
  recomp::function_entry(c, self);
  const u32 message = get(c, L::received_message_address);
  const u8 local_side = get(c, L::local_player_side);
  const u8 own_bit = rd8(c, L::player_bit_table + local_side);
  if ((rd8(c, message + arrived::mask) & own_bit) == 0) return recomp::guest_return(c);
  // The sender's map number is taken as it comes; only the copy is held to
  // what the text buffer holds.
  const u8 map_number = rd8(c, message + arrived::map);
  const u32 length = std::min<u32>(rd8(c, message + arrived::length), L::received_chat_room);
  const u32 map = character_map<L>(c, map_number);
  for (u32 i = 0; i < length; ++i) {
    wr8(c, L::received_chat_text + i, rd8(c, map + rd8(c, message + arrived::text + i)));
    recomp::service_check(c);
  }
  u8 colour;
  if (static_cast<int8_t>(get(c, L::link_kind)) < 2) {
    colour = local_side == 0 ? 1 : 0;  // the other player of a two-player link
  } else {
    colour = get(c, L::message_sender);
  }
  c.esi = L::received_chat_text;
  c.eax = 64;
  c.ebx = 64;
  c.edx = own_bit;
  recomp::set_cl(c, colour);
  GUEST_CALL(c, L::add_screen_message, return_point(self, 1));
  recomp::guest_return(c);
}

KOLV_FOR_BOTH_RELEASES(convert_chat_text_for_display)
KOLV_FOR_BOTH_RELEASES(update_chat_line_display)
KOLV_FOR_BOTH_RELEASES(reset_link_packet_state)
KOLV_FOR_BOTH_RELEASES(clear_chat_after_send)
KOLV_FOR_BOTH_RELEASES(build_and_send_link_packet)
KOLV_FOR_BOTH_RELEASES(show_received_chat_message)

}  // namespace kolv
