// The state routine of each side: when the side has lost, its elimination
// starts. The side is marked, its home site cleared and its elimination
// queued; outside link play the elimination sequence then runs.
#include "orders/sides.h"

namespace kolv {

using recomp::pop32;
using recomp::push32;
using recomp::rd16;
using recomp::rd32;
using recomp::rd8;
using recomp::return_point;
using recomp::wr32;
using recomp::wr8;

namespace {

// Turns a side's lost state into a single elimination. update_side_state leaves early while
// eliminations are blocked or the side's state is 0 or 2, and it writes 2 itself, so a later call
// for the same side does nothing. It sets the heir, side and counter globals, clears the home site
// and then hands the globals to queue_side_elimination. The queue helpers share one convention: an
// entry is free while its first dword is 0xFFFFFFFF. Carry is the result flag of both the blocked
// check and the slot search.
constexpr u8 ELIMINATION_STARTED = 2;
constexpr u32 DEFEAT_ORDER_SIZE = 4;

template <class L, u32 side>
constexpr recomp::Routine side_state_routine() {
  if constexpr (side == 0) return L::update_side_state_1;
  else if constexpr (side == 1) return L::update_side_state_2;
  else if constexpr (side == 2) return L::update_side_state_3;
  else return L::update_side_state_4;
}

// Loads AX, BX with the side's home point.
template <class L, u32 side>
void load_home_point(CpuState& c) {
  // home_point_entry swaps the first two sides: side 0 reads the entry at offset 4, side 1 the one
  // at offset 0. Each entry is two 16-bit words, x then y.
  const u32 home = L::side_home_points + 4 * home_point_entry(side);
  recomp::set_ax(c, rd16(c, home));
  recomp::set_bx(c, rd16(c, home + 2));
}

}  // namespace

template <class L, u32 side>
void update_side_state(CpuState& c) {
  constexpr recomp::Routine self = side_state_routine<L, side>();
  recomp::function_entry(c, self);
  GUEST_CALL(c, L::check_elimination_blocked, return_point(self, 1));
  if (c.cf) return recomp::guest_return(c);
  const u8 state = rd8(c, L::side_state + side);
  if (state == 0 || state == ELIMINATION_STARTED) return recomp::guest_return(c);

  // Sides 2 and 3 get this byte before the panel closes, sides 0 and 1 only after their state is
  // written.
  if constexpr (side >= 2) wr8(c, L::side_reference_bytes + side, 0xFF);
  GUEST_CALL(c, L::close_info_panel, return_point(self, 2));
  // The heir is whatever EAX holds when close_info_panel returns, so no code may change EAX
  // between the two.
  put(c, L::region_heir_side, c.eax);
  // Sides are numbered from 1 here, while side_state and defeat_order use numbers from 0.
  put(c, L::eliminated_side, side + 1);
  put(c, L::elimination_counter, 1);
  wr8(c, L::side_state + side, ELIMINATION_STARTED);
  if constexpr (side < 2) wr8(c, L::side_reference_bytes + side, 0xFF);

  if (get(c, L::local_player_side) == side) {
    GUEST_CALL(c, L::close_info_panel, return_point(self, 3));
    put(c, L::map_blink_state, 0);
    put(c, L::local_side_defeated, 1);
  }

  if (get(c, L::link_play_flag) != 0) {
    const u32 count = get(c, L::defeat_order_count);
    // Only four defeats fit. With count 0 and side 2, defeat_order[0] becomes 2 and the count 1;
    // at count 4 nothing more is written.
    if (static_cast<i32>(count) < static_cast<i32>(DEFEAT_ORDER_SIZE)) {
      wr8(c, L::defeat_order + count, side);
      put(c, L::defeat_order_count, count + 1);
    }
    if (static_cast<i16>(get(c, L::sides_in_play)) > 2) {
      recomp::push_all_registers(c);
      load_home_point<L, side>(c);
      GUEST_CALL(c, L::find_region_at_point, return_point(self, 4));
      // A home point in no region gets no marker.
      if (!c.cf) {
        c.eax = get(c, L::region_heir_side);
        GUEST_CALL(c, L::add_region_marker, return_point(self, 5));
      }
      recomp::pop_all_registers(c);
    }
  }

  recomp::push_all_registers(c);
  load_home_point<L, side>(c);
  // Only the terrain conversion uses a point 16 lower for side 1. The home point is loaded afresh
  // below, so remove_home_structure gets the unshifted one.
  if constexpr (side == 1) recomp::set_bx(c, recomp::bx(c) + 16u);
  GUEST_CALL(c, L::convert_home_terrain, return_point(self, 6));
  recomp::set_al(c, side);
  GUEST_CALL(c, L::close_side_sequence_steps, return_point(self, 7));
  recomp::pop_all_registers(c);

  load_home_point<L, side>(c);
  GUEST_CALL(c, L::remove_home_structure, return_point(self, 8));
  // Reads the heir, side and counter globals, so it has to come after they are set.
  GUEST_CALL(c, L::queue_side_elimination, return_point(self, 9));
  // Outside link play a counter that is still nonzero reports blocked and is kept. In link play
  // the counter is cleared while at least two sides are in play, since the check then ignores it.
  GUEST_CALL(c, L::check_elimination_blocked, return_point(self, 10));
  if (!c.cf) put(c, L::elimination_counter, 0);
  recomp::guest_return(c);
}

// Carry set means that no elimination may start. In link play that is the case with fewer than two
// sides in play, compared as a signed word; otherwise while elimination_counter is nonzero.
template <class L>
void check_elimination_blocked(CpuState& c) {
  recomp::function_entry(c, L::check_elimination_blocked);
  if (get(c, L::link_play_flag) != 0) c.cf = static_cast<i16>(get(c, L::sides_in_play)) < 2;
  else c.cf = get(c, L::elimination_counter) != 0;
  recomp::guest_return(c);
}

// Returns the first free entry in ESI with carry clear. When all are taken, carry is set and ESI
// points just past the last entry, so it must not be written through.
template <class L>
void find_free_elimination_slot(CpuState& c) {
  recomp::function_entry(c, L::find_free_elimination_slot);
  c.esi = L::elimination_queue;
  for (c.ecx = ELIMINATION_QUEUE_ENTRIES; c.ecx != 0; c.esi += ELIMINATION_QUEUE_ENTRY_SIZE, --c.ecx) {
    if (rd32(c, c.esi) == 0xFFFFFFFFu) {
      c.cf = 0;
      return recomp::guest_return(c);
    }
  }
  c.cf = 1;
  recomp::guest_return(c);
}

// Frees the entries by their first dword alone; the other fields keep old values until
// queue_side_elimination overwrites its three.
template <class L>
void clear_elimination_queue(CpuState& c) {
  recomp::function_entry(c, L::clear_elimination_queue);
  c.esi = L::elimination_queue;
  for (c.ecx = ELIMINATION_QUEUE_ENTRIES; c.ecx != 0; c.esi += ELIMINATION_QUEUE_ENTRY_SIZE, --c.ecx)
    wr32(c, c.esi, 0xFFFFFFFFu);
  recomp::guest_return(c);
}

template void update_side_state<Dos, 0>(CpuState&);
template void update_side_state<Dos, 1>(CpuState&);
template void update_side_state<Dos, 2>(CpuState&);
template void update_side_state<Dos, 3>(CpuState&);
template void update_side_state<Win, 0>(CpuState&);
template void update_side_state<Win, 1>(CpuState&);
template void update_side_state<Win, 2>(CpuState&);
template void update_side_state<Win, 3>(CpuState&);
KOLV_FOR_BOTH_RELEASES(check_elimination_blocked)
KOLV_FOR_BOTH_RELEASES(find_free_elimination_slot)
KOLV_FOR_BOTH_RELEASES(clear_elimination_queue)

}  // namespace kolv
