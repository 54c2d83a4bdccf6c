// The Windows release's network link glue.
#include "front_end_screens/network_link.h"

#include "front_end_screens/local_side.h"

namespace kolv {

using L = Win;
using recomp::return_point;

namespace {

constexpr u16 link_message_type = 3;
constexpr u32 header_type = 0, header_sender = 4;
constexpr u8 valid_entry_bit = 0x80, side_bits = 3;
constexpr u32 side_entry_size = 4, send_entry_size = 4;

bool is_link_slot(u32 slot) { return slot < link_slot_count; }

// The slot sides of the first valid table entry from the player count's
// down, or of entry 0; only the low two bits of the first byte count.
u32 choose_slot_sides(CpuState& c, u16 players) {
  // Every entry has been looked at after four turns.
  const unsigned turns = players < link_slot_count ? players : link_slot_count;
  u32 entry = recomp::rd32(c, L::side_assignment_table);
  for (unsigned turn = 0, k = players - 1u; turn < turns; ++turn, --k) {
    const u32 candidate = recomp::rd32(c, L::side_assignment_table + side_entry_size * (k & 3));
    if ((candidate & valid_entry_bit) != 0) {
      entry = candidate;
      break;
    }
  }
  return (entry & ~0xFFu) | (entry & side_bits);
}

}  // namespace

void send_network_link_bytes(CpuState& c) {
  constexpr recomp::Routine self = L::send_network_link_bytes;
  recomp::function_entry(c, self);
  recomp::push_all_registers(c);
  GUEST_CALL_CDECL(c, L::link_send_data, return_point(self, 1), c.esi, recomp::cx(c));
  recomp::pop_all_registers(c);
  c.cf = 0;
  recomp::guest_return(c);
}

void start_network_link_game(CpuState& c) {
  constexpr recomp::Routine self = L::start_network_link_game;
  recomp::function_entry(c, self);
  recomp::push_all_registers(c);
  const u16 players = get(c, L::player_count);
  const u32 sides = link_slot_sides<L>;
  recomp::wr32(c, sides, choose_slot_sides(c, players));

  const u32 slot = get(c, link_slot_index<L>);
  recomp::wr16(c, L::link_out_header + header_type, link_message_type);
  recomp::wr16(c, L::link_out_header + header_sender, static_cast<u16>(slot));
  recomp::wr32(c, L::link_player_table, recomp::rd32(c, L::send_flag_table + send_entry_size * players));
  // A slot number from the network beyond the four slots touches nothing.
  if (is_link_slot(slot)) {
    recomp::wr8(c, L::link_player_table + slot, no_sending);
    put(c, L::local_side_number, static_cast<u8>(recomp::rd8(c, sides + slot) + 1));
  }

  c.esi = L::link_name_table;
  GUEST_CALL(c, L::shorten_link_names, return_point(self, 1));
  for (u32 s = 0; s < link_slot_count; ++s) {
    const u8 side = recomp::rd8(c, sides + s);
    // 255 is a slot without a player; other sides past the four have no
    // entry in the name table.
    if (side == no_player_side || side >= link_slot_count) continue;
    recomp::wr32(c, L::player_label_table + 4 * side, recomp::rd32(c, L::link_name_table + 4 * s));
  }
  put(c, L::network_game_player_count, static_cast<u8>(players));

  GUEST_CALL(c, L::compose_side_message, return_point(self, 2));
  c.esi = L::opening_status_text;
  GUEST_CALL(c, L::show_message_line, return_point(self, 3));
  GUEST_CALL(c, L::link_reset_state, return_point(self, 4));
  recomp::pop_all_registers(c);
  c.cf = 0;
  recomp::guest_return(c);
}

void shorten_link_names(CpuState& c) {
  recomp::function_entry(c, L::shorten_link_names);
  for (u32 s = 0; s < link_slot_count; ++s) {
    const u32 text = recomp::rd32(c, c.esi + 4 * s);
    u32 length = 0;
    while (length <= link_name_length && recomp::rd8(c, text + length) != 0) ++length;
    if (length > link_name_length) recomp::wr8(c, text + link_name_length, 0);
  }
  recomp::guest_return(c);
}

void get_link_slot_index(CpuState& c) {
  recomp::function_entry(c, L::get_link_slot_index);
  c.eax = get(c, link_slot_index<L>);
  recomp::guest_return(c);
}

void drop_link_slot(CpuState& c) {
  recomp::function_entry(c, L::drop_link_slot);
  if (is_link_slot(c.eax)) recomp::wr8(c, L::link_player_table + c.eax, no_sending);
  recomp::guest_return(c);
}

}  // namespace kolv
