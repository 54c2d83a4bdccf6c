// The players' start markers on a loaded map. A start marker is a block of
// cells of tile graphic 0x1EE (layer 1 = 0xEE, bit 7 of layer 2 set); the
// terrain code 4 rows below and 5 columns right of a marker cell says which
// start slot it belongs to. The set-up records the start positions, rewrites
// a few layer-2 cells beside each marker and gives each slot its starting
// amount from the level record.
#include <span>

#include "level_loading/level_map.h"
#include "object_geometry/structure_record.h"

namespace kolv {

using recomp::guest_return;
using recomp::rd16;
using recomp::rd8;
using recomp::return_point;
using recomp::wr16;
using recomp::wr32;
using recomp::wr8;

namespace {

constexpr u32 map_row = 128;
constexpr u32 map_cells = 128 * 128;
constexpr u8 marker_graphic_low = 0xEE;
constexpr u8 graphic_high_bit = 0x80;
constexpr u8 terrain_code_bits = 0x7F;

// The test cell of a marker cell: 4 rows below, 5 columns right.
constexpr u32 test_cell_offset = 4 * map_row + 5;

// Level record fields and the two-player defaults.
constexpr u32 level_record_size = 240;
constexpr u32 start_amount_1 = 124;
constexpr u32 start_amount_2 = 128;
constexpr u16 windows_start_amount = 10000;
constexpr u16 amount_step = 9;
constexpr u16 default_x = 560, default_y_1 = 128, default_y_2 = 1248;

// The second two-player scan starts 13 rows and one column past the first
// scan's hit; without a hit it covers the lower half of the map.
constexpr u32 second_scan_skip = 13 * map_row + 1;
constexpr u32 second_scan_without_hit = 64 * map_row;

// Slot codes of the test cell.
constexpr u8 slot_1_code = 21, slot_2_code = 20, slot_3_code = 60, slot_4_code = 61;
constexpr u16 slot_taken = 0xFFFF;

// The layer-2 bytes written beside a marker of each slot, by the offset
// from the marker cell, in the order of the stores.
struct CellWrite {
  u32 offset;
  u8 value;
};
constexpr CellWrite slot_1_writes[] = {{7 * map_row + 5, 21}, {7 * map_row + 4, 21}, {9 * map_row + 4, 63}, {9 * map_row + 5, 63}};
constexpr CellWrite slot_2_writes[] = {{map_row + 4, 62}, {map_row + 5, 62}};
constexpr CellWrite slot_3_writes[] = {{map_row + 4, 64}, {map_row + 5, 64}};
constexpr CellWrite slot_4_writes[] = {{7 * map_row + 5, 61}, {7 * map_row + 4, 61}, {9 * map_row + 4, 65}, {9 * map_row + 5, 65}};

// The start structure: type 2, its value 1000 per step of the level's entry.
constexpr u8 start_structure_type = 2;
constexpr u32 start_structure_value_unit = 1000;

template <class L>
constexpr u32 layer_distance = L::tile_map_layer_2 - L::tile_map_layer_1;

// True when the layer-1 byte at `cell` and its layer-2 byte make a marker.
template <class L>
bool marker_at(CpuState& c, u32 cell) {
  return rd8(c, cell) == marker_graphic_low && (rd8(c, cell + layer_distance<L>) & graphic_high_bit) != 0;
}

// A rewrite beside a marker near the map's bottom edge (or in its last
// columns of the lowest rows) falls past the end of layer 2; the bytes there
// are not the map's and are left as they are.
template <class L>
void write_beside_marker(CpuState& c, u32 address, u8 value) {
  if (address - L::tile_map_layer_2 < map_cells) wr8(c, address, value);
}

template <class L>
void write_cells(CpuState& c, u32 cell, std::span<const CellWrite> writes) {
  for (const CellWrite& w : writes) write_beside_marker<L>(c, L::tile_map_layer_2 + cell + w.offset, w.value);
}

template <class L>
std::span<const CellWrite> slot_writes(u16 slot) {
  switch (slot) {
    case 1: return slot_1_writes;
    case 2: return slot_2_writes;
    case 3: return slot_3_writes;
    default: return slot_4_writes;
  }
}

// The first marker cell from `from` on, or map_cells when there is none.
template <class L>
u32 next_marker(CpuState& c, u32 from) {
  for (u32 i = from; i < map_cells; ++i, recomp::service_check(c))
    if (marker_at<L>(c, L::tile_map_layer_1 + i)) return i;
  return map_cells;
}

template <class L>
u32 slot_address(u16 slot) {
  return L::start_positions + 4u * (slot - 1u);
}

// The amount of a slot pair: the level's value rounded down to a multiple
// of 9 (an unsigned 16-bit division).
template <class L>
u16 rounded_amount(CpuState& c, u16 value) {
  c.eax = (c.eax & 0xFFFF0000u) | value;
  c.edx &= 0xFFFF0000u;
  recomp::divide_u16(c, amount_step);
  return static_cast<u16>((c.eax & 0xFFFF) * amount_step);
}

template <class L>
void store_amounts(CpuState& c) {
  const u32 record = L::level_records + get(c, L::current_level_number) * level_record_size;
  u16 first = rd16(c, record + start_amount_1);
  u16 second = rd16(c, record + start_amount_2);
  if constexpr (!L::is_dos) first = second = windows_start_amount;
  const u16 a = rounded_amount<L>(c, first);
  const u16 b = rounded_amount<L>(c, second);
  for (u16 slot : {1, 3, 4}) {
    wr16(c, L::side_amounts + 4u * (slot - 1u), a);
    wr16(c, L::side_amounts + 4u * (slot - 1u) + 2, a);
  }
  wr16(c, L::side_amounts + 4, b);
  wr16(c, L::side_amounts + 6, b);
}

template <class L>
bool multi_player_layout(CpuState& c) {
  const bool linked = get(c, L::link_mode) >= 2;
  const i8 players = static_cast<i8>(get(c, L::session_player_count) & 0xFF);
  if constexpr (L::is_dos) return get(c, L::game_mode_byte) != 0 && linked && players > 2;
  return linked && players >= 2;
}

// Calls cell_pointer_to_pixels for the cell before ESI and stores the
// position in `slot`; returns whether the routine goes on.
template <class L>
[[nodiscard]] bool store_hit(CpuState& c, u32 cell, u16 slot, u32 site) {
  c.esi = L::tile_map_layer_1 + cell + 1;
  GUEST_CALL_OR(c, L::cell_pointer_to_pixels, return_point(L::set_up_level_map, site), false);
  wr16(c, slot_address<L>(slot), static_cast<u16>(c.eax));
  wr16(c, slot_address<L>(slot) + 2, static_cast<u16>(c.ebx));
  return true;
}

// The DOS copy's two-player scans.
template <class L>
void two_player_layout(CpuState& c) {
  u32 from = second_scan_without_hit;
  const u32 first = next_marker<L>(c, 0);
  if (first < map_cells) {
    if (rd8(c, L::tile_map_layer_2 + first + test_cell_offset) == slot_1_code)
      write_cells<L>(c, first, slot_1_writes);
    if (!store_hit<L>(c, first, 1, 1)) return;
    from = first + second_scan_skip;
    if (from >= map_cells) return guest_return(c);
  }
  const u32 second = next_marker<L>(c, from);
  if (second < map_cells) {
    if (rd8(c, L::tile_map_layer_2 + second + test_cell_offset) == slot_2_code)
      write_cells<L>(c, second, slot_2_writes);
    if (!store_hit<L>(c, second, 2, 2)) return;
  }
  guest_return(c);
}

template <class L>
void multi_player_scan(CpuState& c) {
  constexpr recomp::Routine self = L::set_up_level_map;
  for (u16 slot = 1; slot <= 4; ++slot) wr32(c, slot_address<L>(slot), 0);
  put(c, L::start_slot_count, 0);
  for (u32 cell = 0; cell < map_cells; ++cell, recomp::service_check(c)) {
    if (!marker_at<L>(c, L::tile_map_layer_1 + cell)) continue;
    c.esi = L::tile_map_layer_1 + cell + 1;
    GUEST_CALL(c, L::find_marker_top_left, return_point(self, 3));
    GUEST_CALL(c, L::cell_pointer_to_pixels, return_point(self, 4));
    const u16 x = static_cast<u16>(c.eax + 16), y = static_cast<u16>(c.ebx);
    c.esi = L::tile_map_layer_1 + cell + 1;
    GUEST_CALL(c, L::classify_start_marker, return_point(self, 5));
    const u16 slot = static_cast<u16>(c.ecx);
    if (slot == 0) continue;
    c.eax = (c.eax & 0xFFFF0000u) | x;
    c.ebx = (c.ebx & 0xFFFF0000u) | y;
    GUEST_CALL(c, L::claim_start_slot, return_point(self, 6));
    const u16 claimed = static_cast<u16>(c.ecx);
    if (claimed != slot_taken) write_cells<L>(c, cell, slot_writes<L>(claimed));
  }
  guest_return(c);
}

// The Windows copy's two-player scans, step by step as the labels of its
// body that the game's tables list: ESI is one past the cell just read and
// ECX the number of cells after it that the scan still reads.
namespace windows_scans {

constexpr recomp::Routine self = Win::set_up_level_map;
constexpr u32 rows_skipped = 13 * map_row;

// Reads cells from ESI on while ECX is not 0; true at a marker cell.
bool scan_to_marker(CpuState& c) {
  while (c.ecx != 0) {
    const u32 cell = c.esi;
    c.esi += 1, c.ecx -= 1;
    if (marker_at<Win>(c, cell)) return true;
    recomp::service_check(c);
  }
  return false;
}

// The layer-2 cell at `offset` from the marker cell before ESI.
u32 beside(const CpuState& c, u32 offset) { return c.esi - 1 + layer_distance<Win> + offset; }

// `dropped`: the bytes of saved registers above the return address that
// the way out removes (an entry that finds the scan pointer saved there).
void second_scan(CpuState& c, u32 dropped) {
  if (scan_to_marker(c)) {
    if (rd8(c, beside(c, test_cell_offset)) == slot_2_code) write_cells<Win>(c, c.esi - 1 - Win::tile_map_layer_1, slot_2_writes);
    GUEST_CALL(c, Win::cell_pointer_to_pixels, return_point(self, 2));
    wr16(c, slot_address<Win>(2), static_cast<u16>(c.eax));
    wr16(c, slot_address<Win>(2) + 2, static_cast<u16>(c.ebx));
  }
  guest_return(c, dropped);
}

void second_start(CpuState& c, u32 dropped) {
  c.ecx -= rows_skipped;
  if (static_cast<i32>(c.ecx) < 0) return guest_return(c, dropped);
  c.esi += rows_skipped;
  second_scan(c, dropped);
}

// With the scan pointer back in ESI: stores slot 1 and starts the second
// scan.
void store_slot_1(CpuState& c, u32 dropped) {
  wr16(c, slot_address<Win>(1), static_cast<u16>(c.eax));
  wr16(c, slot_address<Win>(1) + 2, static_cast<u16>(c.ebx));
  if (get(c, Win::game_mode_byte) != 0) return second_scan(c, dropped);
  second_start(c, dropped);
}

void first_hit(CpuState& c) {
  recomp::push32(c, c.esi);
  recomp::push32(c, c.ecx);
  GUEST_CALL(c, Win::cell_pointer_to_pixels, return_point(self, 1));
  c.ecx = recomp::pop32(c);
  c.esi = recomp::pop32(c);
  store_slot_1(c, 0);
}

void last_slot_1_rewrite(CpuState& c) {
  write_beside_marker<Win>(c, beside(c, slot_1_writes[3].offset), slot_1_writes[3].value);
  first_hit(c);
}

void first_scan(CpuState& c) {
  if (!scan_to_marker(c)) {
    c.esi = Win::tile_map_layer_1 + second_scan_without_hit;
    c.ecx = map_cells - second_scan_without_hit;
    return second_scan(c, 0);
  }
  if (rd8(c, beside(c, test_cell_offset)) != slot_1_code) return first_hit(c);
  for (u32 k = 0; k < 3; ++k) write_beside_marker<Win>(c, beside(c, slot_1_writes[k].offset), slot_1_writes[k].value);
  last_slot_1_rewrite(c);
}

}  // namespace windows_scans

}  // namespace

template <class L>
void set_up_level_map(CpuState& c) {
  recomp::function_entry(c, L::set_up_level_map);
  wr16(c, slot_address<L>(1), default_x);
  wr16(c, slot_address<L>(1) + 2, default_y_1);
  wr16(c, slot_address<L>(2), default_x);
  wr16(c, slot_address<L>(2) + 2, default_y_2);
  store_amounts<L>(c);
  if (multi_player_layout<L>(c)) return multi_player_scan<L>(c);
  if constexpr (L::is_dos) {
    two_player_layout<L>(c);
  } else {
    c.esi = Win::tile_map_layer_1;
    c.ecx = map_cells;
    windows_scans::first_scan(c);
  }
}

void set_up_level_map_scan_head(CpuState& c) {
  recomp::function_entry(c, Win::set_up_level_map_scan_head);
  windows_scans::first_scan(c);
}

void set_up_level_map_last_slot_1_rewrite(CpuState& c) {
  recomp::function_entry(c, Win::set_up_level_map_last_slot_1_rewrite);
  windows_scans::last_slot_1_rewrite(c);
}

void set_up_level_map_first_hit(CpuState& c) {
  recomp::function_entry(c, Win::set_up_level_map_first_hit);
  windows_scans::first_hit(c);
}

void set_up_level_map_store_slot_1(CpuState& c) {
  recomp::function_entry(c, Win::set_up_level_map_store_slot_1);
  // The scan pointer saved at the hit lies above the return address.
  c.esi = recomp::rd32(c, c.esp + 4);
  windows_scans::store_slot_1(c, 4);
}

void set_up_level_map_second_start(CpuState& c) {
  recomp::function_entry(c, Win::set_up_level_map_second_start);
  windows_scans::second_start(c, 0);
}

template <class L>
void place_start_structure(CpuState& c) {
  recomp::function_entry(c, L::place_start_structure);
  recomp::push_all_registers(c);
  const u16 x = static_cast<u16>(c.eax), y = static_cast<u16>(c.ebx);
  bool placed = false;
  for (u32 k = 0; k < STRUCTURE_COUNT; ++k) {
    const u32 s = L::structure_records + k * STRUCTURE_RECORD_SIZE;
    if (rd8(c, s + StructureRecord::type_index) != free_structure) continue;
    const u32 entry = L::structure_value_table + get(c, L::current_level_number) * 2u;
    const u32 value = L::is_dos ? rd8(c, entry) : rd16(c, entry);
    wr16(c, s + StructureRecord::x, x);
    wr16(c, s + StructureRecord::y, static_cast<u16>(y + 16));
    wr32(c, s + StructureRecord::value, (value * start_structure_value_unit) & 0xFFFF);
    wr8(c, s + StructureRecord::type_index, start_structure_type);
    placed = true;
    break;
  }
  recomp::pop_all_registers(c);
  c.cf = !placed;
  guest_return(c);
}

template <class L>
void classify_start_marker(CpuState& c) {
  recomp::function_entry(c, L::classify_start_marker);
  const u8 code = rd8(c, c.esi + layer_distance<L> + test_cell_offset - 1) & terrain_code_bits;
  c.eax = (c.eax & 0xFFFFFF00u) | code;
  const i16 players = static_cast<i16>(get(c, L::session_player_count));
  u16 slot = 0;
  if (code == slot_2_code) {
    slot = 2;
  } else if (code == slot_1_code) {
    slot = 1;
  } else if (players <= 2) {
    slot = 0;
  } else if (code == slot_3_code) {
    slot = 3;
  } else if (players != 4) {
    slot = 0;
  } else if (code == slot_4_code) {
    slot = 4;
  }
  c.ecx = (c.ecx & 0xFFFF0000u) | slot;
  guest_return(c);
}

template <class L>
void claim_start_slot(CpuState& c) {
  recomp::function_entry(c, L::claim_start_slot);
  const u16 asked = static_cast<u16>(c.ecx);
  const u16 slot = asked >= 1 && asked <= 3 ? asked : 4;
  const u32 at = slot_address<L>(slot);
  if (rd16(c, at) == 0) {
    wr16(c, at, static_cast<u16>(c.eax));
    wr16(c, at + 2, static_cast<u16>(c.ebx));
    put(c, L::start_slot_count, static_cast<u8>(get(c, L::start_slot_count) + 1));
  } else {
    c.ecx |= slot_taken;
  }
  guest_return(c);
}

template <class L>
void find_marker_top_left(CpuState& c) {
  recomp::function_entry(c, L::find_marker_top_left);
  // The walks have no edge test; they are bounded by the size of a layer
  // so that memory made of marker bytes can't hold them for ever.
  for (u32 n = 0; n < map_cells && marker_at<L>(c, c.esi - 1); ++n) c.esi -= 1;
  for (u32 n = 0; n < map_cells && marker_at<L>(c, c.esi - map_row); ++n) c.esi -= map_row;
  guest_return(c);
}

template <class L>
void cell_pointer_to_pixels(CpuState& c) {
  recomp::function_entry(c, L::cell_pointer_to_pixels);
  c.esi -= L::tile_map_layer_1 + 1;
  c.eax = (c.eax & 0xFFFF0000u) | (c.esi & 0xFFFF);
  recomp::divide_u8(c, map_row);
  const u16 row = c.eax & 0xFF, column = (c.eax >> 8) & 0xFF;
  c.eax = (c.eax & 0xFFFF0000u) | static_cast<u16>(column * 16);
  c.ebx = (c.ebx & 0xFFFF0000u) | static_cast<u16>(row * 16);
  guest_return(c);
}

KOLV_FOR_BOTH_RELEASES(set_up_level_map)
KOLV_FOR_BOTH_RELEASES(place_start_structure)
KOLV_FOR_BOTH_RELEASES(classify_start_marker)
KOLV_FOR_BOTH_RELEASES(claim_start_slot)
KOLV_FOR_BOTH_RELEASES(find_marker_top_left)
KOLV_FOR_BOTH_RELEASES(cell_pointer_to_pixels)

}  // namespace kolv
