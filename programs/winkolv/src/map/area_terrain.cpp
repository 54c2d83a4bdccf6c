// The terrain of the map areas' spans: the band a destroyed area leaves, the
// band of a standing area with its route zone written back, and the cut that
// takes the zone under a destroyed area out of the route graph and wipes its
// route ground.
#include "map/area_terrain.h"

#include "map/map_area.h"

namespace kolv {
namespace {

using recomp::rd16;
using recomp::rd32;
using recomp::rd8;
using recomp::wr16;
using recomp::wr32;
using recomp::wr8;

inline constexpr u8 destroyed_end_code = 50;
inline constexpr u8 destroyed_code = 47;
inline constexpr u8 band_end_code = 7;
inline constexpr u8 wiped_ground_code = 51;
inline constexpr u32 no_zone = 0xFFFFFFFFu;
// The mark of a broken area record that stops the game.
inline constexpr u32 broken_zone_link = 0xFFFFFFFCu;

inline constexpr i32 map_columns = MAP_COLUMNS;
inline constexpr i32 map_rows = MAP_LAYER_SIZE / MAP_COLUMNS;

// Distances of the step labels of lay_area_terrain from the first.
inline constexpr u32 label_offsets[10] = {0x00, 0x32, 0x51, 0x6c, 0x8b, 0xa7, 0xc6, 0xe2, 0x101, 0x11d};

template <class L>
constexpr recomp::Routine setter(u8 code) {
  switch (code) {
    case 49: return L::set_cell_terrain_49;
    case 50: return L::set_cell_terrain_50;
    case 47: return L::set_cell_terrain_47;
    case 43: return L::set_cell_terrain_43;
    case 23: return L::set_cell_terrain_23;
    default: return L::set_cell_terrain_7;
  }
}

// Calls the setter of `code` on the layer-2 cell `cell`.
template <class L>
[[nodiscard]] bool set_cell(CpuState& c, recomp::Routine self, u32 site, u8 code, u32 cell) {
  c.ebx = cell;
  GUEST_CALL_OR(c, setter<L>(code), recomp::return_point(self, site), false);
  return true;
}

// Positions along a band whose 8-bit count is `count`: the count runs down
// from it to 1, and a count of 0 lays nothing (it would wrap to 256).
inline u32 band_positions(u32 count) { return count & 0xFF; }

}  // namespace

template <class L, u8 code>
void set_cell_terrain(CpuState& c) {
  recomp::function_entry(c, setter<L>(code));
  const u8 v = static_cast<u8>((rd8(c, c.ebx) & 0x80) | code);
  recomp::set_al(c, v);
  wr8(c, c.ebx, v);
  c.cf = 0, c.of = 0, c.zf = 0, c.sf = v >> 7;
  recomp::guest_return(c);
}

template <class L>
void lay_destroyed_area_terrain(CpuState& c) {
  constexpr recomp::Routine self = L::lay_destroyed_area_terrain;
  recomp::function_entry(c, self);
  const u32 saved[6] = {c.eax, c.ebx, c.edx, c.esi, c.ebp, c.edi};
  for (const u32 r : saved) recomp::push32(c, r);
  recomp::push32(c, c.esi);
  GUEST_CALL(c, L::map_cell_at_point, recomp::return_point(self, 1));
  u32 cell = c.esi + MAP_LAYER_SIZE;
  const u32 area = recomp::pop32(c);
  c.esi = area;
  const bool along_x = rd16(c, area + MapArea::axis) == 0;
  // Along x the band lies in the two rows below the corner's row; along y
  // in the two columns right of the corner's column.
  const u32 across = along_x ? MAP_COLUMNS : 1;
  const u32 along = along_x ? 1 : MAP_COLUMNS;
  if (along_x) cell += MAP_COLUMNS;
  else cell += 1;
  const u32 tiles = rd16(c, area + (along_x ? MapArea::width : MapArea::height)) >> 4;
  if (!set_cell<L>(c, self, 2, destroyed_end_code, cell) || !set_cell<L>(c, self, 3, destroyed_end_code, cell + across))
    return;
  cell += along;
  // The count after the first position; a band of one tile (or none) ends
  // with its first position.
  const u32 rest = (tiles & 0xFFFFFF00u) | ((tiles - 1) & 0xFF);
  if (tiles > 1) {
    for (u32 n = band_positions(rest); n != 0; --n, cell += along) {
      const u8 code = n == 1 ? destroyed_end_code : destroyed_code;
      if (!set_cell<L>(c, self, 4, code, cell) || !set_cell<L>(c, self, 5, code, cell + across)) return;
      recomp::service_check(c);
    }
  }
  c.ecx = rest;
  c.edi = recomp::pop32(c), c.ebp = recomp::pop32(c), c.esi = recomp::pop32(c);
  c.edx = recomp::pop32(c), c.ebx = recomp::pop32(c), c.eax = recomp::pop32(c);
  recomp::guest_return(c);
}

template <class L>
void lay_area_terrain(CpuState& c) {
  constexpr recomp::Routine self = L::lay_area_terrain;
  recomp::function_entry(c, self);
  const u32 saved[6] = {c.eax, c.ebx, c.edx, c.esi, c.ebp, c.edi};
  for (const u32 r : saved) recomp::push32(c, r);
  const u32 area = c.esi;
  put(c, L::scratch_dword_1, area);
  const bool along_x = rd16(c, area + MapArea::axis) == 0;
  // Along x four rows deep starting one column left of the anchor's cell;
  // along y four columns wide from the anchor's cell. The band is clipped
  // to the map: a cell past its last row or column, or left of its first,
  // is not laid.
  const i32 first_column = (recomp::ax(c) >> 4) - (along_x ? 1 : 0);
  const i32 first_row = recomp::bx(c) >> 4;
  const u32 count = rd16(c, area + (along_x ? MapArea::width : MapArea::height)) >> 4;
  i32 position = 0;
  for (u32 n = band_positions(count); n != 0; --n, ++position) {
    const bool end = n == (count & 0xFF) || n == 1;
    const u8 inner = end ? band_end_code : span_cell_code;
    const u8 codes[4] = {edge_cell_code, inner, inner, edge_cell_code};
    for (i32 k = 0; k < 4; ++k) {
      const i32 column = first_column + (along_x ? position : k);
      const i32 row = first_row + (along_x ? k : position);
      if (column < 0 || column >= map_columns || row >= map_rows) continue;
      const u32 cell = terrain_layer<L>() + static_cast<u32>(row) * MAP_COLUMNS + static_cast<u32>(column);
      if (!set_cell<L>(c, self, 1 + static_cast<u32>(k), codes[k], cell)) return;
    }
    recomp::service_check(c);
  }
  c.ecx = count;
  c.edi = saved[5], c.ebp = saved[4], c.esi = saved[3], c.edx = saved[2], c.ebx = saved[1], c.eax = saved[0];
  c.esp += 6 * 4;
  recomp::push32(c, c.eax);
  recomp::push32(c, c.edi);
  // The second half records the label of each step as it goes.
  const auto label = [&c](u32 k) { put(c, L::step_label_pointer, L::area_terrain_first_label + label_offsets[k]); };
  label(0);
  c.ebx = get(c, L::scratch_dword_1);
  c.ecx = c.esi - L::map_area_table;
  c.edi = rd32(c, c.ebx + MapArea::route_rect);
  // A null link, which saved games also keep for none, is skipped like -1.
  if (c.edi != no_zone && c.edi != 0) {
    const u32 rect = area_companion<L>(c.ebx) + MapAreaCompanion::saved_rect;
    for (u32 w = 0; w < 4; ++w) {
      label(1 + 2 * w);
      recomp::set_ax(c, rd16(c, rect + 2 * w));
      label(2 + 2 * w);
      wr16(c, c.edi + 2 * w, recomp::ax(c));
    }
    label(9);
  }
  put(c, L::route_zone_update_state, 1);
  c.edi = recomp::pop32(c);
  c.eax = recomp::pop32(c);
  recomp::guest_return(c);
}

template <class L>
void cut_area_route_rectangle(CpuState& c) {
  constexpr recomp::Routine self = L::cut_area_route_rectangle;
  recomp::function_entry(c, self);
  recomp::push_all_registers(c);
  recomp::push32(c, c.esi);
  GUEST_CALL(c, L::find_route_zone_at_point, recomp::return_point(self, 1));
  c.esi = recomp::pop32(c);
  if (!c.cf) {
    const u32 area = c.esi;
    const u32 zone = (c.edx & 0xFF) * L::route_zone_size + get(c, L::route_zone_table);
    c.edi = zone;
    // The layer-2 cell one column left of and one row above the zone's
    // top-left cell.
    const u32 x0 = u32{rd16(c, zone + 0)} - 16;
    c.eax = x0;
    c.ebx = u32{rd16(c, zone + 2)} - 16;
    const u32 y_start = c.ebx;
    GUEST_CALL(c, L::map_cell_at_point, recomp::return_point(self, 2));
    constexpr u32 layer = terrain_layer<L>();
    constexpr u32 layer_end = layer + MAP_LAYER_SIZE;
    u32 row = c.esi + MAP_LAYER_SIZE;
    const u32 x1 = rd16(c, zone + 4);
    u32 y = y_start;
    // Rows run while y <= y1 (16-bit) and stop at the map's last row, so a
    // zone reaching the bottom of the 16-bit range still ends.
    do {
      u32 cell = row;
      u32 x = x0;
      do {
        if (cell >= layer && cell < layer_end) {
          const u8 v = rd8(c, cell);
          const u8 code = v & 0x7F;
          if (code == band_end_code || code == wiped_ground_code || code == span_cell_code) wr8(c, cell, v & 0x80);
        }
        ++cell;
        x += 16;
        recomp::service_check(c);
      } while (x <= x1);
      row += MAP_COLUMNS;
      y += 16;
    } while (static_cast<u16>(y) <= rd16(c, zone + 6) && row < layer_end);
    const u32 rect = area_companion<L>(area) + MapAreaCompanion::saved_rect;
    for (u32 w = 0; w < 4; ++w) wr16(c, rect + 2 * w, rd16(c, zone + 2 * w));
    wr32(c, area + MapArea::route_rect, zone);
    for (u32 w = 0; w < 4; ++w) wr16(c, zone + 2 * w, 0);
    put(c, L::route_zone_update_state, 1);
    c.edi = area;
  }
  if (rd32(c, c.edi + MapArea::route_rect) == broken_zone_link) {
    recomp::set_ax(c, 0);
    recomp::divide_u16(c, recomp::ax(c));
  }
  recomp::pop_all_registers(c);
  recomp::guest_return(c);
}

template void set_cell_terrain<Dos, 49>(CpuState&);
template void set_cell_terrain<Dos, 50>(CpuState&);
template void set_cell_terrain<Dos, 47>(CpuState&);
template void set_cell_terrain<Dos, 43>(CpuState&);
template void set_cell_terrain<Dos, 23>(CpuState&);
template void set_cell_terrain<Dos, 7>(CpuState&);
template void set_cell_terrain<Win, 50>(CpuState&);
template void set_cell_terrain<Win, 47>(CpuState&);
template void set_cell_terrain<Win, 43>(CpuState&);
template void set_cell_terrain<Win, 23>(CpuState&);
template void set_cell_terrain<Win, 7>(CpuState&);
KOLV_FOR_BOTH_RELEASES(lay_destroyed_area_terrain)
KOLV_FOR_BOTH_RELEASES(lay_area_terrain)
KOLV_FOR_BOTH_RELEASES(cut_area_route_rectangle)

}  // namespace kolv
