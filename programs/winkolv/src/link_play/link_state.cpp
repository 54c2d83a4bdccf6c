// The sync byte of a tick and the trace of the random seed at each tick.
// A sync byte is the tick with bit 6 of the seed as it stood when the tick
// began, so that the copies notice when their games drift apart.
#include "cpu/instructions.h"
#include "link_play/link_state.h"

namespace kolv {

using recomp::get;
using recomp::rd8;
using recomp::wr8;

template <class L>
void make_link_sync_byte(CpuState& c) {
  recomp::function_entry(c, L::make_link_sync_byte);
  const u8 tick = get(c, L::link_tick);
  c.ebx = tick;
  recomp::set_al(c, static_cast<u8>(tick | (rd8(c, L::LinkSeedTrace + tick) & link_sync_seed_bit)));
  recomp::guest_return(c);
}

template <class L>
void record_link_seed(CpuState& c) {
  recomp::function_entry(c, L::record_link_seed);
  wr8(c, L::LinkSeedTrace + get(c, L::link_tick), static_cast<u8>(get(c, L::random_seed)));
  recomp::guest_return(c);
}

template <class L>
void clear_link_seed_trace(CpuState& c) {
  recomp::function_entry(c, L::clear_link_seed_trace);
  static_assert(L::LinkSeedTrace + link_seed_trace_cleared_from == L::turn_seed_history);
  for (u32 i = 0; i < link_seed_trace_cleared_bytes; i += 4) recomp::wr32(c, L::turn_seed_history + i, 0);
  recomp::guest_return(c);
}

KOLV_FOR_BOTH_RELEASES(make_link_sync_byte)
KOLV_FOR_BOTH_RELEASES(record_link_seed)
KOLV_FOR_BOTH_RELEASES(clear_link_seed_trace)

}  // namespace kolv
