// The Windows release's terrain view: the same cells under the camera, each
// handed to the display layer's tile copy at its view position.
#include "display_driver/terrain.h"

namespace kolv {

using recomp::pop32;
using recomp::push32;
using recomp::rd8;
using recomp::return_point;

namespace {
using W = Win;
constexpr u32 second_layer = 0x4000, second_image_set = 0x3C00, tile_map_row = 128;
}  // namespace

// 13 or 14 rows of 19 or 39 cells (by the view's width) from the cell under
// the view's top-left corner, the first up to 15 pixels left of and above
// the view. EAX, EBX and ESI changed.
void draw_terrain_view_win(CpuState& c) {
  constexpr recomp::Routine self = W::draw_terrain_view_win;
  recomp::function_entry(c, self);
  recomp::wr8(c, W::drawing_x_shift.address, 0);
  recomp::set_ax(c, get(c, W::camera_x));
  put(c, W::terrain_cell_x, c.eax);
  recomp::set_al(c, recomp::al(c) & 0xFC);
  recomp::set_bx(c, get(c, W::camera_y));
  put(c, W::terrain_cell_y, c.ebx);
  recomp::set_bl(c, recomp::bl(c) & 0xF0);
  GUEST_CALL(c, W::tile_map_cell_address, return_point(self, 1));
  put(c, W::terrain_cell_x, 0u - (get(c, W::terrain_cell_x) & 15));
  put(c, W::terrain_cell_y, 0u - (get(c, W::terrain_cell_y) & 15));
  put(c, W::tile_rows_left, get(c, W::short_view_flag) != 0 ? 12 : 13);
  for (;; recomp::service_check(c)) {
    push32(c, c.esi);
    put(c, W::tile_columns_left, 21 - (static_cast<i16>(320 - get(c, W::view_width)) >> 4));
    push32(c, get(c, W::terrain_cell_x));
    for (;; recomp::service_check(c)) {
      GUEST_CALL(c, W::draw_terrain_cell_win, return_point(self, 2));
      put(c, W::tile_columns_left, get(c, W::tile_columns_left) - 1);
      if (static_cast<i8>(get(c, W::tile_columns_left)) < 0) break;
    }
    put(c, W::terrain_cell_x, pop32(c));
    put(c, W::terrain_cell_y, get(c, W::terrain_cell_y) + 16);
    c.esi = pop32(c) + tile_map_row;
    put(c, W::tile_rows_left, get(c, W::tile_rows_left) - 1);
    if (static_cast<i8>(get(c, W::tile_rows_left)) < 0) break;
  }
  recomp::guest_return(c);
}

// ESI = the cell: its image at (terrain_cell_x, terrain_cell_y) unless it is
// the skipped one; ESI on by a cell, terrain_cell_x by 16.
void draw_terrain_cell_win(CpuState& c) {
  constexpr recomp::Routine self = W::draw_terrain_cell_win;
  recomp::function_entry(c, self);
  c.eax = u32{rd8(c, c.esi)} << 6;
  ++c.esi;
  if (rd8(c, c.esi - 1 + second_layer) & 0x80) recomp::set_ax(c, recomp::ax(c) + second_image_set);
  if (recomp::ax(c) != get(c, W::skipped_tile_offset)) {
    c.eax = recomp::ax(c) >> 6;
    recomp::push_all_registers(c);
    push32(c, c.eax);
    push32(c, get(c, W::terrain_cell_y));
    push32(c, get(c, W::terrain_cell_x));
    GUEST_CALL(c, W::draw_tile_win, return_point(self, 1));
    c.esp += 12;
    recomp::pop_all_registers(c);
  }
  put(c, W::terrain_cell_x, get(c, W::terrain_cell_x) + 16);
  recomp::guest_return(c);
}

}  // namespace kolv
