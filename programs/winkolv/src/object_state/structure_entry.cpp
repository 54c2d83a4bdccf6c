// Objects and the map's fixed things: an object at a structure's entry cell
// captures it (another side's) or enters it as its occupant (its own
// side's); an object's terrain byte from the tile under it; and a map item
// placed on the 16-pixel grid, or blasting when terrain, an object or a
// tile marker is in the way.
#include "core_services/object_record.h"
#include "object_actions/group_record.h"
#include "object_state/object_state.h"

namespace kolv {

using recomp::rd16;
using recomp::rd32;
using recomp::rd8;
using recomp::return_point;
using recomp::wr16;
using recomp::wr32;
using recomp::wr8;

namespace {

inline constexpr u32 CHANCE = 2;
inline constexpr u32 ENTRY_CHANCE = 3;
inline constexpr u32 TILE_CELL = 16;  // the object's cell in the second layer
inline constexpr u32 TERRAIN_CLASS = 97;
inline constexpr u32 STRUCTURE_COUNT = 35;
inline constexpr u32 STRUCTURE_SIZE = 80;
namespace Structure {
inline constexpr u32 occupant_flags = 5;
inline constexpr u32 occupant = 8;  // u16 byte offset in the object table
inline constexpr u32 region = 30;   // pointer to the region record
inline constexpr u32 held = 59;
}  // namespace Structure
inline constexpr u32 REGION_SIDE = 8;  // bits 0-2 of the region record's byte
namespace Queued {
inline constexpr u32 work_mark = 7;
inline constexpr u32 work_start = 8;   // u16
inline constexpr u32 work_end = 10;    // u16
inline constexpr u32 work_source = 12;
inline constexpr u32 flags = 23;  // bit 2: +28 holds the tiles to keep
inline constexpr u32 kept_tiles = 28;
}  // namespace Queued
namespace Item {
inline constexpr u32 x = 0;
inline constexpr u32 y = 2;
inline constexpr u32 saved_tiles = 20;
}  // namespace Item
inline constexpr u32 second_layer = 0x4000;
inline constexpr u32 entry_cell = 129;  // one row and one column in
inline constexpr u32 tile_row = 128;
inline constexpr u32 MARKER_TILE = 8;
inline constexpr u8 item_terrain = 0x1C;
inline constexpr u8 terrain_code_mask = 0x7F;
inline constexpr u8 unplaceable_state = 18;
inline constexpr u32 missing = 0xFFFFFFFFu;

// The 2 x 2 tile block at a second-layer cell.
constexpr u32 block_cells[] = {0, 1, tile_row, tile_row + 1};

// Bits of `flags177` a capture keeps, and the capturing group's image.
template <class L>
constexpr u8 capture_mask = L::is_dos ? 0xFE : 0xF4;
template <class L>
constexpr u16 capture_image = L::is_dos ? 2747 : 2758;

// ESI = the second-layer cell of (AX, BX); EAX, EBX kept.
template <class L>
[[nodiscard]] bool second_layer_cell(CpuState& c, u32 return_address) {
  recomp::push32(c, c.eax);
  recomp::push32(c, c.ebx);
  GUEST_CALL_OR(c, L::tile_cell_address, return_address, false);
  c.ebx = recomp::pop32(c);
  c.eax = recomp::pop32(c);
  c.esi += second_layer;
  return true;
}

// Whether an object stands on the 16 x 16 square at (AX, BX): its hit box
// by kind grows the square, all compares signed in 16 bits.
template <class L>
bool object_on_square(CpuState& c, u32 o) {
  const u32 size = static_cast<u8>(rd8(c, L::kind_hit_box_class + rd8(c, o + ObjectRecord::kind)) << 3) + 16u;
  const u16 x = rd16(c, o + ObjectRecord::x);
  const u16 y = rd16(c, o + ObjectRecord::y);
  const auto s = [](u32 v) { return static_cast<i16>(v); };
  return s(recomp::ax(c)) <= s(x + size) && s(recomp::bx(c)) <= s(y + size) && s(recomp::ax(c) + 16) >= s(x) &&
         s(recomp::bx(c) + 16) >= s(y);
}

}  // namespace

template <class L>
void find_structure_at_object_cell(CpuState& c) {
  constexpr recomp::Routine self = L::find_structure_at_object_cell;
  recomp::function_entry(c, self);
  c.esi = L::structure_records;
  c.ecx = STRUCTURE_COUNT;
  do {
    recomp::push32(c, c.esi);
    recomp::push32(c, c.ecx);
    recomp::set_ax(c, rd16(c, c.esi));
    recomp::set_bx(c, rd16(c, c.esi + 2));
    GUEST_CALL(c, L::tile_cell_address, return_point(self, 1));
    c.edi = c.esi + second_layer + get(c, L::placement_scratch);
    c.ecx = recomp::pop32(c);
    c.esi = recomp::pop32(c);
    if (c.edi == rd32(c, c.ebp + TILE_CELL)) {
      c.cf = true;
      return recomp::guest_return(c);
    }
    c.esi += STRUCTURE_SIZE;
    c.ecx -= 1;
    recomp::service_check(c);
  } while (c.ecx != 0);
  c.cf = false;
  recomp::guest_return(c);
}

template <class L>
void handle_object_at_structure_entry(CpuState& c) {
  constexpr recomp::Routine self = L::handle_object_at_structure_entry;
  recomp::function_entry(c, self);
  const u32 o = c.ebp;
  const auto finish = [&c] {
    c.edx = recomp::pop32(c);
    c.eax = recomp::pop32(c);
    recomp::guest_return(c);
  };
  recomp::push32(c, c.eax);
  recomp::push32(c, c.edx);
  put(c, L::placement_scratch, entry_cell);
  GUEST_CALL(c, L::find_structure_at_object_cell, return_point(self, 1));
  if (!c.cf) return finish();
  const u32 s = c.esi;
  const u8 side = rd8(c, o + ObjectRecord::side_flags) & side_mask;
  if ((rd8(c, rd32(c, s + Structure::region) + REGION_SIDE) & 7) != side) {
    // Another side's structure: captured.
    wr8(c, o + ObjectRecord::action_sequence, 0);
    c.eax = group_record<L>(rd8(c, o + ObjectRecord::group_index));
    GUEST_CALL(c, L::halt_object_in_place, return_point(self, 2));
    GUEST_CALL(c, L::release_object_paths, return_point(self, 3));
    recomp::set_ax(c, rd16(c, o + ObjectRecord::x) + 4);
    recomp::set_bx(c, rd16(c, o + ObjectRecord::y) + 56);
    put(c, L::capture_order_flag, 1);
    put(c, L::order_target_set, 1);
    put(c, L::order_object_ptr, o);
    wr16(c, L::order_point, c.eax);
    wr16(c, L::order_point + 2, c.ebx);
    wr16(c, L::order_point + 4, 0);
    wr8(c, o + ObjectRecord::flags177, rd8(c, o + ObjectRecord::flags177) & capture_mask<L>);
    c.eax = capture_image<L>;
    GUEST_CALL(c, L::set_group_sprite, return_point(self, 4));
    recomp::push32(c, c.ebp);
    GUEST_CALL(c, L::submit_order, return_point(self, 5));
    c.ebp = recomp::pop32(c);
    put(c, L::capture_order_flag, 0);
    wr8(c, o + ObjectRecord::flags152, rd8(c, o + ObjectRecord::flags152) | 0x10);
    return finish();
  }
  // Its own side's structure: the object becomes the occupant.
  if (get(c, L::game_mode_byte) == 0 || side == get(c, L::local_player_side))
    GUEST_CALL(c, L::start_sound_cue_6, return_point(self, 6));
  wr8(c, o + ObjectRecord::flags103, rd8(c, o + ObjectRecord::flags103) | 0x40);
  wr16(c, s + Structure::occupant, o - L::object_table);
  wr8(c, s + Structure::occupant_flags, rd8(c, o + ObjectRecord::flags98) & 3);
  wr8(c, s + Structure::held, 0);
  recomp::push32(c, c.ebp);
  // A missing queued record (0 or -1): the Windows release takes its
  // default record; the DOS release has none and goes through nothing, its
  // work span counting as 0.
  u32 q = rd32(c, o + ObjectRecord::queued_record);
  const bool missing_record = q == 0 || q == missing;
  if constexpr (!L::is_dos) {
    if (missing_record) q = L::default_queued_record;
  }
  if (!L::is_dos || !missing_record) {
    wr8(c, q + Queued::work_mark, rd8(c, q + Queued::work_source));
    recomp::set_bx(c, rd16(c, q + Queued::work_end) - rd16(c, q + Queued::work_start));
  } else {
    recomp::set_bx(c, 0);
  }
  put(c, L::working_point_x, recomp::bx(c));
  recomp::set_ax(c, recomp::bx(c));
  recomp::set_dx(c, 0);
  recomp::set_cx(c, 20);
  recomp::divide_u16(c, recomp::cx(c));
  if (recomp::ax(c) == 0) recomp::set_ax(c, 1);
  c.ebp = s;
  GUEST_CALL(c, L::set_structure_work_time, return_point(self, 7));
  c.ebp = recomp::pop32(c);
  GUEST_CALL(c, L::deselect_object_if_current, return_point(self, 8));
  wr8(c, o + CHANCE, rd8(c, o + ENTRY_CHANCE));
  finish();
}

template <class L>
void refresh_object_byte97(CpuState& c) {
  recomp::function_entry(c, L::refresh_object_byte97);
  GUEST_CALL(c, L::update_linked_object_slots, return_point(L::refresh_object_byte97, 1));
  c.ebx = rd32(c, c.ebp + TILE_CELL);
  c.eax = rd32(c, c.ebp + ObjectRecord::terrain_table) + (rd8(c, c.ebx) & terrain_code_mask);
  u8 v = rd8(c, c.eax);
  if ((v & 0x80) != 0) v = 0;
  recomp::set_al(c, v);
  wr8(c, c.ebp + TERRAIN_CLASS, v);
  recomp::guest_return(c);
}

template <class L>
void point_near_tile_marker(CpuState& c) {
  recomp::function_entry(c, L::point_near_tile_marker);
  recomp::push_all_registers(c);
  const i32 px = static_cast<i32>(c.eax);
  const i32 py = static_cast<i32>(c.ebx);
  // The level's anchor records, as many and as long as the release's table
  // holds.
  u32 marker = get(c, L::tile_marker_table_ptr);
  bool hit = false;
  for (u32 i = 0; i < L::anchor_record_count && !hit; ++i, marker += L::anchor_record_size) {
    const u16 w = rd16(c, marker + MARKER_TILE);
    const i32 cx = (w & 0x7F) * 16 + 8;
    const i32 cy = ((w >> 3) & ~0xF) | 8;
    hit = px <= cx && py <= cy && px >= cx - 32 && py >= cy - 32;
    recomp::service_check(c);
  }
  recomp::pop_all_registers(c);
  c.cf = hit;
  recomp::guest_return(c);
}

template <class L>
void place_map_item_on_grid(CpuState& c) {
  constexpr recomp::Routine self = L::place_map_item_on_grid;
  recomp::function_entry(c, self);
  put(c, L::placement_scratch, c.edi);
  recomp::push_all_registers(c);
  const u32 acting = c.edi;
  c.eax = (rd16(c, c.esi + Item::x) + 7u) & 0xFFF0;
  c.ebx = (rd16(c, c.esi + Item::y) + 7u) & 0xFFF0;
  c.edi = c.esi;
  if (!second_layer_cell<L>(c, return_point(self, 1))) return;
  bool blocked = false;
  for (const u32 cell : block_cells)
    blocked = blocked || rd8(c, L::placement_blocking_terrain + (rd8(c, c.esi + cell) & terrain_code_mask)) != 0;
  for (u32 i = 0; i < OBJECT_COUNT && !blocked; ++i) {
    const u32 o = L::object_table + i * OBJECT_RECORD_SIZE;
    if ((rd8(c, o + ObjectRecord::side_flags) & present_on_map) != 0 &&
        rd8(c, o + ObjectRecord::state) != unplaceable_state && o != acting)
      blocked = object_on_square<L>(c, o);
    recomp::service_check(c);
  }
  if (!blocked) {
    GUEST_CALL(c, L::point_near_tile_marker, return_point(self, 2));
    blocked = c.cf;
  }
  wr16(c, c.edi + Item::x, c.eax);
  wr16(c, c.edi + Item::y, c.ebx);
  if (blocked) {
    // Four impacts around the point 8 pixels up.
    c.ebx -= 8;
    c.edx = 127;
    put(c, L::impact_series_flag, 1);
    constexpr i32 corners[4][2] = {{-12, -12}, {12, -12}, {12, 12}, {-12, 12}};
    for (u32 k = 0; k < 4; ++k) {
      recomp::push32(c, c.eax);
      recomp::push32(c, c.ebx);
      recomp::push32(c, c.edx);
      c.eax += static_cast<u32>(corners[k][0]);
      c.ebx += static_cast<u32>(corners[k][1]);
      GUEST_CALL(c, L::apply_impact_to_tile, return_point(self, 3 + k));
      c.edx = recomp::pop32(c);
      c.ebx = recomp::pop32(c);
      c.eax = recomp::pop32(c);
    }
    put(c, L::impact_series_flag, 0);
    recomp::pop_all_registers(c);
    return recomp::guest_return(c);
  }
  if (!second_layer_cell<L>(c, return_point(self, 7))) return;
  u32 r = rd32(c, acting + ObjectRecord::queued_record);
  bool keep_tiles = false;
  bool found = true;
  if (r == missing) {
    r = get(c, L::fallback_item_record_ptr);
    if (r == missing || (!L::is_dos && r == 0)) {
      put(c, L::fallback_item_missing, 1);
      found = false;
    }
  } else if (!L::is_dos && r == 0) {
    r = L::default_queued_record;
  }
  // The DOS release has no default record: a record address of 0 names
  // none, and the tiles are saved.
  if (L::is_dos && r == 0) found = false;
  if (found && (rd8(c, r + Queued::flags) & 4) != 0) {
    wr32(c, c.edi + Item::saved_tiles, rd32(c, r + Queued::kept_tiles));
    keep_tiles = true;
  }
  for (u32 k = 0; k < 4; ++k) {
    const u32 cell = c.esi + block_cells[k];
    if (!keep_tiles) wr8(c, c.edi + Item::saved_tiles + k, rd8(c, cell));
    wr8(c, cell, (rd8(c, cell) & 0x80) | item_terrain);
  }
  recomp::pop_all_registers(c);
  recomp::guest_return(c);
}

KOLV_FOR_BOTH_RELEASES(find_structure_at_object_cell)
KOLV_FOR_BOTH_RELEASES(handle_object_at_structure_entry)
KOLV_FOR_BOTH_RELEASES(refresh_object_byte97)
KOLV_FOR_BOTH_RELEASES(point_near_tile_marker)
KOLV_FOR_BOTH_RELEASES(place_map_item_on_grid)

}  // namespace kolv
