// A point within 8 pixels of a spot hits it (the circle's edge included); the
// movers heading for the corner of the spot's tile then stop, and those
// bound to the spot are freed.
#include "object_geometry/spot_hits.h"

#include "movers/mover_record.h"
#include "object_geometry/map_item_record.h"

namespace kolv {

using recomp::rd16;
using recomp::rd8;
using recomp::return_point;

namespace {

constexpr u32 reach_squared = 64;
// Clears bits 0 and 7 of the flags byte and keeps the six between, so 0xFF becomes 0x7E.
constexpr u8 kept_mover_flags = 0x7E;

template <class L>
constexpr u32 spot(u32 index) {
  return L::map_item_spots + index * SPOT_RECORD_SIZE;
}

}  // namespace

// Takes the point in AX, BX and walks the spots in table order, so where two overlap the lower
// index wins. A hit sets CF, with the record in EBP and the spot's own point in spot_point_x and
// spot_point_y; a miss clears CF and leaves EBP one past the last spot.
template <class L>
void find_map_item_spot_near_point(CpuState& c) {
  recomp::function_entry(c, L::find_map_item_spot_near_point);
  const i16 x = static_cast<i16>(recomp::ax(c)), y = static_cast<i16>(recomp::bx(c));
  for (u32 i = 0; i < SPOT_COUNT; ++i, recomp::service_check(c)) {
    const u32 s = spot<L>(i);
    const u16 sx = rd16(c, s + MapItemSpot::x);
    if (sx == 0xFFFF) continue;
    const u16 sy = rd16(c, s + MapItemSpot::y);
    const i32 dx = static_cast<i16>(x - sx), dy = static_cast<i16>(y - sy);
    // The squares are summed unsigned because two offsets of -32768 add up to 2^31, one more than
    // an i32 holds. Offsets 8 and 0 give 64 and hit; 6 and 6 give 72 and miss.
    if (static_cast<u32>(dx * dx) + static_cast<u32>(dy * dy) > reach_squared) continue;
    put(c, L::spot_point_x, sx);
    put(c, L::spot_point_y, sy);
    c.ebp = s;
    c.cf = 1;
    return recomp::guest_return(c);
  }
  c.ebp = spot<L>(SPOT_COUNT);
  c.cf = 0;
  recomp::guest_return(c);
}

template <class L>
void hit_map_item_spot_at_point(CpuState& c) {
  constexpr recomp::Routine self = L::hit_map_item_spot_at_point;
  recomp::function_entry(c, self);
  recomp::push_all_registers(c);
  put(c, L::working_point_x, recomp::ax(c));
  put(c, L::working_point_y, recomp::bx(c));
  GUEST_CALL(c, L::find_map_item_spot_near_point, return_point(self, 1));
  if (!c.cf) {
    recomp::pop_all_registers(c);
    c.cf = 0;
    return recomp::guest_return(c);
  }
  const u32 s = c.ebp;
  // The pop below brings back the caller's registers, so the record and its map item wait in
  // memory until the movers are released.
  put(c, L::found_record, s);
  put(c, L::spot_item, map_item_record<L>(rd8(c, s + MapItemSpot::item_index)));
  recomp::pop_all_registers(c);
  // From here AX and BX carry the spot's point, not the caller's, and keep it on return.
  recomp::set_ax(c, get(c, L::spot_point_x));
  recomp::set_bx(c, get(c, L::spot_point_y));
  GUEST_CALL(c, L::release_movers_bound_for_tile, return_point(self, 2));
  c.ebp = get(c, L::found_record);
  c.edi = get(c, L::spot_item);
  c.cf = 1;
  recomp::guest_return(c);
}

template <class L>
void release_movers_bound_for_tile(CpuState& c) {
  recomp::function_entry(c, L::release_movers_bound_for_tile);
  put(c, L::working_point_x, recomp::ax(c));
  put(c, L::working_point_y, recomp::bx(c));
  // Rounds the point down to its tile's corner: 37 becomes 32. A mover matches only if its target
  // is exactly that corner.
  const u32 tx = c.eax & 0xFFF0, ty = c.ebx & 0xFFF0;
  for (u32 i = 0; i < MOVER_COUNT; ++i, recomp::service_check(c)) {
    const u32 m = mover_record<L>(i);
    if (rd16(c, m + Mover::x) == free_record) continue;
    if (rd16(c, m + Mover::target_x) != tx || rd16(c, m + Mover::target_y) != ty) continue;
    recomp::wr16(c, m + Mover::step_counter, 0xFFFF);
    recomp::wr8(c, m + Mover::flags, rd8(c, m + Mover::flags) & kept_mover_flags);
    // A mover with a delay is bound to the spot: it goes with the hit.
    if (rd16(c, m + Mover::delay) != 0) recomp::wr16(c, m + Mover::x, free_record);
  }
  recomp::guest_return(c);
}

KOLV_FOR_BOTH_RELEASES(hit_map_item_spot_at_point)
KOLV_FOR_BOTH_RELEASES(find_map_item_spot_near_point)
KOLV_FOR_BOTH_RELEASES(release_movers_bound_for_tile)

}  // namespace kolv
