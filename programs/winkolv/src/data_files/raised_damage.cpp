// Damage to raised cells, their collapse into rubble and the effects that
// cover a collapse or a changed cell.
//
// A hit on a face cell is taken back up its column to the top cell it
// belongs to; that cell's entry loses the damage (modulo 256) and collapses
// when bit 7 of its strength is set. Columns are bounded by the map: a rise
// whose 8-bit count wraps, or a run of face cells that would leave the map,
// never runs past the map's edge.
#include "data_files/raised_areas.h"

#include <algorithm>

namespace kolv {
namespace {

using recomp::rd16;
using recomp::rd32;
using recomp::rd8;
using recomp::wr32;
using recomp::wr8;
namespace field = raised_field;

constexpr u32 layer_2 = 0x4000;
constexpr u32 row_bytes = 128;
constexpr u32 map_rows = 128;
constexpr u8 face_terrain = 18;
constexpr u8 rubble_terrain = 22;

template <class L>
u32 layer_2_base() {
  return L::tile_map + layer_2;
}

// The row of a layer-2 cell, or none when the address lies outside the map.
template <class L>
bool map_row(u32 layer_2_cell, u32& row) {
  const u32 d = layer_2_cell - layer_2_base<L>();
  if (d >= layer_2) return false;
  row = d / row_bytes;
  return true;
}

u8 code(CpuState& c, u32 layer_2_cell) { return rd8(c, layer_2_cell) & 0x7F; }

// Effects per wave by the effects setting: the first collapse wave, and the
// later waves and bursts.
u32 first_wave_count(u8 setting) { return setting <= 1 ? 1 : 2; }
u32 wave_count(u8 setting) {
  switch (setting) {
    case 0: return 2;
    case 1: return 4;
    case 2: return 8;
    default: return 16;
  }
}

// One image word of a pair: the second when bit 15 of the draw is set.
template <class L>
u16 image_of_pair(CpuState& c, u32 pair_offset, u32 drawn) {
  return rd16(c, L::collapse_effect_images + pair_offset + ((drawn & 0x8000) ? 2 : 0));
}
constexpr u32 wave_3_pair = 0, wave_2_pair = 4, wave_1_pair = 8;

// One rubble cell, from the word `w`: terrain 22 with w's flag bit.
void write_rubble(CpuState& c, u32 layer_1_cell, u16 w) {
  wr8(c, layer_1_cell, w & 0xFF);
  wr8(c, layer_1_cell + layer_2, rubble_terrain | ((w >> 8) & 0x80));
}

}  // namespace

template <class L>
void damage_raised_cell(CpuState& c) {
  recomp::function_entry(c, L::damage_raised_cell);
  auto at = [](u32 call_site) { return recomp::return_point(L::damage_raised_cell, call_site); };
  const u8 damage = recomp::dl(c);
  put(c, L::collapse_column_cells, 1);

  // The top cell: above the run of face cells the hit belongs to. The walks
  // stop at the map's first and last rows.
  u32 row = 0;
  if (map_row<L>(c.edi, row) &&
      (code(c, c.edi) == face_terrain || (row + 1 < map_rows && code(c, c.edi + row_bytes) == face_terrain))) {
    do {
      c.edi += row_bytes, ++row;
      recomp::service_check(c);
    } while (row < map_rows && code(c, c.edi) == face_terrain);
    c.edi -= row_bytes, --row;
    while (row > 0) {
      c.edi -= row_bytes, --row;
      put(c, L::collapse_column_cells, get(c, L::collapse_column_cells) + 1);
      if (code(c, c.edi) != face_terrain) break;
      recomp::service_check(c);
    }
  }

  const u32 top_2 = c.edi, top_1 = c.edi - layer_2;
  c.esi = top_2;
  c.eax = top_1;
  u32 entry = get(c, L::raised_cell_list);
  c.ecx = raised_cell_entries;
  while (rd32(c, entry) != top_1) {
    entry += 8;
    if (--c.ecx == 0) return recomp::guest_return(c);
    recomp::service_check(c);
  }
  const u8 strength = static_cast<u8>(rd8(c, entry + 5) - damage);
  wr8(c, entry + 5, strength);
  if (!(strength & 0x80)) {
    c.eax = top_1;
    c.edi = top_2;
    return recomp::guest_return(c);
  }

  // The collapse.
  wr32(c, entry, 0xFFFFFFFFu);
  const u32 d = top_1 - L::tile_map;
  const u16 y = static_cast<u16>((d >> 7) * 16), x = static_cast<u16>((d & 127) * 16);
  c.ebp = L::raised_area_table + static_cast<u16>(rd8(c, entry + 4) * raised_area_size);
  const u16 dy = static_cast<u16>(y - rd16(c, c.ebp + field::y)), dx = static_cast<u16>(x - rd16(c, c.ebp + field::x));
  recomp::set_ax(c, static_cast<u16>(dy * 2 + (dx >> 4)));
  c.esi = c.ebp;
  GUEST_CALL(c, L::clear_raised_cell_bit, at(1));

  // The column: rise + 1 cells counted in 8 bits, where 0 (a rise of 255)
  // stands for 256; never past the map's last row.
  u32 cells = static_cast<u8>(rd8(c, c.ebp + field::rise) + 1);
  if (cells == 0) cells = 256;
  if (u32 top_row = 0; map_row<L>(top_2, top_row)) cells = std::min(cells, map_rows - top_row);
  c.edi = top_1;
  c.ecx = cells;
  GUEST_CALL(c, L::fill_rubble_column, at(2));
  c.edi = top_1;
  c.ecx = cells;
  GUEST_CALL(c, L::check_right_cell_covered_here, at(3));
  if (!c.cf) {
    c.edi = top_1 + 1;
    GUEST_CALL(c, L::fill_rubble_column, at(4));
    c.edi = top_1;
  }
  put(c, L::raised_record_cells, 0);
  GUEST_CALL(c, L::draw_raised_area, at(5));
  c.edi = top_2;
  GUEST_CALL(c, L::spawn_collapse_effects, at(6));
  recomp::guest_return(c);
}

template <class L>
void check_right_cell_covered_here(CpuState& c) {
  recomp::function_entry(c, L::check_right_cell_covered_here);
  recomp::push_all_registers(c);
  auto leave = [&](u8 covered) {
    recomp::pop_all_registers(c);
    c.cf = covered;
    recomp::guest_return(c);
  };
  const u32 right_2 = c.edi + layer_2 + 1;
  if (rd8(c, L::edge_terrain_table + code(c, right_2)) == 0) return leave(1);
  c.eax = right_2;
  GUEST_CALL(c, L::cell_address_to_point, recomp::return_point(L::check_right_cell_covered_here, 1));
  put(c, L::raised_probe_x, recomp::ax(c) - 8);
  put(c, L::raised_probe_y, recomp::bx(c) - 6);
  const u16 probe_x = get(c, L::raised_probe_x), probe_y = get(c, L::raised_probe_y);
  for (u32 k = 0; k < raised_area_count; ++k) {
    const u32 area = L::raised_area_table + k * raised_area_size;
    if (area != get(c, L::raised_current_area)) {
      const recomp::i16 dx = static_cast<recomp::i16>(probe_x - rd16(c, area + field::x));
      const recomp::i16 dy = static_cast<recomp::i16>(probe_y - rd16(c, area + field::y));
      if (dx >= 0 && dx < 512 && dy >= 0 && dy < 512) {
        c.esi = area;
        recomp::set_ax(c, ((dy * 2) & 0xFFE0) + (dx >> 4));
        GUEST_CALL(c, L::test_raised_cell_bit, recomp::return_point(L::check_right_cell_covered_here, 2));
        if (!c.zf) return leave(1);
      }
    }
    recomp::service_check(c);
  }
  leave(0);
}

template <class L>
void fill_rubble_column(CpuState& c) {
  recomp::function_entry(c, L::fill_rubble_column);
  // A count of 0 fills nothing.
  while (c.ecx != 0) {
    GUEST_CALL(c, L::random_next, recomp::return_point(L::fill_rubble_column, 1));
    write_rubble(c, c.edi, rd16(c, L::rubble_tile_words + 2 * (c.eax & 7)));
    c.edi += row_bytes;
    --c.ecx;
    recomp::service_check(c);
  }
  recomp::guest_return(c);
}

void fill_rubble_column_alt(CpuState& c) {
  using L = Dos;
  recomp::function_entry(c, L::fill_rubble_column_alt);
  if (c.ecx == 0) return recomp::guest_return(c);
  GUEST_CALL(c, L::random_next, recomp::return_point(L::fill_rubble_column_alt, 1));
  const u32 offset = (c.eax & 7) + ((c.eax >> 8) & 3);
  write_rubble(c, c.edi, rd16(c, L::impact_tile_words + offset));
  c.edi += row_bytes;
  if (--c.ecx == 0) return recomp::guest_return(c);
  // The rest of the column continues in fill_rubble_column's code.
  recomp::enter_guest_function(c, L::fill_rubble_column.address);
}

template <class L>
void spawn_collapse_effects(CpuState& c) {
  recomp::function_entry(c, L::spawn_collapse_effects);
  auto at = [](u32 call_site) { return recomp::return_point(L::spawn_collapse_effects, call_site); };
  recomp::push_all_registers(c);
  const u32 n = c.edi - layer_2_base<L>();
  put(c, L::collapse_effect_x, (n & 0x7F) * 16);
  put(c, L::collapse_effect_y, (n & ~0x7Fu) / 8);
  put(c, L::effect_param_16, 0);
  put(c, L::effect_param_24, 12);
  put(c, L::effect_param_27, 0);
  GUEST_CALL(c, L::random_next, at(1));
  put(c, L::effect_param_image, image_of_pair<L>(c, wave_1_pair, c.eax));
  put(c, L::effect_param_26, 11);
  put(c, L::collapse_effect_routine, L::spawn_effects_preset.address);
  const u8 setting = get(c, L::effects_level_setting);
  put(c, L::collapse_effect_x, get(c, L::collapse_effect_x) - 8);
  put(c, L::collapse_effect_y, get(c, L::collapse_effect_y) - 8);
  for (u32 k = first_wave_count(setting); k != 0; --k) {
    GUEST_CALL(c, L::spawn_collapse_effect, at(2));
    recomp::service_check(c);
  }
  put(c, L::effect_param_24, 4);
  put(c, L::effect_param_26, 7);
  put(c, L::collapse_effect_routine, L::spawn_effects_forced.address);
  put(c, L::collapse_effect_x, get(c, L::collapse_effect_x) + 4);
  put(c, L::collapse_effect_y, get(c, L::collapse_effect_y) + 4);
  for (u32 pair : {wave_2_pair, wave_3_pair}) {
    for (u32 k = wave_count(setting); k != 0; --k) {
      GUEST_CALL(c, L::random_next, at(3));
      put(c, L::effect_param_image, image_of_pair<L>(c, pair, c.eax));
      GUEST_CALL(c, L::spawn_collapse_effect, at(4));
      recomp::service_check(c);
    }
    if (pair == wave_2_pair) {
      put(c, L::collapse_effect_x, get(c, L::collapse_effect_x) + 2);
      put(c, L::collapse_effect_y, get(c, L::collapse_effect_y) + 2);
    }
  }
  recomp::pop_all_registers(c);
  recomp::guest_return(c);
}

template <class L>
void spawn_collapse_effect(CpuState& c) {
  recomp::function_entry(c, L::spawn_collapse_effect);
  recomp::push_all_registers(c);
  // The column's height in pixels; a count of 0 (never set so by the
  // damage routine) stands for 256 cells, so nothing divides by zero.
  u32 cells = get(c, L::collapse_column_cells);
  if (cells == 0) cells = 256;
  const u32 height = cells * 16;
  c.edx = 0;
  c.eax = 0xFFFF;
  recomp::divide_u16(c, height);
  const u32 step = recomp::ax(c);
  GUEST_CALL(c, L::random_next, recomp::return_point(L::spawn_collapse_effect, 1));
  recomp::set_dx(c, 0);
  recomp::divide_u16(c, step);
  const u32 q = recomp::ax(c);
  c.eax = get(c, L::collapse_effect_x) + (q & 15) - 160;
  c.ebx = get(c, L::collapse_effect_y) + q - 92;
  put(c, L::effect_param_6, recomp::ax(c));
  put(c, L::effect_param_8, recomp::bx(c));
  c.ecx = 1;
  GUEST_CALL_INDIRECT(c, get(c, L::collapse_effect_routine), recomp::return_point(L::spawn_collapse_effect, 2));
  recomp::pop_all_registers(c);
  recomp::guest_return(c);
}

template <class L>
void spawn_cell_burst(CpuState& c) {
  recomp::function_entry(c, L::spawn_cell_burst);
  recomp::push_all_registers(c);
  const u32 n = c.esi - layer_2_base<L>();
  put(c, L::collapse_effect_x, (n & 0x7F) * 16 - 160);
  put(c, L::collapse_effect_y, (n & ~0x7Fu) / 8 - 92);
  put(c, L::effect_param_16, 0);
  put(c, L::effect_param_24, 4);
  put(c, L::effect_param_27, 0);
  put(c, L::effect_param_26, 7);
  for (u32 k = wave_count(get(c, L::effects_level_setting)); k != 0; --k) {
    GUEST_CALL(c, L::random_next, recomp::return_point(L::spawn_cell_burst, 1));
    put(c, L::effect_param_image, image_of_pair<L>(c, wave_3_pair, c.eax));
    const u32 x = get(c, L::collapse_effect_x), y = get(c, L::collapse_effect_y);
    put(c, L::effect_param_6, x);
    put(c, L::effect_param_8, y);
    c.eax = x, c.ebx = y;
    c.ecx = 1;
    GUEST_CALL(c, L::spawn_effects_forced, recomp::return_point(L::spawn_cell_burst, 2));
    recomp::service_check(c);
  }
  recomp::pop_all_registers(c);
  recomp::guest_return(c);
}

template void damage_raised_cell<Dos>(CpuState&);
template void damage_raised_cell<Win>(CpuState&);
template void check_right_cell_covered_here<Dos>(CpuState&);
template void check_right_cell_covered_here<Win>(CpuState&);
template void fill_rubble_column<Dos>(CpuState&);
template void fill_rubble_column<Win>(CpuState&);
template void spawn_collapse_effects<Dos>(CpuState&);
template void spawn_collapse_effects<Win>(CpuState&);
template void spawn_collapse_effect<Dos>(CpuState&);
template void spawn_collapse_effect<Win>(CpuState&);
template void spawn_cell_burst<Dos>(CpuState&);
template void spawn_cell_burst<Win>(CpuState&);

}  // namespace kolv
