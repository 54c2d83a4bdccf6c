// The map view's terrain layer on the banked 640-wide screen. The view is
// drawn one 16-line tile row at a time, every pixel copied in dwords; the
// camera's x picks one of four alignments (the view's left edge 0, 4, 8 or
// 12 pixels into its leftmost tile), whose four row routines go into the
// row-routine table: a whole row, its first N lines, its last N lines, and
// the one line of a row that holds a 64 KiB bank boundary, which moves to
// the next bank where the window's 16-bit offset wraps. The bank-split table
// (game data) tells, per page line, which line of a row starting there is
// the bank-crossing one.
#include "dos_blitters/tile_view.h"

namespace kolv {

using L = Dos;
using recomp::get;
using recomp::pop32;
using recomp::push32;
using recomp::put;
using recomp::rd32;
using recomp::rd8;
using recomp::return_point;
using recomp::wr32;

namespace {

constexpr u32 screen_line = 640;
constexpr u32 tile_side = 16;
constexpr u32 tile_line = 16;
constexpr u32 tile_row_height = screen_line * tile_side;
constexpr u32 map_row = 128;
constexpr u32 window_start = 0xA0000;
constexpr u32 layer_two_offset = L::tile_map_layer_2 - L::tile_map;

enum class Role : u32 { full_row, top_lines, bottom_lines, split_line };

constexpr recomp::Routine row_routines[4][4] = {
    {L::draw_tile_row_full_x0, L::draw_tile_row_top_x0, L::draw_tile_row_bottom_x0, L::draw_tile_row_split_x0},
    {L::draw_tile_row_full_x4, L::draw_tile_row_top_x4, L::draw_tile_row_bottom_x4, L::draw_tile_row_split_x4},
    {L::draw_tile_row_full_x8, L::draw_tile_row_top_x8, L::draw_tile_row_bottom_x8, L::draw_tile_row_split_x8},
    {L::draw_tile_row_full_x12, L::draw_tile_row_top_x12, L::draw_tile_row_bottom_x12,
     L::draw_tile_row_split_x12},
};

u32 slot_of(Role role) { return 4 * static_cast<u32>(role); }

// The tile of the map cell at `cell` (layer-1 byte = low 8 bits, bit 7 of
// the layer-2 byte = bit 8), from the current row's first tile line; the
// cell moves one right.
u32 next_tile(CpuState& c, u32& cell) {
  const u32 low = rd8(c, cell);
  const u32 high = (rd8(c, cell + layer_two_offset) >> 7) & 1;
  ++cell;
  return get(c, L::tile_row_source) + (high << 16 | low << 8);
}

void copy_dwords(CpuState& c, u32 from, u32 to, u32 count) {
  for (u32 i = 0; i < count; ++i) wr32(c, to + 4 * i, rd32(c, from + 4 * i));
}

// The cells between the first and the last one: a count of 0 (a view one
// tile wide) draws none of them.
u32 whole_cells(CpuState& c, u32 offset) {
  const u32 columns = get(c, L::view_tile_columns);
  return offset == 0 ? columns : columns != 0 ? columns - 1 : 0;
}

// `lines` lines of one tile row from EBX's cell and EDI on, cell by cell
// from the left, each cell's lines from the top down.
void draw_tile_lines(CpuState& c, u32 offset, u32 lines) {
  u32 cell = c.ebx;
  u32 at = c.edi;
  u32 source = 0;
  const auto draw_cell = [&](u32 skip, u32 bytes) {
    source = next_tile(c, cell) + skip;
    for (u32 line = 0; line < lines; ++line)
      copy_dwords(c, source + tile_line * line, at + screen_line * line, bytes / 4);
    at += bytes;
  };
  if (offset != 0) draw_cell(offset, tile_side - offset);
  for (u32 n = whole_cells(c, offset); n != 0; --n) {
    draw_cell(0, tile_side);
    recomp::service_check(c);
  }
  if (offset != 0) draw_cell(0, offset);
  c.esi = source + tile_line * lines;
  c.ecx = 0;
  c.edx = screen_line - (offset != 0 ? offset : tile_side);
}

template <u32 offset, Role role>
void draw_tile_row(CpuState& c) {
  constexpr recomp::Routine self = row_routines[offset / 4][static_cast<u32>(role)];
  recomp::function_entry(c, self);
  const u32 graphics = get(c, L::map_tile_graphics);
  if constexpr (role == Role::full_row) {
    put(c, L::tile_row_source, graphics);
    draw_tile_lines(c, offset, tile_side);
    c.edi += tile_row_height;
  } else {
    const u32 lines = c.eax;
    put(c, L::tile_row_source, role == Role::top_lines ? graphics : graphics + tile_line * (tile_side - lines));
    draw_tile_lines(c, offset, lines);
    c.eax = screen_line * lines;
    c.edi += c.eax;
  }
  recomp::guest_return(c);
}

// One dword of the bank-crossing line. A dword that ends a multiple of 16
// bytes from the view's left edge steps only the window's 16-bit offset and,
// where that wraps, selects the next bank with every register saved.
[[nodiscard]] bool copy_split_dword(CpuState& c, recomp::Routine self, bool boundary) {
  if (!boundary) {
    wr32(c, c.edi, rd32(c, c.esi));
    c.esi += 4;
    c.edi += 4;
    return true;
  }
  c.eax = rd32(c, c.esi);
  c.esi += 4;
  wr32(c, c.edi, c.eax);
  const u32 low = (c.edi & 0xFFFF) + 4;
  c.edi = (c.edi & 0xFFFF0000u) | (low & 0xFFFF);
  if (low <= 0xFFFF) return true;
  recomp::push_all_registers(c);
  c.eax = static_cast<u32>(get(c, L::current_svga_bank)) + 1;
  GUEST_CALL_OR(c, L::set_svga_bank, return_point(self, 1), false);
  recomp::pop_all_registers(c);
  return true;
}

template <u32 offset>
void draw_tile_row_split(CpuState& c) {
  constexpr recomp::Routine self = row_routines[offset / 4][static_cast<u32>(Role::split_line)];
  recomp::function_entry(c, self);
  put(c, L::tile_row_source, get(c, L::map_tile_graphics) + tile_line * c.eax);
  push32(c, c.ebx);
  push32(c, c.edi);
  u32 cell = c.ebx;
  u32 position = 0;
  const auto copy_cell = [&](u32 skip, u32 bytes) {
    c.esi = next_tile(c, cell) + skip;
    for (u32 i = 0; i < bytes / 4; ++i) {
      position += 4;
      if (!copy_split_dword(c, self, position % tile_side == 0)) return false;
    }
    return true;
  };
  if (offset != 0 && !copy_cell(offset, tile_side - offset)) return;
  for (u32 n = whole_cells(c, offset); n != 0; --n) {
    if (!copy_cell(0, tile_side)) return;
    recomp::service_check(c);
  }
  if (offset != 0 && !copy_cell(0, offset)) return;
  c.ecx = 0;
  c.edi = pop32(c);
  c.ebx = pop32(c);
  c.edi = (c.edi & 0xFFFF0000u) | ((c.edi + screen_line) & 0xFFFF);
  recomp::guest_return(c);
}

// The call sites of the view's driver.
enum ViewSite : u32 {
  first_bank_site = 1,
  first_full_row_site,
  first_bottom_lines_site,
  full_row_site,
  top_lines_site,
  split_line_site,
  bottom_lines_site,
  last_top_lines_site,
};

[[nodiscard]] bool call_row_routine(CpuState& c, Role role, recomp::Routine self, u32 site) {
  return recomp::call_guest_indirect(c, rd32(c, L::tile_row_routine_table + slot_of(role)),
                                     return_point(self, site));
}

}  // namespace

void draw_map_view_svga(CpuState& c) {
  constexpr recomp::Routine self = L::draw_map_view_svga;
  recomp::function_entry(c, self);
  // The frame: the page line of the next row at EBP-4, the lines still to
  // draw at EBP-8.
  push32(c, c.ebp);
  c.ebp = c.esp;
  c.esp -= 8;
  const u32 line_local = c.ebp - 4, left_local = c.ebp - 8;
  c.eax = get(c, L::draw_page_bank);
  GUEST_CALL(c, L::set_svga_bank, return_point(self, first_bank_site));
  const u32 camera_x = get(c, L::camera_x), camera_y = get(c, L::camera_y);
  c.ebx = L::tile_map + (camera_x >> 4) + (camera_y >> 4) * map_row;
  c.edi = window_start + get(c, L::view_screen_x) + screen_line * get(c, L::view_screen_y);
  const u32 alignment = (camera_x & 15) >> 2;
  for (u32 role = 0; role < 4; ++role)
    wr32(c, L::tile_row_routine_table + 4 * role, row_routines[alignment][role].address);
  wr32(c, line_local, get(c, L::view_screen_y));
  wr32(c, left_local, get(c, L::view_screen_height));
  const auto advance = [&](u32 lines) {
    wr32(c, line_local, rd32(c, line_local) + lines);
    wr32(c, left_local, rd32(c, left_local) - lines);
  };

  // The first row: whole, or the last lines of its tiles.
  const u32 first_skip = camera_y & 15;
  if (first_skip == 0) {
    if (!call_row_routine(c, Role::full_row, self, first_full_row_site)) return;
    c.ebx += map_row;
    advance(tile_side);
  } else {
    const u32 lines = tile_side - first_skip;
    advance(lines);
    c.eax = lines;
    if (!call_row_routine(c, Role::bottom_lines, self, first_bottom_lines_site)) return;
    c.ebx += map_row;
  }

  // Whole rows, split into three where a bank boundary lies inside one.
  while (rd32(c, left_local) >= tile_side) {
    const i8 split = static_cast<i8>(rd8(c, L::bank_split_line_table + rd32(c, line_local)));
    if (split < 0) {
      if (!call_row_routine(c, Role::full_row, self, full_row_site)) return;
    } else {
      const u32 k = static_cast<u32>(split);
      if (k != 0) {
        c.eax = k;
        push32(c, c.eax);
        if (!call_row_routine(c, Role::top_lines, self, top_lines_site)) return;
        c.eax = pop32(c);
      }
      c.eax = k;
      push32(c, c.eax);
      if (!call_row_routine(c, Role::split_line, self, split_line_site)) return;
      c.eax = pop32(c);
      if (k != 15) {
        c.eax = 15 - k;
        if (!call_row_routine(c, Role::bottom_lines, self, bottom_lines_site)) return;
      }
    }
    c.ebx += map_row;
    advance(tile_side);
    recomp::service_check(c);
  }

  // The last, partial row: the first lines of its tiles.
  const u32 left = rd32(c, left_local);
  if (left != 0) {
    c.eax = left;
    if (!call_row_routine(c, Role::top_lines, self, last_top_lines_site)) return;
  }
  c.esp = c.ebp;
  c.ebp = pop32(c);
  recomp::guest_return(c);
}

void draw_full_tile_rows_svga(CpuState& c) {
  constexpr recomp::Routine self = L::draw_full_tile_rows_svga;
  recomp::function_entry(c, self);
  // A count of 0 would run the loop 2^32 times down through guest memory:
  // it draws nothing.
  while (c.ecx != 0) {
    push32(c, c.ecx);
    if (!call_row_routine(c, Role::full_row, self, 1)) return;
    c.ebx += map_row;
    c.ecx = pop32(c) - 1;
    recomp::service_check(c);
  }
  recomp::guest_return(c);
}

void draw_tile_row_full_x0(CpuState& c) { draw_tile_row<0, Role::full_row>(c); }
void draw_tile_row_top_x0(CpuState& c) { draw_tile_row<0, Role::top_lines>(c); }
void draw_tile_row_bottom_x0(CpuState& c) { draw_tile_row<0, Role::bottom_lines>(c); }
void draw_tile_row_split_x0(CpuState& c) { draw_tile_row_split<0>(c); }
void draw_tile_row_full_x4(CpuState& c) { draw_tile_row<4, Role::full_row>(c); }
void draw_tile_row_top_x4(CpuState& c) { draw_tile_row<4, Role::top_lines>(c); }
void draw_tile_row_bottom_x4(CpuState& c) { draw_tile_row<4, Role::bottom_lines>(c); }
void draw_tile_row_split_x4(CpuState& c) { draw_tile_row_split<4>(c); }
void draw_tile_row_full_x8(CpuState& c) { draw_tile_row<8, Role::full_row>(c); }
void draw_tile_row_top_x8(CpuState& c) { draw_tile_row<8, Role::top_lines>(c); }
void draw_tile_row_bottom_x8(CpuState& c) { draw_tile_row<8, Role::bottom_lines>(c); }
void draw_tile_row_split_x8(CpuState& c) { draw_tile_row_split<8>(c); }
void draw_tile_row_full_x12(CpuState& c) { draw_tile_row<12, Role::full_row>(c); }
void draw_tile_row_top_x12(CpuState& c) { draw_tile_row<12, Role::top_lines>(c); }
void draw_tile_row_bottom_x12(CpuState& c) { draw_tile_row<12, Role::bottom_lines>(c); }
void draw_tile_row_split_x12(CpuState& c) { draw_tile_row_split<12>(c); }

}  // namespace kolv
