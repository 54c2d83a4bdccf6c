// Set-up routines of linked play: the player count with the presence flags
// of the first players, the reset of the DOS serial driver's two rings, and
// the Windows reset of the pending link packets.
#include "cpu/instructions.h"
#include "link_play/lockstep.h"

namespace kolv {

using recomp::get;
using recomp::put;
using recomp::wr16;
using recomp::wr8;

namespace {

constexpr u32 serial_ring_bytes = 1024;
constexpr u32 pending_area_bytes = 256;
constexpr u8 nothing_pending = 255;

}  // namespace

// The flags of players beyond the count keep their values; a count of 0
// marks all four, as the count wraps.
template <class L>
void set_link_player_count(CpuState& c) {
  recomp::function_entry(c, L::set_link_player_count);
  put(c, L::player_count, recomp::ax(c));
  put(c, L::link_players_left, recomp::al(c));
  for (u32 k = 0; k < link_players; ++k) {
    wr8(c, L::link_player_active + k, 1);
    if (k + 1 == link_players) break;
    recomp::set_al(c, recomp::al(c) - 1);
    if (recomp::al(c) == 0) break;
  }
  recomp::guest_return(c);
}

void reset_link_ring(CpuState& c) {
  using L = Dos;
  recomp::function_entry(c, L::reset_link_ring);
  recomp::push_all_registers(c);
  const u32 offset = get(c, L::keyboard_block_offset);
  const u8 fill = recomp::al(c);
  for (const auto& [indexes, ring] : {std::pair{L::serial_receive_ring_indexes, L::serial_receive_ring},
                                      std::pair{L::serial_transmit_ring_indexes, L::serial_transmit_ring}}) {
    wr16(c, offset + indexes, 0);
    wr16(c, offset + indexes + 2, 0);
    for (u32 i = 0; i < serial_ring_bytes; ++i) wr8(c, offset + ring + i, fill);
  }
  recomp::pop_all_registers(c);
  recomp::guest_return(c);
}

void reset_link_pending_area(CpuState& c) {
  using L = Win;
  recomp::function_entry(c, L::reset_link_pending_area);
  recomp::push_all_registers(c);
  for (u32 i = 0; i < pending_area_bytes; ++i) wr8(c, L::link_order_pending.address + i, nothing_pending);
  recomp::pop_all_registers(c);
  recomp::guest_return(c);
}

KOLV_FOR_BOTH_RELEASES(set_link_player_count)

}  // namespace kolv
