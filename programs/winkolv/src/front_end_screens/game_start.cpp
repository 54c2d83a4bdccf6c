// The game start's routines of the front end's module.
//
// The side start records of the Windows release fill each side's block of
// object slots with the types of its valid records and keep the records'
// positions; then every slot gets its variant. A block that doesn't fit the
// tables (more than 12 valid records for a side, more than four sides, a
// side count of 0) still walks its records, but what would land outside the
// 240 slots or the four sides' positions is not written.
//
// The half-size terrain map turns each 2 x 2 block of the terrain layer into
// one byte of the overview's colours. Maps narrower or lower than two cells
// give no map at all; the map is never larger than the 64 x 64 buffer.
#include "front_end_screens/game_start.h"

#include <algorithm>

#include "core_services/object_record.h"
#include "map/map_area.h"
#include "pictures/type_data.h"

namespace kolv {

using recomp::pop32;
using recomp::push32;
using recomp::rd16;
using recomp::rd32;
using recomp::rd8;
using recomp::wr16;
using recomp::wr32;
using recomp::wr8;

namespace {

// The side start block: its identifier, records per side, sides, records.
constexpr u32 block_records_per_side = 2;
constexpr u32 block_side_count = 3;
constexpr u32 block_records = 4;
constexpr u32 start_record_size = 12;
constexpr u32 record_x = 0, record_y = 4, record_kind = 8;
constexpr u32 no_start_object = 0xFFFFFFFF;
constexpr u32 slot_count = 240;
constexpr u8 no_slot_type = 255;
constexpr u32 slots_per_side_of_two = 120, slots_per_side = 60;
constexpr u32 side_positions_size = 48, position_size = 4;
constexpr u32 positions_size = 4 * side_positions_size;

// One side's records from ESI on, into its slots from EDI and its
// positions from EBP; DL records. The record count is a signed byte
// counted down, so 0 and 129 to 255 give none.
void start_one_side(CpuState& c) {
  const u32 slots_end = Win::slot_start_types + slot_count;
  const u32 positions_end = Win::side_start_positions + positions_size;
  push32(c, c.edi);
  push32(c, c.ebp);
  recomp::set_bl(c, recomp::dl(c));
  for (;;) {
    recomp::set_bl(c, recomp::bl(c) - 1);
    if (static_cast<i8>(recomp::bl(c)) < 0) break;
    if (c.edi >= Win::slot_start_types && c.edi < slots_end) wr8(c, c.edi, no_slot_type);
    c.eax = rd32(c, c.esi + record_x);
    if (c.eax != no_start_object) {
      if (c.ebp >= Win::side_start_positions && c.ebp < positions_end) {
        wr16(c, c.ebp, c.eax);
        wr16(c, c.ebp + 2, rd32(c, c.esi + record_y));
      }
      recomp::set_al(c, rd8(c, Win::start_kind_types + rd8(c, c.esi + record_kind)));
      if (c.edi >= Win::slot_start_types && c.edi < slots_end) wr8(c, c.edi, recomp::al(c));
      ++c.edi;
      c.ebp += position_size;
    }
    c.esi += start_record_size;
    recomp::service_check(c);
  }
  c.ebp = pop32(c) + side_positions_size;
  c.edi = pop32(c) + c.ecx;
}

// The side loop from its head: DH sides (0 counts as 256), then the slot
// variants, whose end returns.
void side_loop_and_variants(CpuState& c) {
  do {
    start_one_side(c);
    recomp::set_dh(c, recomp::dh(c) - 1);
    recomp::service_check(c);
  } while (recomp::dh(c) != 0);
  evaluate_type_list<Win>(c);
}

// The terrain codes that win a block.
constexpr u8 first_terrain_a = 24, first_terrain_b = 25, second_terrain = 11;
constexpr u8 terrain_code_bits = 0x7F;
constexpr u32 half_map_edge = 64;
constexpr u32 half_map_local_columns = 4, half_map_local_rows = 8;

// Steps 2 on: the blocks, row by row, as many as the frame's two locals
// say (at most the buffer's 64 x 64), then the frame's end.
template <class L>
void half_map_blocks(CpuState& c) {
  const u32 columns = std::min(rd32(c, c.ebp - half_map_local_columns), half_map_edge);
  const u32 rows = std::min(rd32(c, c.ebp - half_map_local_rows), half_map_edge);
  c.esi = terrain_layer<L>();
  c.edi = get(c, L::half_terrain_map_address);
  for (u32 row = 0; columns != 0 && row != rows; ++row) {
    const u32 row_start = c.esi;
    for (c.ecx = columns; c.ecx != 0; --c.ecx, recomp::service_check(c)) {
      const u8 p = rd8(c, c.esi) & terrain_code_bits;
      const u8 q = rd8(c, c.esi + 1) & terrain_code_bits;
      c.esi += 2;
      const u8 r = rd8(c, c.esi + MAP_COLUMNS - 2) & terrain_code_bits;
      const u8 t = rd8(c, c.esi + MAP_COLUMNS - 1) & terrain_code_bits;
      recomp::set_bl(c, half_map_block_code(p, q, r, t));
      recomp::set_al(c, rd8(c, L::overview_terrain_table + recomp::bl(c)));
      wr8(c, c.edi, recomp::al(c));
      ++c.edi;
    }
    c.esi = row_start + 2 * MAP_COLUMNS;
    wr32(c, c.ebp - half_map_local_rows, rows - row - 1);
    recomp::service_check(c);
  }
  c.esp = c.ebp;
  c.ebp = pop32(c);
  recomp::guest_return(c);
}

}  // namespace

void init_side_state(CpuState& c) {
  recomp::function_entry(c, Win::init_side_state);
  put(c, Win::side_block_applied_flag, 0);
  if (rd8(c, get(c, Win::heap_block_address)) == get(c, Win::side_start_block_id))
    return evaluate_type_list<Win>(c);
  recomp::fill_guest(c, Win::slot_start_types, no_slot_type, slot_count);
  put(c, Win::side_block_applied_flag, 1);
  const u8 sides = rd8(c, Win::side_start_block + block_side_count);
  c.ecx = sides == 2 ? slots_per_side_of_two : slots_per_side;
  recomp::set_dl(c, rd8(c, Win::side_start_block + block_records_per_side));
  recomp::set_dh(c, sides);
  c.esi = Win::side_start_block + block_records;
  c.edi = Win::slot_start_types;
  c.ebp = Win::side_start_positions;
  side_loop_and_variants(c);
}

void init_side_state_side_loop(CpuState& c) {
  recomp::function_entry(c, Win::init_side_state_side_loop);
  side_loop_and_variants(c);
}

template <class L>
void apply_placement_side(CpuState& c) {
  recomp::function_entry(c, L::apply_placement_side);
  constexpr u32 placement_record_size = 10, placement_side_byte = 8, first_placement = 120;
  push32(c, c.esi);
  push32(c, c.eax);
  if (get(c, L::placement_sides_disabled) == 0 && get(c, L::link_play_active) == 0 &&
      get(c, L::object_setup_code) == first_placement) {
    c.esi = L::placement_table + (get(c, L::placement_index) - first_placement) * placement_record_size;
    const u8 side = (rd8(c, c.esi + placement_side_byte) & side_mask) | present_on_map;
    recomp::set_logic_flags(c, side, 1);
    wr8(c, c.ebp + ObjectRecord::side_flags, side);
  }
  c.eax = pop32(c);
  c.esi = pop32(c);
  recomp::guest_return(c);
}

u8 half_map_block_code(u8 p, u8 q, u8 r, u8 t) {
  const auto first = [](u8 v) { return v == first_terrain_a || v == first_terrain_b; };
  for (const u8 v : {q, p, r, t})
    if (first(v)) return v;
  for (const u8 v : {q, p, r})
    if (v == second_terrain) return v;
  if (p == q || q == r || q == t) return q;
  if (p == r || p == t) return p;
  if (r == t) return r;
  return p;
}

template <class L>
void build_half_size_terrain_map(CpuState& c) {
  recomp::function_entry(c, L::build_half_size_terrain_map);
  const u32 columns = get(c, L::map_width_tiles) >> 1;
  const u32 rows = get(c, L::map_height_tiles) >> 1;
  if (columns == 0 || rows == 0) return recomp::guest_return(c);
  push32(c, c.ebp);
  c.ebp = c.esp;
  c.esp -= 8;
  wr32(c, c.ebp - half_map_local_columns, columns);
  wr32(c, c.ebp - half_map_local_rows, rows);
  half_map_blocks<L>(c);
}

void build_half_size_terrain_map_inside_frame(CpuState& c) {
  recomp::function_entry(c, Win::build_half_size_terrain_map_inside_frame);
  recomp::set_al(c, recomp::read_io_port(c, recomp::dx(c), 1));
  c.esp -= 8;
  half_map_blocks<Win>(c);
}

KOLV_FOR_BOTH_RELEASES(apply_placement_side)
KOLV_FOR_BOTH_RELEASES(build_half_size_terrain_map)

}  // namespace kolv
