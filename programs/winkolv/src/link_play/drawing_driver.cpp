// The Windows release's drawing-driver routines: the whole-map tile drawer,
// the image drawers, filled rectangles, clipped runs and points, the full-
// screen view geometry and the regrouping of an image's pixels into its
// plane groups. They draw through the clipped surface primitives of the
// display layer, which take their arguments on the stack.
#include <utility>

#include "link_play/game_module.h"

namespace kolv {

using recomp::i16;
using recomp::i32;
using recomp::pop_all_registers;
using recomp::pop32;
using recomp::push_all_registers;
using recomp::push32;
using recomp::rd32;
using recomp::rd8;
using recomp::return_point;
using recomp::wr32;
using recomp::wr8;

namespace {

using W = Win;

constexpr u32 tile_map_layer_2 = 0x4000, tile_map_row = 128;
constexpr u32 second_tile_set = 240;
constexpr u32 map_columns_drawn = 35, map_rows_400 = 24, map_rows_480 = 29;
constexpr u32 tile_pixels = 16;

// The screen geometry after its 400-line byte, and the view rectangle.
namespace screen {
constexpr u32 lines400 = 0, x = 1, y = 5, width = 9, height = 13, columns = 17, rows = 21;
}
namespace view {
constexpr u32 x = 0, y = 4, width = 8, height = 12;
}

u32 sign_extended(u32 v) { return static_cast<u32>(static_cast<i32>(static_cast<i16>(v))); }
i32 view_value(CpuState& c, u32 field) { return static_cast<i32>(rd32(c, W::view_clip_bounds + field)); }

// A clipped run along one axis: `along` is the coordinate that runs, `across`
// the other, each with its view extent. Whether anything is left to draw.
bool clip_run(i32& along, i32 across, i32& length, i32 along_extent, i32 across_extent) {
  if (length == 0) return false;
  if (across < 0 || across >= across_extent) return false;
  if (along < 0) {
    length += along;
    along = 0;
    if (length <= 0) return false;
  }
  if (along + length > along_extent) {
    length = along_extent - along;
    if (length <= 0) return false;
  }
  return true;
}

// AX, BX = start, CX = length, DL = colour: the run through `primitive`
// (x, y, length, colour) after clipping; all registers kept.
void draw_clipped_run(CpuState& c, recomp::Routine self, recomp::Routine primitive, bool horizontal) {
  i32 x = static_cast<i32>(sign_extended(recomp::ax(c))), y = static_cast<i32>(sign_extended(recomp::bx(c)));
  i32 length = recomp::cx(c);
  const u32 colour = recomp::dl(c);
  const i32 width = view_value(c, view::width), height = view_value(c, view::height);
  const bool drawn = horizontal ? clip_run(x, y, length, width, height) : clip_run(y, x, length, height, width);
  if (!drawn) return recomp::guest_return(c);
  push_all_registers(c);
  GUEST_CALL_CDECL(c, primitive, return_point(self, 1), static_cast<u32>(x), static_cast<u32>(y),
                   static_cast<u32>(length), colour);
  pop_all_registers(c);
  recomp::guest_return(c);
}

}  // namespace

// 35 cells of 24 rows (400-line screen) or 29 rows from the cell under the
// camera, the first up to 15 pixels left of and above the screen; all
// registers kept.
void draw_map_tiles(CpuState& c) {
  constexpr recomp::Routine self = W::draw_map_tiles;
  recomp::function_entry(c, self);
  push_all_registers(c);
  const u32 x = get(c, W::camera_x), y = get(c, W::camera_y);
  c.esi = W::tile_map + (y & 0xFFF0) * 8 + ((x >> 4) & 0xFFF);
  put(c, W::terrain_cell_x, 0u - (x & 15));
  put(c, W::terrain_cell_y, 0u - (y & 15));
  put(c, W::map_row_counter, get(c, W::screen_height) == 400 ? map_rows_400 : map_rows_480);
  while (get(c, W::map_row_counter) != 0) {
    push32(c, c.esi);
    push32(c, get(c, W::terrain_cell_x));
    for (put(c, W::map_column_counter, map_columns_drawn); get(c, W::map_column_counter) != 0;
         put(c, W::map_column_counter, get(c, W::map_column_counter) - 1)) {
      GUEST_CALL(c, W::draw_map_cell, return_point(self, 1));
      recomp::service_check(c);
    }
    put(c, W::terrain_cell_x, pop32(c));
    put(c, W::terrain_cell_y, get(c, W::terrain_cell_y) + tile_pixels);
    c.esi = pop32(c) + tile_map_row;
    put(c, W::map_row_counter, get(c, W::map_row_counter) - 1);
    recomp::service_check(c);
  }
  pop_all_registers(c);
  recomp::guest_return(c);
}

// ESI = the cell in the map's first layer: its tile at the map draw position
// unless it is the skipped tile; ESI on by a cell, the draw x by 16. The
// other registers kept.
void draw_map_cell(CpuState& c) {
  constexpr recomp::Routine self = W::draw_map_cell;
  recomp::function_entry(c, self);
  u32 tile = rd8(c, c.esi);
  if ((rd8(c, c.esi + tile_map_layer_2) & 0x80) != 0) tile += second_tile_set;
  ++c.esi;
  if (((tile << 6) & 0xFFFF) != get(c, W::skip_tile_word)) {
    push_all_registers(c);
    GUEST_CALL_CDECL(c, W::draw_tile_high_res, return_point(self, 1), static_cast<u32>(get(c, W::terrain_cell_x)),
                     static_cast<u32>(get(c, W::terrain_cell_y)), tile);
    pop_all_registers(c);
  }
  put(c, W::terrain_cell_x, get(c, W::terrain_cell_x) + static_cast<i32>(tile_pixels));
  recomp::guest_return(c);
}

// The screen area and the view over the whole 640-wide screen, 400 or 480
// lines by the 400-line byte.
void set_full_screen_view(CpuState& c) {
  constexpr recomp::Routine self = W::set_full_screen_view;
  recomp::function_entry(c, self);
  const u32 s = W::screen_window;
  wr32(c, s + screen::x, 0);
  wr32(c, s + screen::y, 0);
  wr32(c, s + screen::width, 640);
  wr32(c, s + screen::columns, 40);
  wr32(c, W::view_clip_bounds + view::width, 640);
  const bool lines400 = rd8(c, s + screen::lines400) == 1;
  const u32 height = lines400 ? 400 : 480;
  wr32(c, s + screen::height, height);
  wr32(c, s + screen::rows, lines400 ? 25 : 30);
  wr32(c, W::view_clip_bounds + view::height, height);
  wr32(c, W::view_clip_bounds + view::x, 0);
  wr32(c, W::view_clip_bounds + view::y, 0);
  GUEST_CALL(c, W::empty_driver_routine, return_point(self, 1));
  recomp::guest_return(c);
}

// ESI = the current image's data: once its changed flag is 1, the flag is
// cleared and the pixels are regrouped so that plane group k holds the
// pixels at offsets k, k + 4, k + 8, ... of the data. An image whose pixels
// don't fit the scratch area is left as it is. All registers kept.
void regroup_image_planes(CpuState& c) {
  recomp::function_entry(c, W::regroup_image_planes);
  const u32 flag = W::image_prepared_flags + get(c, W::image_load_number);
  if (rd8(c, flag) != 1) return recomp::guest_return(c);
  wr8(c, flag, 0);
  const u32 rows = rd8(c, c.esi), units = rd8(c, c.esi + 1);
  const u32 group = 2 * units * rows;
  const u32 pixels = (c.esi + 2 + rows + 3) & ~3u;
  if (4 * group > texture_bytes) return recomp::guest_return(c);
  for (u32 k = 0; k < 4; ++k) {
    for (u32 i = 0; i < group; ++i) wr8(c, W::TextureBuffer + k * group + i, rd8(c, pixels + k + 4 * i));
    recomp::service_check(c);
  }
  for (u32 i = 0; i < 4 * group; ++i) wr8(c, pixels + i, rd8(c, W::TextureBuffer + i));
  recomp::guest_return(c);
}

// AX, BX = signed screen position, CX = image number: makes sure the image
// is there, then draws it, in its alternative way while image_mode_flag is
// set; all registers kept.
void draw_image_win(CpuState& c) {
  constexpr recomp::Routine self = W::draw_image_win;
  recomp::function_entry(c, self);
  push_all_registers(c);
  c.eax = sign_extended(recomp::ax(c));
  c.ebx = sign_extended(recomp::bx(c));
  c.ecx = recomp::cx(c);
  push32(c, c.eax);
  push32(c, c.ebx);
  push32(c, c.ecx);
  GUEST_CALL(c, W::ensure_image_loaded, return_point(self, 1));
  c.ecx = pop32(c);
  c.ebx = pop32(c);
  c.eax = pop32(c);
  const u32 mode = get(c, W::image_mode_flag) != 0 ? 1 : 0;
  GUEST_CALL_CDECL(c, W::draw_image_recoloured_high_res, return_point(self, 2), c.eax, c.ebx, c.ecx, mode);
  pop_all_registers(c);
  recomp::guest_return(c);
}

void draw_image_win_jump_1(CpuState& c) {
  recomp::function_entry(c, W::draw_image_win_jump_1);
  recomp::enter_guest_function(c, W::draw_image_win.address);
}
void draw_image_win_jump_2(CpuState& c) {
  recomp::function_entry(c, W::draw_image_win_jump_2);
  recomp::enter_guest_function(c, W::draw_image_win.address);
}
void draw_image_win_jump_3(CpuState& c) {
  recomp::function_entry(c, W::draw_image_win_jump_3);
  recomp::enter_guest_function(c, W::draw_image_win.address);
}

// The build's image drawer (Windows: draw_image_win; DOS: the sprite
// blitter, which clears the flag after its image) with image_mode_flag 1,
// and the flag's earlier value put back afterwards.
template <class L>
void draw_image_with_mode_flag(CpuState& c) {
  constexpr recomp::Routine self = L::draw_image_with_mode_flag;
  recomp::function_entry(c, self);
  const u8 saved = get(c, L::image_mode_flag);
  put(c, L::image_mode_flag, 1);
  GUEST_CALL(c, L::is_dos ? L::draw_sprite_dos : L::draw_image_win, return_point(self, 1));
  put(c, L::image_mode_flag, saved);
  recomp::guest_return(c);
}

KOLV_FOR_BOTH_RELEASES(draw_image_with_mode_flag)

// AX, BX and CX, DX = opposite corners in any order, low byte of EBP =
// colour: one clipped run per row from the top row to the bottom one.
void fill_rectangle_win(CpuState& c) {
  constexpr recomp::Routine self = W::fill_rectangle_win;
  recomp::function_entry(c, self);
  u32 x1 = recomp::ax(c), y1 = recomp::bx(c), x2 = recomp::cx(c), y2 = recomp::dx(c);
  if (x1 > x2) std::swap(x1, x2);
  if (y1 > y2) std::swap(y1, y2);
  const u32 width = x2 - x1 + 1;
  recomp::set_dl(c, c.ebp & 0xFF);
  for (u32 y = y1; y <= y2; ++y) {
    recomp::set_ax(c, x1);
    recomp::set_bx(c, y);
    recomp::set_cx(c, width);
    GUEST_CALL(c, W::draw_clipped_hline, return_point(self, 1));
    recomp::service_check(c);
  }
  recomp::guest_return(c);
}

// AX, BX = the point, DL = colour: a clipped run of one pixel; all registers
// kept.
void plot_clipped_point_win(CpuState& c) {
  constexpr recomp::Routine self = W::plot_clipped_point_win;
  recomp::function_entry(c, self);
  push32(c, c.ecx);
  recomp::set_cx(c, 1);
  GUEST_CALL(c, W::draw_clipped_hline, return_point(self, 1));
  c.ecx = pop32(c);
  recomp::guest_return(c);
}

// AX, BX = the point, DL = colour, through the surface's point primitive;
// all registers kept.
void plot_point_win(CpuState& c) {
  constexpr recomp::Routine self = W::plot_point_win;
  recomp::function_entry(c, self);
  push_all_registers(c);
  GUEST_CALL_CDECL(c, W::plot_dot_high_res, return_point(self, 1), sign_extended(recomp::ax(c)),
                   sign_extended(recomp::bx(c)), u32{recomp::dl(c)});
  pop_all_registers(c);
  recomp::guest_return(c);
}

// AX, BX = start, CX = length, DL = colour: the run to the right, clipped to
// the view's width and height.
void draw_clipped_hline(CpuState& c) {
  recomp::function_entry(c, W::draw_clipped_hline);
  draw_clipped_run(c, W::draw_clipped_hline, W::draw_hline_high_res, true);
}

// The same downwards.
void draw_clipped_vline(CpuState& c) {
  recomp::function_entry(c, W::draw_clipped_vline);
  draw_clipped_run(c, W::draw_clipped_vline, W::draw_vline_high_res, false);
}

}  // namespace kolv
