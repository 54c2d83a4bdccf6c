// The message recipient picked in the player list.
#include "level_loading/message_recipient.h"

namespace kolv {

namespace {

constexpr u8 recipient_mark = 0x80;
constexpr u32 marker_row_size = 3;  // bytes per side
constexpr u8 message_line_open = 1;

}  // namespace

template <class L>
void select_message_recipient(CpuState& c) {
  recomp::function_entry(c, L::select_message_recipient);
  recomp::push_all_registers(c);
  const u8 local = get(c, L::local_player_side);
  if (recomp::cl(c) != local && recomp::rd8(c, L::side_in_session + (c.ecx & 7)) != 0) {
    const u16 players = get(c, L::player_count);
    // The rows for four and three players; with two the markers stay as
    // they are and only the line opens.
    const u32 table = players == 4 ? L::chat_recipients_four_players
                      : players == 3 ? L::chat_recipients_three_players
                                     : 0;
    if (table != 0) {
      const u8 marker = static_cast<u8>((c.ecx & 7) << 1);
      const u32 row = table + marker_row_size * local;
      for (u32 k = 0; k < marker_row_size; ++k) recomp::wr8(c, row + k, recomp::rd8(c, row + k) & ~recipient_mark);
      for (u32 k = 0; k < marker_row_size; ++k) {
        if (recomp::rd8(c, row + k) != marker) continue;
        recomp::wr8(c, row + k, marker | recipient_mark);
        break;
      }
    }
    put(c, L::message_line_mode, message_line_open);
  }
  recomp::pop_all_registers(c);
  recomp::guest_return(c);
}

KOLV_FOR_BOTH_RELEASES(select_message_recipient)

}  // namespace kolv
