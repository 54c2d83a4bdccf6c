// The local player's side and the first view of a game.
#include "front_end_screens/local_side.h"

namespace kolv {

namespace {

// Stored little-endian, so one 32-bit write lays the bytes 0, 1, 2, 3 at ascending addresses.
constexpr u32 player_types_in_order = 0x03020100;
constexpr u16 view_margin = 64;
constexpr u16 odd_side_rise = 60;
constexpr u16 high_resolution_shift_x = 160, high_resolution_shift_y = 100;
constexpr i8 two_players = 2;

}  // namespace

template <class L>
void set_local_side_from_link_slot(CpuState& c) {
  recomp::function_entry(c, L::set_local_side_from_link_slot);
  recomp::wr32(c, L::local_player_type.address, player_types_in_order);
  c.eax = get(c, link_slot_index<L>);
  // Only AL is replaced, so the product below is that of the side byte alone only while the slot
  // index is under 256; side 2 gives slot base 120.
  recomp::set_al(c, recomp::rd8(c, link_slot_sides<L> + c.eax));
  put(c, L::local_player_side, recomp::al(c));
  c.ebx = object_slots_per_side;
  const u64 product = static_cast<u64>(c.eax) * object_slots_per_side;
  c.eax = static_cast<u32>(product);
  c.edx = static_cast<u32>(product >> 32);
  // As after MUL, carry and overflow tell whether the high half is in use.
  c.cf = c.of = c.edx != 0;
  put(c, L::local_side_slot_base, c.eax);
  recomp::guest_return(c);
}

template <class L>
void place_camera_at_start_point(CpuState& c) {
  recomp::function_entry(c, L::place_camera_at_start_point);
  const auto point_x = [&c](u32 side) { return recomp::rd16(c, L::side_start_points + 4 * side); };
  const auto point_y = [&c](u32 side) { return recomp::rd16(c, L::side_start_points + 4 * side + 2); };
  const u8 side = get(c, L::local_player_side);
  u16 x = 0, y = 0;
  // Only a link game of more than two players opens at the side's own point; otherwise side 0
  // takes point 1, and any other side takes point 0 lowered by 60.
  if (get(c, L::link_play_active) != 0 &&
      static_cast<i8>(static_cast<u8>(get(c, L::player_count))) > two_players) {
    c.eax = side;
    x = point_x(side);
    y = point_y(side);
    if ((side & 1) != 0) y = static_cast<u16>(y + odd_side_rise);
  } else if (side == 0) {
    x = point_x(1);
    y = point_y(1);
  } else {
    x = point_x(0);
    y = static_cast<u16>(point_y(0) + odd_side_rise);
  }
  if (get(c, L::high_resolution_flag) != 0) {
    x = static_cast<u16>(x - high_resolution_shift_x);
    y = static_cast<u16>(y - high_resolution_shift_y);
  }
  // The arithmetic wraps at 16 bits: a start x of 100 in high resolution becomes 100 - 160 - 64 =
  // -124, stored as 65412.
  x = static_cast<u16>(x - view_margin);
  y = static_cast<u16>(y - view_margin);
  put(c, L::camera_x, x);
  put(c, L::camera_y, y);
  recomp::set_ax(c, x);
  recomp::set_bx(c, y);
  recomp::guest_return(c);
}

KOLV_FOR_BOTH_RELEASES(set_local_side_from_link_slot)
KOLV_FOR_BOTH_RELEASES(place_camera_at_start_point)

}  // namespace kolv
