// Ending a move once the object has come within its reach of its saved
// point.
#include "object_movement/movement_records.h"
#include "object_movement/object_movement.h"

namespace kolv {

using recomp::rd16;
using recomp::rd8;
using recomp::return_point;

namespace {

inline constexpr u32 reach = 113;  // units of 8 pixels
inline constexpr u16 arrival_checked = 2;  // third word of the saved point

}  // namespace

template <class L>
void check_arrival_at_saved_point(CpuState& c) {
  constexpr recomp::Routine self = L::check_arrival_at_saved_point;
  recomp::function_entry(c, self);
  const u32 o = c.ebp;
  if (rd16(c, o + MoveField::saved_point + 4) != arrival_checked) {
    c.cf = false;
    return recomp::guest_return(c);
  }
  recomp::set_ax(c, rd16(c, o + MoveField::saved_point));
  recomp::set_bx(c, rd16(c, o + MoveField::saved_point + 2));
  recomp::set_dl(c, rd8(c, o + reach));
  GUEST_CALL(c, L::point_within_reach, return_point(self, 1));
  if (!c.cf) return recomp::guest_return(c);
  GUEST_CALL(c, L::end_object_move, return_point(self, 2));
  c.eax = get(c, L::current_group_record);
  GUEST_CALL(c, L::halt_object_in_place, return_point(self, 3));
  GUEST_CALL(c, L::release_object_paths, return_point(self, 4));
  GUEST_CALL(c, L::reset_object_state, return_point(self, 5));
  c.cf = true;
  recomp::guest_return(c);
}

// CF set when (AX, BX) lies within DL * 8 pixels of the object, the edge
// included; every register kept.
template <class L>
void point_within_reach(CpuState& c) {
  recomp::function_entry(c, L::point_within_reach);
  const u32 o = c.ebp;
  const auto dx = static_cast<i16>(recomp::ax(c) - rd16(c, o + ObjectRecord::x));
  const auto dy = static_cast<i16>(recomp::bx(c) - rd16(c, o + ObjectRecord::y));
  const u32 distance = static_cast<u32>(dx * dx) + static_cast<u32>(dy * dy);
  const u32 radius = u32{recomp::dl(c)} * 8;
  c.cf = radius * radius >= distance;
  recomp::guest_return(c);
}

KOLV_FOR_BOTH_RELEASES(check_arrival_at_saved_point)
KOLV_FOR_BOTH_RELEASES(point_within_reach)

}  // namespace kolv
