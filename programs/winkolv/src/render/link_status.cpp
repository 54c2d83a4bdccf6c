// A player who leaves a link game: the local side's row marks every entry
// up to the departed player's, which is emptied, and a message says who left.
#include "render/link_status.h"

namespace kolv {

using recomp::rd8;
using recomp::wr8;

namespace {

// The scan of the local side's row in one set; AL = the departed player.
// A side past the table's rows has no row: nothing is marked (the game
// would reach past the table into the next one or the data behind it).
template <class L>
void mark_departure_in_set(CpuState& c, u32 set) {
  c.ebp = link_status_table<L>(c, set);
  const u8 side = get(c, L::local_player_side);
  c.edx = 3u * side;
  recomp::set_ch(c, link_row_entries);
  if (side >= link_status_rows<L>(c)) return;
  const u8 departed = recomp::al(c);
  for (;;) {
    const u32 at = c.ebp + c.edx;
    const u8 entry = rd8(c, at);
    recomp::set_cl(c, entry);
    if (entry != link_entry_empty) {
      wr8(c, at, entry | link_entry_marked);
      if (((entry >> 1) & 7) == departed) {
        wr8(c, at, link_entry_empty);
        return;
      }
    }
    ++c.edx;
    recomp::set_ch(c, recomp::ch(c) - 1);
    if (recomp::ch(c) == 0) return;
    recomp::service_check(c);
  }
}

}  // namespace

template <class L>
void mark_player_departed(CpuState& c) {
  constexpr recomp::Routine self = L::mark_player_departed;
  recomp::function_entry(c, self);
  recomp::push_all_registers(c);
  mark_departure_in_set<L>(c, L::link_status_serial_set);
  c.ecx = recomp::al(c);
  c.esi = get(c, L::player_left_text);
  constexpr u16 message_place = 64;
  recomp::set_ax(c, message_place);
  recomp::set_bx(c, message_place);
  GUEST_CALL(c, L::add_screen_message, L::departure_message_return);
  recomp::pop_all_registers(c);
  if constexpr (!L::is_dos) GUEST_CALL(c, L::mark_player_departed_network_set, L::departure_network_set_return);
  recomp::guest_return(c);
}

void mark_player_departed_network_set(CpuState& c) {
  recomp::function_entry(c, Win::mark_player_departed_network_set);
  recomp::push_all_registers(c);
  mark_departure_in_set<Win>(c, Win::link_status_network_set);
  recomp::pop_all_registers(c);
  recomp::guest_return(c);
}

KOLV_FOR_BOTH_RELEASES(mark_player_departed)

}  // namespace kolv
