// The resets of the players' receive rings, so that stale bytes of an
// earlier exchange are never taken for new messages. The raw and sync
// rings of a player are found through its ring descriptor; the message
// rings are emptied on their own.
#include "cpu/instructions.h"
#include "link_play/link_state.h"

namespace kolv {

using recomp::put;
using recomp::rd32;
using recomp::return_point;
using recomp::wr32;

namespace {

void clear_dwords(CpuState& c, u32 at, u32 bytes) {
  for (u32 i = 0; i < bytes; i += 4) wr32(c, at + i, 0);
}

}  // namespace

template <class L>
void reset_link_receive_rings(CpuState& c) {
  constexpr recomp::Routine self = L::reset_link_receive_rings;
  recomp::function_entry(c, self);
  GUEST_CALL(c, L::reset_all_player_rings, return_point(self, 1));
  recomp::guest_return(c);
}

template <class L>
void reset_all_player_rings(CpuState& c) {
  constexpr recomp::Routine self = L::reset_all_player_rings;
  recomp::function_entry(c, self);
  recomp::push32(c, c.eax);
  for (u32 k = 0; k < link_receive_areas; ++k) {
    c.eax = k;
    GUEST_CALL(c, L::reset_player_rings, return_point(self, 1 + k));
  }
  c.eax = recomp::pop32(c);
  recomp::guest_return(c);
}

// EAX = the player. A number above 3 (a leaving side from a peer's order)
// has no descriptor and resets nothing.
template <class L>
void reset_player_rings(CpuState& c) {
  recomp::function_entry(c, L::reset_player_rings);
  if (c.eax < link_receive_areas) {
    const u32 d = rd32(c, L::link_ring_descriptors + 4 * c.eax);
    clear_dwords(c, rd32(c, d + RingDescriptor::raw_ring), link_raw_ring_bytes);
    clear_dwords(c, rd32(c, d + RingDescriptor::sync_ring), link_sync_ring_bytes);
    wr32(c, rd32(c, d + RingDescriptor::raw_write_pointer_cell), rd32(c, d + RingDescriptor::raw_ring));
    wr32(c, rd32(c, d + RingDescriptor::raw_read_pointer_cell), rd32(c, d + RingDescriptor::raw_ring));
    wr32(c, rd32(c, d + RingDescriptor::sync_write_index_cell), 0);
  }
  recomp::guest_return(c);
}

template <class L>
void clear_message_byte_rings(CpuState& c) {
  recomp::function_entry(c, L::clear_message_byte_rings);
  put(c, L::link_message_end_flag, 0);
  for (u32 k = 0; k < link_receive_areas; ++k) {
    wr32(c, L::link_message_ring_write_indexes + 4 * k, 0);
    clear_dwords(c, link_message_area<L>(k) + LinkMessageArea::message_ring, link_message_ring_bytes);
  }
  put(c, L::link_channel_update_flag, 0);
  recomp::guest_return(c);
}

KOLV_FOR_BOTH_RELEASES(reset_link_receive_rings)
KOLV_FOR_BOTH_RELEASES(reset_all_player_rings)
KOLV_FOR_BOTH_RELEASES(reset_player_rings)
KOLV_FOR_BOTH_RELEASES(clear_message_byte_rings)

}  // namespace kolv
