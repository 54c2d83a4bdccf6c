// The DOS release's planar terrain engine: the whole view redrawn from the
// tile map under the camera, every tile line copied from the tile cache in
// off-screen video memory by latched byte moves (four pixels a byte). The
// top and bottom tile rows are clipped in height; the first and last cell
// of a row show half an image by bit 3 of camera_x; in full-height rows runs
// of 2 to 10 equal cells read each image byte once.
//
// Between the row loops and the tile routines: ESI = the current cell of
// the tile map's first layer (the second lies 0x4000 above), EDX = the page
// address of the cell's byte 0 of line 0, ECX = the tile cache.
#include "display_driver/terrain.h"

#include <algorithm>

#include "display_driver/driver.h"

namespace kolv {

using recomp::pop32;
using recomp::push32;
using recomp::rd32;
using recomp::rd8;
using recomp::return_point;
using recomp::wr8;

namespace {

using D = Dos;

constexpr u32 second_layer = 0x4000;
constexpr u32 second_image_set = 0x3C00;  // 240 images of 64 bytes
constexpr u32 tile_row_bytes = 16 * planar_row_bytes;
constexpr u32 run_routines = 9;

// (320 - view width) >> 4: the cells a row walks fewer than 21.
u32 narrowing(CpuState& c) { return static_cast<u32>(static_cast<i16>(320 - get(c, D::view_width)) >> 4); }

bool camera_in_right_half(CpuState& c) { return (get(c, D::camera_x) & 8) != 0; }

// The image offset of the cell just loaded (ESI already past it).
u32 image_offset(CpuState& c, u32 code) {
  u32 offset = (code << 6) & 0xFFFF;
  if (rd8(c, c.esi + second_layer - 1) & 0x80) offset = (offset + second_image_set) & 0xFFFF;
  return offset;
}

// Clears EAX and loads the cell's code (ESI steps on), then the image
// offset into AX; whether the cell is drawn.
bool fetch_image(CpuState& c) {
  c.eax = rd8(c, c.esi);
  ++c.esi;
  recomp::set_ax(c, image_offset(c, c.eax));
  return recomp::ax(c) != get(c, D::skipped_tile_offset);
}

// `lines` lines of `bytes` bytes from the image at ESI to EDI, the page
// rows 82 bytes apart and the image lines 4 bytes apart.
void move_image_lines(CpuState& c, u32 lines, u32 bytes) {
  for (u32 line = 0; line < lines; ++line) {
    for (u32 b = 0; b < bytes; ++b) recomp::move_string(c, 1, 0);
    c.edi += planar_row_bytes - bytes;
    c.esi += 4 - bytes;
  }
}

// The part of one cell's image from byte `first_byte`, `lines` lines from
// byte offset `line_offset`, then EDX on by 4 and ESI back on the next cell.
void copy_cell(CpuState& c, u32 first_byte, u32 bytes, u32 line_offset, u32 lines) {
  c.ebp = c.esi;
  c.edi = c.edx + first_byte;
  c.esi = c.ecx + c.eax + first_byte + line_offset;
  move_image_lines(c, lines, bytes);
  c.esi = c.ebp;
}

void end_cell(CpuState& c) {
  c.edx += 4;
  recomp::guest_return(c);
}

// The loops of one tile row: the first cell, the middle cells while
// `tile_columns_left` stays non-negative, the last cell.
[[nodiscard]] bool draw_row_cells(CpuState& c, recomp::Routine first, recomp::Routine middle, recomp::Routine last,
                                  recomp::Routine self, u32 site) {
  GUEST_CALL_OR(c, first, return_point(self, site), false);
  for (;;) {
    put(c, D::tile_columns_left, get(c, D::tile_columns_left) - 1);
    if (static_cast<i8>(get(c, D::tile_columns_left)) < 0) break;
    GUEST_CALL_OR(c, middle, return_point(self, site + 1), false);
    recomp::service_check(c);
  }
  GUEST_CALL_OR(c, last, return_point(self, site + 2), false);
  return true;
}

[[nodiscard]] bool draw_clipped_row(CpuState& c, recomp::Routine self, u32 site) {
  return draw_row_cells(c, D::draw_clipped_row_first_tile, D::draw_clipped_row_tile, D::draw_clipped_row_last_tile,
                        self, site);
}

enum ClippedRowsEntry { top_entry, bottom_entry };

// The body with the two clipped-row entries.
void clipped_rows(CpuState& c, ClippedRowsEntry entry) {
  const recomp::Routine self = entry == top_entry ? D::draw_top_clipped_row : D::draw_bottom_clipped_rows;
  const u32 s = narrowing(c);
  if (entry == top_entry) {
    const u32 k = ~get(c, D::camera_y) & 15;
    put(c, D::clipped_row_lines, k);
    put(c, D::tile_line_offset, ((get(c, D::tile_line_offset) & 0xFFFF0000u) | 60) - 4 * k);
    const u32 page = segment_address(get(c, D::draw_page_segment));
    const u32 cx = (get(c, D::camera_x) & 15) >> 2;
    push32(c, page + planar_row_bytes * (k + 1));
    c.edx = page - cx;
    put(c, D::tile_columns_left, 19 - s);
    put(c, D::tile_map_row_skip, 107 + s);
    if (!draw_clipped_row(c, self, 1)) return;
    c.edx = pop32(c) - cx;
    c.esi += get(c, D::tile_map_row_skip);
    return recomp::guest_return(c);
  }
  const u8 needed = static_cast<u8>(22 - get(c, D::clipped_row_lines));
  if (static_cast<i8>(needed) < 0) return recomp::guest_return(c);
  put(c, D::clipped_row_lines, std::min<u8>(needed, 15));
  put(c, D::tile_line_offset, get(c, D::tile_line_offset) & 0xFFFF0000u);
  put(c, D::tile_columns_left, 19 - s);
  push32(c, c.edx);
  if (!draw_clipped_row(c, self, 1)) return;
  c.edx = pop32(c);
  if (static_cast<i8>(needed) >= 16) {
    put(c, D::clipped_row_lines, needed - 16);
    c.edx += tile_row_bytes;
    c.esi += get(c, D::tile_map_row_skip);
    put(c, D::tile_columns_left, 19 - s);
    push32(c, c.edx);
    if (!draw_clipped_row(c, self, 4)) return;
    c.edx = pop32(c);
  }
  recomp::guest_return(c);
}

}  // namespace

void draw_terrain_view_planar(CpuState& c) {
  constexpr recomp::Routine self = D::draw_terrain_view_planar;
  recomp::function_entry(c, self);
  wr8(c, D::drawing_x_shift.address, get(c, D::pixel_scroll_enabled) != 0 ? get(c, D::camera_x) & 3 : 0);
  GUEST_CALL(c, D::set_latch_write_mode, return_point(self, 1));
  vga::out16(c, vga::sequencer_index, vga::all_planes_mask);
  recomp::set_ax(c, get(c, D::camera_x) & 0xFFFC);
  recomp::set_bx(c, get(c, D::camera_y) & 0xFFF0);
  GUEST_CALL(c, D::tile_map_cell_address, return_point(self, 2));
  c.ecx = planar::tile_cache_address;
  GUEST_CALL(c, D::draw_top_clipped_row, return_point(self, 3));
  put(c, D::tile_rows_left, get(c, D::short_view_flag) != 0 ? 9 : 10);
  const u32 s = narrowing(c);
  for (;; recomp::service_check(c)) {
    put(c, D::tile_columns_left, 19 - s);
    push32(c, c.edx);
    if (!draw_row_cells(c, D::draw_full_row_first_tile, D::draw_full_row_tile, D::draw_full_row_last_tile, self, 4))
      return;
    c.edx = pop32(c) + tile_row_bytes;
    c.esi += get(c, D::tile_map_row_skip);
    put(c, D::tile_rows_left, get(c, D::tile_rows_left) - 1);
    if (static_cast<i8>(get(c, D::tile_rows_left)) < 0) break;
  }
  GUEST_CALL(c, D::draw_bottom_clipped_rows, return_point(self, 7));
  recomp::guest_return(c);
}

void draw_top_clipped_row(CpuState& c) {
  recomp::function_entry(c, D::draw_top_clipped_row);
  clipped_rows(c, top_entry);
}

void draw_bottom_clipped_rows(CpuState& c) {
  recomp::function_entry(c, D::draw_bottom_clipped_rows);
  clipped_rows(c, bottom_entry);
}

// A middle cell of a full-height row: the whole image in 64 latched moves,
// or, when the next cells show the same image, a run drawn by the run
// routine for its length (a jump, with the cell's code on the stack).
void draw_full_row_tile(CpuState& c) {
  recomp::function_entry(c, D::draw_full_row_tile);
  c.eax = rd8(c, c.esi);
  ++c.esi;
  const u8 code = recomp::al(c);
  const auto flag = [&c](u32 cell) { return rd8(c, cell + second_layer) & 0x80; };
  bool run = false;
  if (rd8(c, c.esi) == code && flag(c.esi) == flag(c.esi - 1)) {
    push32(c, c.eax);
    put(c, D::tile_columns_left, get(c, D::tile_columns_left) - 1);
    if (static_cast<i8>(get(c, D::tile_columns_left)) < 0) {
      put(c, D::tile_columns_left, get(c, D::tile_columns_left) + 1);
      c.eax = pop32(c);
    } else {
      run = true;
    }
  }
  if (run) {
    u32 extra = 0;
    for (; extra < run_routines - 1; ++extra) {
      ++c.esi;
      if (rd8(c, c.esi) != code || flag(c.esi) != flag(c.esi - 1)) break;
      put(c, D::tile_columns_left, get(c, D::tile_columns_left) - 1);
      if (static_cast<i8>(get(c, D::tile_columns_left)) < 0) {
        put(c, D::tile_columns_left, get(c, D::tile_columns_left) + 1);
        break;
      }
      recomp::set_ah(c, recomp::ah(c) + 1);
    }
    if (extra == run_routines - 1) ++c.esi;
    c.eax = (c.eax >> 6) & 0xFC;
    return recomp::call_guest_address(c, rd32(c, D::tile_run_jump_table + c.eax));
  }
  recomp::set_ax(c, image_offset(c, code));
  if (recomp::ax(c) != get(c, D::skipped_tile_offset)) {
    c.ebp = c.esi;
    const u32 source = c.ecx + c.eax, destination = c.edx;
    for (u32 line = 0; line < 16; ++line)
      for (u32 b = 0; b < 4; ++b) {
        const u8 value = rd8(c, source + 4 * line + b);
        if (b & 1)
          recomp::set_ah(c, value);
        else
          recomp::set_al(c, value);
        wr8(c, destination + planar_row_bytes * line + b, (b & 1) ? recomp::bh(c) : recomp::bl(c));
      }
    c.edi += 4;
    c.esi = c.ebp;
  }
  end_cell(c);
}

// The first cell of a full-height row: its right half when bit 3 of camera_x
// is set, else as a middle cell (which may begin a run).
void draw_full_row_first_tile(CpuState& c) {
  recomp::function_entry(c, D::draw_full_row_first_tile);
  if (!camera_in_right_half(c)) return recomp::enter_guest_function(c, D::draw_full_row_tile.address);
  if (fetch_image(c)) copy_cell(c, 2, 2, 0, 16);
  end_cell(c);
}

// The last cell: its left half when bit 3 of camera_x is clear.
void draw_full_row_last_tile(CpuState& c) {
  recomp::function_entry(c, D::draw_full_row_last_tile);
  if (camera_in_right_half(c)) return recomp::enter_guest_function(c, D::draw_full_row_tile.address);
  if (fetch_image(c)) copy_cell(c, 0, 2, 0, 16);
  end_cell(c);
}

void draw_clipped_row_tile(CpuState& c) {
  recomp::function_entry(c, D::draw_clipped_row_tile);
  if (fetch_image(c)) copy_cell(c, 0, 4, get(c, D::tile_line_offset), get(c, D::clipped_row_lines) + 1u);
  end_cell(c);
}

void draw_clipped_row_first_tile(CpuState& c) {
  recomp::function_entry(c, D::draw_clipped_row_first_tile);
  if (!camera_in_right_half(c)) return recomp::enter_guest_function(c, D::draw_clipped_row_tile.address);
  if (fetch_image(c)) copy_cell(c, 2, 2, get(c, D::tile_line_offset), get(c, D::clipped_row_lines) + 1u);
  end_cell(c);
}

void draw_clipped_row_last_tile(CpuState& c) {
  recomp::function_entry(c, D::draw_clipped_row_last_tile);
  if (camera_in_right_half(c)) return recomp::enter_guest_function(c, D::draw_clipped_row_tile.address);
  if (fetch_image(c)) copy_cell(c, 0, 2, get(c, D::tile_line_offset), get(c, D::clipped_row_lines) + 1u);
  end_cell(c);
}

// A run of N equal cells (N = 2..10): each image byte read once and stored
// into the N cells 4 bytes apart. Entered by a jump with the first cell's
// code on the stack; returns to the caller of the routine that found the
// run, with ESI after the run.
template <u32 N>
void draw_tile_run(CpuState& c) {
  constexpr recomp::Routine routines[] = {D::draw_tile_run_2, D::draw_tile_run_3, D::draw_tile_run_4,
                                          D::draw_tile_run_5, D::draw_tile_run_6, D::draw_tile_run_7,
                                          D::draw_tile_run_8, D::draw_tile_run_9, D::draw_tile_run_10};
  recomp::function_entry(c, routines[N - 2]);
  c.eax = rd32(c, c.esp);
  recomp::wr32(c, c.esp, c.esi);
  recomp::set_ax(c, image_offset(c, recomp::al(c)));
  if (recomp::ax(c) != get(c, D::skipped_tile_offset)) {
    c.edi = c.edx;
    c.esi = c.ecx + c.eax;
    push32(c, c.ecx);
    if constexpr (N >= 3) c.ebp = 3;
    for (u32 line = 0; line < 16; ++line) {
      for (u32 b = 0; b < 4; ++b) {
        recomp::load_string(c, 1, 0);
        for (u32 copy = 0; copy < N; ++copy) wr8(c, c.edi + 4 * copy, recomp::al(c));
        c.edi += b < 3 ? 1 : planar_row_bytes - 3;
      }
    }
    c.ecx = pop32(c);
  }
  c.esi = pop32(c);
  c.edx += 4 * N;
  recomp::guest_return(c);
}

template void draw_tile_run<2>(CpuState&);
template void draw_tile_run<3>(CpuState&);
template void draw_tile_run<4>(CpuState&);
template void draw_tile_run<5>(CpuState&);
template void draw_tile_run<6>(CpuState&);
template void draw_tile_run<7>(CpuState&);
template void draw_tile_run<8>(CpuState&);
template void draw_tile_run<9>(CpuState&);
template void draw_tile_run<10>(CpuState&);

}  // namespace kolv
