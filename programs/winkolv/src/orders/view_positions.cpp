// Where the battle view goes: a scroll to the local player's home, and the
// position that centres the whole map.
#include "orders/sides.h"

namespace kolv {

using recomp::rd16;

template <class L>
void start_scroll_to_position(CpuState& c) {
  recomp::function_entry(c, L::start_scroll_to_position);
  put(c, L::scroll_start_x, get(c, L::camera_x));
  put(c, L::scroll_start_y, get(c, L::camera_y));
  // Sides 0, 2 and 3 by their entries; side 1 and any other value the first.
  const u8 side = get(c, L::local_player_side);
  const u32 entry = side == 0 ? 1 : side == 2 || side == 3 ? side : 0;
  u16 x = rd16(c, L::side_home_points + 4 * entry) - 64;
  u16 y = rd16(c, L::side_home_points + 4 * entry + 2) - 32;
  if (get(c, L::high_resolution_flag) != 0) {
    x -= 160;
    y -= 100;
  }
  put(c, L::scroll_target_x, x);
  put(c, L::scroll_target_y, y);
  recomp::set_ax(c, x);
  recomp::set_bx(c, y);
  recomp::guest_return(c);
}

template <class L>
void map_centre_view_position(CpuState& c) {
  recomp::function_entry(c, L::map_centre_view_position);
  u16 x = get(c, L::map_tile_columns) * 8 - 160;
  u16 y = get(c, L::map_tile_rows) * 8 - 100;
  if (get(c, L::high_resolution_flag) != 0) {
    x -= 160;
    y -= 100;
  }
  recomp::set_ax(c, x);
  recomp::set_bx(c, y);
  recomp::guest_return(c);
}

KOLV_FOR_BOTH_RELEASES(start_scroll_to_position)
KOLV_FOR_BOTH_RELEASES(map_centre_view_position)

}  // namespace kolv
