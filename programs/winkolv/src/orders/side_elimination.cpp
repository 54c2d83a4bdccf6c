// The elimination queue: four entries that the session core walks, one
// elimination sequence each.
#include "orders/side_elimination.h"

namespace kolv {

// Puts the elimination described by the three globals into a free queue entry: the dword 1 at
// offset 0, the heir at 4 and the side byte at 8. The globals are saved on the stack before the
// slot search. They are written back when the queue is full or a link game is active; otherwise
// the saved values are dropped and elimination_counter becomes 1. Carry tells the caller whether
// the entry was stored.
template <class L>
void queue_side_elimination(CpuState& c) {
  constexpr recomp::Routine self = L::queue_side_elimination;
  recomp::function_entry(c, self);
  recomp::push32(c, get(c, L::elimination_counter));
  recomp::push32(c, get(c, L::region_heir_side));
  recomp::set_al(c, get(c, L::eliminated_side));
  recomp::push32(c, c.eax);
  GUEST_CALL(c, L::find_free_elimination_slot, recomp::return_point(self, 1));
  const auto restore = [&] {
    c.eax = recomp::pop32(c);
    put(c, L::eliminated_side, recomp::al(c));
    put(c, L::region_heir_side, recomp::pop32(c));
    put(c, L::elimination_counter, recomp::pop32(c));
  };
  if (c.cf) {
    restore();
    c.cf = 1;
    return recomp::guest_return(c);
  }
  recomp::wr8(c, c.esi + 8, get(c, L::eliminated_side));
  // Any value but 0xFFFFFFFF here marks the entry as taken for find_free_elimination_slot.
  recomp::wr32(c, c.esi, 1);
  recomp::wr32(c, c.esi + 4, get(c, L::region_heir_side));
  if (get(c, L::link_game_active) != 0) {
    restore();
  } else {
    c.eax = recomp::pop32(c);
    // Drops the saved heir and counter unread, which keeps the stack level equal to that of the
    // restore path.
    c.esp += 8;
    put(c, L::elimination_counter, 1);
  }
  c.cf = 0;
  recomp::guest_return(c);
}

template void queue_side_elimination<Dos>(CpuState&);
template void queue_side_elimination<Win>(CpuState&);

}  // namespace kolv
