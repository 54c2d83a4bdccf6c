// The side panel is 48 bytes wide and 200 rows high in low resolution, 96
// wide and `screen_height` rows in high resolution; the bottom bar is 272 x
// 16 or 544 x 32. On the DOS release's planar page a row is 82 bytes of each
// plane, pixel x in plane x mod 4; on its SVGA screen a row is 640 bytes
// through the 64 KB window at 0xA0000, switched in banks.
#include "level_graphics/panel_copy.h"

#include "level_graphics/dword_runs.h"

namespace kolv {

using recomp::rd32;
using recomp::rd8;
using recomp::return_point;

namespace {

constexpr u32 low_panel_rows = 200;
constexpr u32 low_panel_row = 48;
constexpr u32 low_bar_row = 272;
constexpr u32 low_bar_rows = 16;
constexpr u32 low_bar_screen_row = 184;
constexpr u32 panel_screen_column = 544;

constexpr u32 planar_page_row = 82;
constexpr u32 planar_bar_place = low_bar_screen_row * planar_page_row;
constexpr u16 sequencer_index = 0x3C4;
constexpr u8 map_mask_register = 2;

constexpr u32 high_panel_dwords = 24;
constexpr u32 high_bar_dwords = 136;
constexpr u32 high_bar_rows = 32;
constexpr u32 high_bar_width = 544;
constexpr u32 high_panel_width = 96;
constexpr u32 svga_screen_row = 640;

// A side-panel area of the screen copies: its counter, first row and row
// count, and the call site of its copy.
struct PanelArea {
  u32 area, first, rows, site;
};

// The Windows copies hand on whether the link message replaces the bar.
template <class L>
u32 bar_picture(CpuState& c) {
  if (get(c, L::game_mode_flag) != 0 && get(c, L::link_message_flag) != 0)
    return get(c, L::alternate_bottom_bar_picture);
  return get(c, L::bottom_bar_picture);
}

// Stores the words of one planar row: for each plane, the map mask, then
// `words` words of pixels p + 8k (low byte) and p + 8k + 4 (high byte).
// DX holds the sequencer's data port.
void write_planar_row(CpuState& c, u32 words) {
  for (u32 plane = 0; plane < 4; ++plane) {
    recomp::set_al(c, 1u << plane);
    recomp::write_io_port(c, static_cast<u16>(c.edx), 1, recomp::al(c));
    for (u32 k = 0; k < words; ++k) {
      recomp::set_al(c, rd8(c, c.esi + 8 * k + plane));
      recomp::set_ah(c, rd8(c, c.esi + 8 * k + 4 + plane));
      recomp::wr16(c, c.edi + 2 * k, c.eax);
    }
  }
}

// Selects the sequencer's map mask register; DX is left on its data port.
void select_map_mask(CpuState& c) {
  c.edx = sequencer_index;
  recomp::set_al(c, map_mask_register);
  recomp::write_io_port(c, static_cast<u16>(c.edx), 1, recomp::al(c));
  ++c.edx;
}

// Adds `step` to the window offset in DI; the carry out of the 16 bits.
bool advance_window_offset(CpuState& c, u32 step) {
  const u32 sum = (c.edi & 0xFFFF) + step;
  c.edi = (c.edi & 0xFFFF0000u) | (sum & 0xFFFF);
  return sum > 0xFFFF;
}

// The SVGA row loop of both high-resolution copies: ECX rows of `dwords`
// dwords, the window offset stepped by `step` after each row and the next
// bank mapped when it carries. A count of 0 copies nothing.
[[nodiscard]] bool copy_svga_rows(CpuState& c, recomp::Routine self, u32 dwords, u32 step) {
  while (c.ecx != 0) {
    move_dwords(c, dwords);
    if (advance_window_offset(c, step)) {
      recomp::push_all_registers(c);
      c.eax = u32{get(c, Dos::svga_current_bank)} + 1;
      GUEST_CALL_OR(c, Dos::set_svga_bank, return_point(self, 2), false);
      recomp::pop_all_registers(c);
    }
    if (--c.ecx != 0) recomp::service_check(c);
  }
  return true;
}

// Maps the bank of screen row EBX (plus `carry`) with ESI and EDI kept.
[[nodiscard]] bool map_row_bank(CpuState& c, recomp::Routine self, u32 carry) {
  c.eax = u32{rd8(c, Dos::svga_row_bank + c.ebx)} + get(c, Dos::svga_draw_page_bank) + carry;
  recomp::push32(c, c.esi);
  recomp::push32(c, c.edi);
  GUEST_CALL_OR(c, Dos::set_svga_bank, return_point(self, 1), false);
  c.edi = recomp::pop32(c);
  c.esi = recomp::pop32(c);
  return true;
}

}  // namespace

// Both releases: the whole panel, then the bar.
template <class L>
void show_panel_areas_low(CpuState& c) {
  constexpr recomp::Routine self = L::show_panel_areas_low;
  recomp::function_entry(c, self);
  c.ebx = 0;
  c.ecx = low_panel_rows;
  GUEST_CALL(c, L::copy_panel_rows_low, return_point(self, 1));
  GUEST_CALL(c, L::copy_bottom_bar_low, return_point(self, 2));
  recomp::guest_return(c);
}

// DOS: the areas whose counters fire, the overview box on every call, then
// the bar. A whole-panel copy leaves the other counters for the next call.
void show_panel_areas_high_dos(CpuState& c) {
  using D = Dos;
  static constexpr recomp::Routine self = D::show_panel_areas_high;
  recomp::function_entry(c, self);
  auto copy_rows = [&c](u32 site, u32 first, u32 rows) {
    c.ebx = first;
    c.ecx = rows;
    return recomp::call_guest(c, D::copy_panel_rows_high, return_point(self, site));
  };
  if (consume_refresh_bit<D>(c, panel_area::whole_panel)) {
    if (!copy_rows(1, 0, get(c, D::screen_height))) return;
  } else {
    if (consume_refresh_bit<D>(c, panel_area::monitor) && !copy_rows(2, 42, 74)) return;
    if (!copy_rows(3, 288, static_cast<u32>(get(c, D::overview_box_height)))) return;
    static constexpr PanelArea areas[] = {{panel_area::lower_values, 262, 24, 4},
                                          {panel_area::upper_values, 6, 24, 5},
                                          {panel_area::subject_plate, 122, 14, 6}};
    for (const PanelArea& a : areas)
      if (consume_refresh_bit<D>(c, a.area) && !copy_rows(a.site, a.first, a.rows)) return;
    if (consume_refresh_bit<D>(c, panel_area::subject_picture)) {
      // The gauge rows lie inside the picture area.
      consume_refresh_bit<D>(c, panel_area::gauge);
      if (!copy_rows(7, 144, 100)) return;
    } else if (consume_refresh_bit<D>(c, panel_area::gauge) && !copy_rows(8, 208, 14)) {
      return;
    }
  }
  GUEST_CALL(c, D::copy_bottom_bar_high, return_point(self, 9));
  recomp::guest_return(c);
}

// Windows: the whole panel and the whole bar on every call.
void show_panel_areas_high_win(CpuState& c) {
  using W = Win;
  constexpr recomp::Routine self = W::show_panel_areas_high;
  recomp::function_entry(c, self);
  c.ebx = 0;
  c.ecx = get(c, W::screen_height);
  GUEST_CALL(c, W::copy_panel_rows_high, return_point(self, 1));
  GUEST_CALL(c, W::copy_bottom_bar_high, return_point(self, 2));
  recomp::guest_return(c);
}

// DOS: panel rows EBX to EBX + ECX - 1 to the same screen rows, columns
// 544-639 of the page being drawn. All registers kept.
void copy_panel_rows_high_dos(CpuState& c) {
  using D = Dos;
  constexpr recomp::Routine self = D::copy_panel_rows_high;
  recomp::function_entry(c, self);
  recomp::push_all_registers(c);
  c.esi = get(c, D::side_panel_picture) + rd32(c, D::panel_row_offsets_high + 4 * c.ebx);
  c.edi = rd32(c, D::svga_row_address + 4 * c.ebx);
  const bool carry = advance_window_offset(c, panel_screen_column);
  if (!map_row_bank(c, self, carry ? 1 : 0)) return;
  if (!copy_svga_rows(c, self, high_panel_dwords, svga_screen_row - high_panel_width)) return;
  recomp::pop_all_registers(c);
  recomp::guest_return(c);
}

// Windows: ECX panel rows from row EBX (through the low-resolution row
// table, as the game's copy does) to the surface from row 0.
void copy_panel_rows_high_win(CpuState& c) {
  using W = Win;
  constexpr recomp::Routine self = W::copy_panel_rows_high;
  recomp::function_entry(c, self);
  recomp::push_all_registers(c);
  c.esi = get(c, W::side_panel_picture) + rd32(c, W::panel_row_offsets_low + 4 * c.ebx);
  GUEST_CALL_CDECL(c, W::copy_rect_to_surface, return_point(self, 1), panel_screen_column, 0, high_panel_width, c.ecx,
                   c.esi);
  recomp::pop_all_registers(c);
  recomp::guest_return(c);
}

// DOS: the bar when its counter fires, or the alternative bar on every call
// while a link message is under way. All registers kept.
void copy_bottom_bar_high_dos(CpuState& c) {
  using D = Dos;
  constexpr recomp::Routine self = D::copy_bottom_bar_high;
  recomp::function_entry(c, self);
  recomp::push_all_registers(c);
  c.esi = get(c, D::bottom_bar_picture);
  if (get(c, D::game_mode_flag) != 0 && get(c, D::link_message_flag) != 0) {
    c.esi = get(c, D::alternate_bottom_bar_picture);
  } else if (!consume_refresh_bit<D>(c, panel_area::bottom_bar)) {
    recomp::pop_all_registers(c);
    return recomp::guest_return(c);
  }
  c.ebx = static_cast<u32>(get(c, D::bottom_bar_row));
  c.edi = rd32(c, D::svga_row_address + 4 * c.ebx);
  if (!map_row_bank(c, self, 0)) return;
  c.ecx = high_bar_rows;
  if (!copy_svga_rows(c, self, high_bar_dwords, svga_screen_row - high_bar_width)) return;
  recomp::pop_all_registers(c);
  recomp::guest_return(c);
}

void copy_bottom_bar_high_win(CpuState& c) {
  using W = Win;
  constexpr recomp::Routine self = W::copy_bottom_bar_high;
  recomp::function_entry(c, self);
  recomp::push_all_registers(c);
  c.esi = bar_picture<W>(c);
  c.ecx = high_bar_rows;
  GUEST_CALL_CDECL(c, W::copy_rect_to_surface, return_point(self, 1), 0, static_cast<u32>(get(c, W::bottom_bar_row)),
                   high_bar_width, high_bar_rows, c.esi);
  recomp::pop_all_registers(c);
  recomp::guest_return(c);
}

// DOS, low resolution: the side-panel areas whose counters fire, the map
// overview rows on every call, then the bar.
void redraw_dirty_panel_regions(CpuState& c) {
  using D = Dos;
  static constexpr recomp::Routine self = D::redraw_dirty_panel_regions;
  recomp::function_entry(c, self);
  auto write_rows = [&c](u32 site, u32 first, u32 rows) {
    c.ebx = first;
    c.ecx = rows;
    return recomp::call_guest(c, D::write_side_panel_rows, return_point(self, site));
  };
  if (consume_refresh_bit<D>(c, panel_area::monitor) && !write_rows(1, 21, 37)) return;
  if (!write_rows(2, 144, static_cast<u32>(get(c, D::overview_height)))) return;
  static constexpr PanelArea areas[] = {{panel_area::lower_values, 131, 12, 3},
                                        {panel_area::upper_values, 3, 12, 4},
                                        {panel_area::subject_plate, 61, 7, 5}};
  for (const PanelArea& a : areas)
    if (consume_refresh_bit<D>(c, a.area) && !write_rows(a.site, a.first, a.rows)) return;
  if (consume_refresh_bit<D>(c, panel_area::subject_picture)) {
    // The gauge rows lie inside the picture area.
    consume_refresh_bit<D>(c, panel_area::gauge);
    if (!write_rows(6, 72, 50)) return;
  } else if (consume_refresh_bit<D>(c, panel_area::gauge) && !write_rows(7, 104, 7)) {
    return;
  }
  GUEST_CALL(c, D::write_bottom_strip, return_point(self, 8));
  recomp::guest_return(c);
}

// DOS: ECX side-panel rows from row EBX into the planar page being drawn.
// All registers kept; a count of 0 writes nothing.
void write_side_panel_rows(CpuState& c) {
  using D = Dos;
  recomp::function_entry(c, D::write_side_panel_rows);
  recomp::push_all_registers(c);
  c.esi = get(c, D::side_panel_picture) + rd32(c, D::side_panel_source_rows + 4 * c.ebx);
  c.edi = get(c, D::draw_page_address) + rd32(c, D::side_panel_destination_rows + 4 * c.ebx);
  select_map_mask(c);
  while (c.ecx != 0) {
    write_planar_row(c, low_panel_row / 8);
    c.esi += low_panel_row;
    c.edi += planar_page_row;
    if (--c.ecx != 0) recomp::service_check(c);
  }
  recomp::pop_all_registers(c);
  recomp::guest_return(c);
}

// DOS: the bar into rows 184-199 of the planar page, when its counter fires
// or, while a link message is under way, the alternative bar on every call.
void write_bottom_strip(CpuState& c) {
  using D = Dos;
  recomp::function_entry(c, D::write_bottom_strip);
  c.esi = get(c, D::bottom_strip_picture);
  if (get(c, D::link_play_active) != 0 && get(c, D::pending_link_packet) != 0) {
    c.esi = get(c, D::alternate_strip_picture);
  } else if (!consume_refresh_bit<D>(c, panel_area::bottom_bar)) {
    return recomp::guest_return(c);
  }
  c.edi = get(c, D::draw_page_address) + planar_bar_place;
  select_map_mask(c);
  c.ecx = low_bar_rows;
  while (c.ecx != 0) {
    write_planar_row(c, low_bar_row / 8);
    c.esi += low_bar_row;
    c.edi += planar_page_row;
    if (--c.ecx != 0) recomp::service_check(c);
  }
  recomp::guest_return(c);
}

// Windows: ECX panel rows from row EBX, doubled on the surface. All
// registers kept.
void copy_panel_rows_low_win(CpuState& c) {
  using W = Win;
  constexpr recomp::Routine self = W::copy_panel_rows_low;
  recomp::function_entry(c, self);
  recomp::push_all_registers(c);
  c.esi = get(c, W::side_panel_picture) + rd32(c, W::panel_row_offsets_low + 4 * c.ebx);
  GUEST_CALL_CDECL(c, W::copy_rect_doubled_to_surface, return_point(self, 1), panel_screen_column, 0, low_panel_row,
                   c.ecx, c.esi);
  recomp::pop_all_registers(c);
  recomp::guest_return(c);
}

// Windows: the bar (or the alternative bar during a link message) doubled
// on the surface; ESI and ECX keep the picture and the row count.
void copy_bottom_bar_low_win(CpuState& c) {
  using W = Win;
  constexpr recomp::Routine self = W::copy_bottom_bar_low;
  recomp::function_entry(c, self);
  c.esi = bar_picture<W>(c);
  c.ecx = low_bar_rows;
  recomp::push_all_registers(c);
  GUEST_CALL_CDECL(c, W::copy_rect_doubled_to_surface, return_point(self, 1), 0, low_bar_screen_row, low_bar_row,
                   low_bar_rows, c.esi);
  recomp::pop_all_registers(c);
  recomp::guest_return(c);
}

KOLV_FOR_BOTH_RELEASES(show_panel_areas_low)

}  // namespace kolv
