// Routines of the Windows release's platform code with stack arguments
// (the first pushed last, removed by the caller): the movie player's row
// movers, the settings block copy and the saved-game slot summary; then the
// link receive, which takes none.
#include "text/platform_rows.h"

namespace kolv {
namespace {

using W = Win;

u32 argument(CpuState& c, u32 n) { return recomp::rd32(c, c.esp + 4 * n); }

// 320 source bytes become 640: each pair b0, b1 is stored as b0 b0 b1 b1 at
// the destination, and at destination + pitch when `both_ways`.
void double_row(CpuState& c, u32 destination, u32 source, bool both_ways, u32 pitch) {
  for (u32 i = 0; i < 160; ++i, source += 2, destination += 4) {
    const u32 b0 = recomp::rd8(c, source);
    const u32 b1 = recomp::rd8(c, source + 1);
    const u32 quad = b0 | b0 << 8 | b1 << 16 | b1 << 24;
    recomp::wr32(c, destination, quad);
    if (both_ways) recomp::wr32(c, destination + pitch, quad);
  }
}

void copy_dwords(CpuState& c, u32 destination, u32 source, u32 count) {
  for (u32 i = 0; i < count; ++i) recomp::wr32(c, destination + 4 * i, recomp::rd32(c, source + 4 * i));
}

}  // namespace

void double_row_horizontally(CpuState& c) {
  recomp::function_entry(c, W::double_row_horizontally);
  double_row(c, argument(c, 1), argument(c, 2), false, 0);
  recomp::guest_return(c);
}

void copy_row_320(CpuState& c) {
  recomp::function_entry(c, W::copy_row_320);
  copy_dwords(c, argument(c, 1), argument(c, 2), 80);
  recomp::guest_return(c);
}

void double_row_both_ways(CpuState& c) {
  recomp::function_entry(c, W::double_row_both_ways);
  double_row(c, argument(c, 1), argument(c, 2), true, argument(c, 3));
  recomp::guest_return(c);
}

// 13 dwords from the source to the destination of the table's entry; the
// index (the settings value) is the game's own and not tested.
void copy_paired_block(CpuState& c) {
  recomp::function_entry(c, W::copy_paired_block);
  const u32 entry = W::block_pair_table + 8 * argument(c, 1);
  copy_dwords(c, recomp::rd32(c, entry + 4), recomp::rd32(c, entry), 13);
  recomp::guest_return(c);
}

// Slot number and description buffer on the stack: `save_slot_used` is 1
// with the format byte and the level's low byte beside it when the slot's
// saved game reads and has a level; else 0, and in language 4 the buffer's
// byte 3 becomes 0xED.
void read_save_slot_level(CpuState& c) {
  constexpr recomp::Routine self = W::read_save_slot_level;
  recomp::function_entry(c, self);
  recomp::push32(c, c.ebp);
  c.ebp = c.esp;
  recomp::push_all_registers(c);
  put(c, W::save_slot_used, 0);
  const u32 buffer = recomp::rd32(c, c.ebp + 12);
  recomp::set_al(c, recomp::rd32(c, c.ebp + 8));
  c.esi = buffer;
  GUEST_CALL(c, W::read_save_slot_header, recomp::return_point(self, 1));
  const u8 level = static_cast<u8>(get(c, W::save_header_level));
  if (!c.cf && level != 0xFF) {
    put(c, W::save_slot_used, 1);
    put(c, W::save_slot_first_byte, get(c, W::save_header_format));
    put(c, W::save_slot_level, level);
  } else if (get(c, W::language_number) == 4) {
    recomp::wr8(c, buffer + 3, 0xED);
  }
  recomp::pop_all_registers(c);
  c.esp = c.ebp;
  c.ebp = recomp::pop32(c);
  recomp::guest_return(c);
}

// Drains the waiting network messages and files the link data of each other
// player in that player's receive ring. Other kinds, the local player's own
// messages and senders without a slot are dropped. A message whose count
// leaves nothing to move (a multiple of the ring's size) resets its sender's
// counters like any other but is not copied: the ring copy would take it for
// 65,536 bytes read past the message and end where it began.
void receive_link_messages(CpuState& c) {
  constexpr recomp::Routine self = W::receive_link_messages;
  recomp::function_entry(c, self);
  recomp::push_all_registers(c);
  GUEST_CALL(c, W::empty_hook, recomp::return_point(self, 1));
  const u32 header = W::received_link_header;
  for (;; recomp::service_check(c)) {
    GUEST_CALL_CDECL(c, W::receive_network_message, recomp::return_point(self, 2), header, 6,
                     W::received_link_data.address);
    if (recomp::al(c) == 0) break;
    if (recomp::rd16(c, header) != 3) continue;
    c.eax = recomp::rd16(c, header + 4);
    if (recomp::ax(c) == static_cast<u16>(get(c, W::local_player_id))) continue;
    c.ecx = recomp::rd16(c, header + 2);
    c.esi = get(c, W::received_link_data);
    recomp::push_all_registers(c);
    GUEST_CALL_CDECL(c, W::link_clear_peer_entries, recomp::return_point(self, 3), header);
    const bool cleared = recomp::ax(c) == 1;
    recomp::pop_all_registers(c);
    if (!cleared) continue;
    recomp::set_al(c, recomp::rd8(c, W::sender_slot_table + c.eax));
    const u32 slot = recomp::ax(c);
    if (slot > 3) continue;
    if ((c.ecx & (W::link_ring_size - 1)) == 0) continue;
    const u32 write_pointer = W::link_ring_write_pointers + 4 * slot;
    c.edi = recomp::rd32(c, write_pointer);
    c.ebx = W::link_message_buffers + W::link_message_area_size * slot;
    GUEST_CALL(c, W::copy_to_link_ring, recomp::return_point(self, 4));
    recomp::wr32(c, write_pointer, c.edi);
  }
  recomp::pop_all_registers(c);
  recomp::guest_return(c);
}

namespace {

enum class Hotkey { none, raised, unwound };

Hotkey handle_hotkey(CpuState& c, recomp::Routine self) {
  if (get(c, W::link_quit_request) != 0 || get(c, W::local_quit_request) != 0 || get(c, W::screen_taken_flag) != 0)
    return Hotkey::none;
  recomp::push_all_registers(c);
  GUEST_CALL_OR(c, W::is_ctrl_down, recomp::return_point(self, 1), Hotkey::unwound);
  const bool ctrl = c.eax != 0;
  recomp::pop_all_registers(c);
  if (!ctrl) return Hotkey::none;
  const u8 key = static_cast<u8>(get(c, W::last_key_character));
  recomp::set_al(c, key);
  if (key == 'w' || key == 'W') {
    put(c, W::ctrl_w_request, 1);
    for (const auto toggle : {W::fast_display_toggle, W::ctrl_w_toggle_2, W::ctrl_w_toggle_3})
      put(c, toggle, static_cast<u8>(~get(c, toggle)));
    return Hotkey::none;
  }
  if (key == 'H' || key == 'h') {
    if (get(c, W::link_play_active) == 0) return Hotkey::none;
    put(c, W::link_quit_request, 1);
    return Hotkey::raised;
  }
  if (get(c, W::in_game_flag) != 0 && get(c, W::link_play_active) != 0) return Hotkey::none;
  if (key == 'q' || key == 'Q') {
    put(c, W::local_quit_request, 1);
    return Hotkey::raised;
  }
  return Hotkey::none;
}

}  // namespace

// Control+W, Control+H and Control+Q after a key was read: CF set when H or
// Q raised its request; only EAX is used, and it is kept.
void check_menu_keys(CpuState& c) {
  constexpr recomp::Routine self = W::check_menu_keys;
  recomp::function_entry(c, self);
  recomp::push32(c, c.eax);
  const Hotkey result = handle_hotkey(c, self);
  if (result == Hotkey::unwound) return;
  c.cf = result == Hotkey::raised ? 1 : 0;
  c.eax = recomp::pop32(c);
  recomp::guest_return(c);
}

}  // namespace kolv
