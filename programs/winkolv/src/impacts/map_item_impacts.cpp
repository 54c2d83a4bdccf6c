// Impacts on map items. The item under the point (probed at four points
// around it) throws hit particles and loses the impact's strength off its
// hit value; once the byte comes to 0 or past it (bit 7), the item is
// destroyed: destruction particles, the blast of the exploding kinds (an
// impact of its own, during which map items take no impacts), the terrain
// it leaves (rubble, or the codes saved for its cells), the objects tied to
// it released, its record freed and its blocked cells turned to rubble.
#include "impacts/map_item_impacts.h"

#include <algorithm>

#include "core_services/object_record.h"
#include "impacts/craters.h"
#include "map/map_area.h"
#include "object_geometry/map_item_record.h"

namespace kolv {

using recomp::get;
using recomp::pop_all_registers;
using recomp::push_all_registers;
using recomp::put;
using recomp::rd16;
using recomp::rd32;
using recomp::rd8;
using recomp::return_point;
using recomp::wr16;
using recomp::wr8;

namespace {

constexpr u8 TERRAIN_BLOCKED = 28;
constexpr u8 flag_bit = 0x80;
constexpr u8 code_bits = 0x7F;

namespace ItemField {
inline constexpr u32 hit_value = 15;
inline constexpr u32 saved_terrain = 20;  // four bytes: (x, y), (x + 16, y), (x, y + 16), (x + 16, y + 16)
inline constexpr u32 word32 = 32;
}  // namespace ItemField
// Descriptor +18: bit 1 the single cell lies a row lower, bit 2 the
// single-cell kinds, bit 3 an extra effect when one is destroyed.
constexpr u8 lower_cell = 2, single_cell = 4, extra_effect = 8;
// Item types that put their cells' saved codes back, and the one that ties objects.
constexpr u32 restoring_types[] = {6, 24, 25, 27, 30, 32, 34, 36, 38};
constexpr u32 tying_type = 31;
// Objects tied to an item: its index at +175, and state 62 or +135 bit 5.
constexpr u32 tied_item = 175;
constexpr u8 tied_state = 62;
constexpr u8 tied_flag = 0x20;

constexpr i32 probes[][2] = {{4, 16}, {20, 16}, {4, 32}, {20, 32}};

u32 detail_count(u8 level) { return level == 0 ? 8 : level == 1 ? 16 : level == 2 ? 32 : 64; }

void set_code(CpuState& c, u32 cell, u8 code) { wr8(c, cell, (rd8(c, cell) & flag_bit) | code); }

// The layer-2 cell of a map point, registers saved around the call.
template <class L>
[[nodiscard]] bool terrain_cell_of(CpuState& c, recomp::Routine self, u32 site, u16 x, u16 y, u32& cell) {
  push_all_registers(c);
  recomp::set_ax(c, x);
  recomp::set_bx(c, y);
  GUEST_CALL_OR(c, L::map_point_to_tile_cell, return_point(self, site), false);
  cell = c.esi + MAP_LAYER_SIZE;
  pop_all_registers(c);
  return true;
}

// Effect fields shared by the spawns of this module.
template <class L>
void set_effect(CpuState& c, u16 x, u16 y, u16 image, u8 flags, u8 variant) {
  put(c, L::effect_point_x, x);
  put(c, L::effect_point_y, y);
  put(c, L::effect_param_anim_delay, 0);
  put(c, L::effect_param_flags, flags);
  put(c, L::effect_param_draw_flags, variant);
  put(c, L::effect_param_image, image);
}

enum Site : u32 {
  probe = 1,  // four of them
  hit_particles = 5,
  destruction_particles,
  explode,
  single_cell_terrain,
  extra_effect_spawn,
  item_burst,
  release_objects,
  restoring_cell,
  restore_cell,  // four of them
  clear_blocked = restore_cell + 4,
};

// What a destroyed item leaves, with all registers saved around it.
template <class L>
[[nodiscard]] bool leave_destroyed_item(CpuState& c) {
  constexpr recomp::Routine self = L::apply_impact_to_tile;
  push_all_registers(c);
  c.esi = get(c, L::scratch_pointer);
  const u32 item = c.esi;
  const u16 x = rd16(c, item + MapItem::x), y = rd16(c, item + MapItem::y);
  put(c, L::destroyed_map_item_x, x);
  put(c, L::destroyed_map_item_y, y);
  const u32 descriptor = rd32(c, item + MapItem::descriptor);
  const u8 kind = rd8(c, descriptor + MapItemDescriptor::size_code);
  if (kind & single_cell) {
    put(c, L::working_point_z, rd16(c, descriptor));
    put(c, L::destroyed_map_item_word32, rd16(c, item + ItemField::word32));
    const u16 cell_y = static_cast<u16>((kind & lower_cell) ? y + 16 : y);
    u32 cell = 0;
    GUEST_GO_ON_OR(terrain_cell_of<L>(c, self, single_cell_terrain, x, cell_y, cell), false);
    set_code(c, cell, TERRAIN_RUBBLE);
    if (kind & extra_effect) {
      put(c, L::working_point_x, x);
      put(c, L::working_point_y, static_cast<u16>(cell_y - 8));
      set_effect<L>(c, static_cast<u16>(x - 160), static_cast<u16>(y - 92), get(c, L::working_point_z), 12, 0);
      put(c, L::effect_param_last_frame, 0);
      c.ecx = 1;
      GUEST_CALL_OR(c, L::spawn_sounded_impact_debris, return_point(self, extra_effect_spawn), false);
      if (get(c, L::level_rule_byte) == 1 && get(c, L::working_point_z) == L::burst_item_image) {
        recomp::set_ax(c, x);
        recomp::set_bx(c, y);
        GUEST_CALL_OR(c, L::spawn_item_burst, return_point(self, item_burst), false);
      }
    }
  } else {
    c.eax = descriptor - L::map_item_descriptors;
    c.edx = 0;
    recomp::divide_u32(c, MAP_ITEM_DESCRIPTOR_SIZE);
    const u32 type = c.eax;
    if (type == tying_type) {
      GUEST_CALL_OR(c, L::release_objects_of_map_item, return_point(self, release_objects), false);
    } else if (std::find(std::begin(restoring_types), std::end(restoring_types), type) != std::end(restoring_types) &&
               get(c, L::keep_map_item_terrain) == 0) {
      u32 cell = 0;
      GUEST_GO_ON_OR(terrain_cell_of<L>(c, self, restoring_cell, x, y, cell), false);
      c.esi = cell;
      c.edx = item + ItemField::saved_terrain;
      for (u32 i = 0; i < 4; ++i) {
        if (i == 2) c.esi += MAP_COLUMNS - 2;
        GUEST_CALL_OR(c, L::restore_saved_terrain_cell, return_point(self, restore_cell + i), false);
        c.edx += 1;
      }
    }
  }
  wr16(c, item + MapItem::x, free_map_item);
  pop_all_registers(c);
  return true;
}

}  // namespace

template <class L>
void apply_impact_to_tile(CpuState& c) {
  constexpr recomp::Routine self = L::apply_impact_to_tile;
  recomp::function_entry(c, self);
  if (get(c, L::map_item_impacts_off) != 0) return recomp::guest_return(c);
  c.eax &= 0xFFFF;
  c.ebx &= 0xFFFF;
  const u16 x = static_cast<u16>(c.eax), y = static_cast<u16>(c.ebx);
  bool hit = false;
  for (u32 i = 0; i < std::size(probes) && !hit; ++i) {
    push_all_registers(c);
    recomp::set_ax(c, x + probes[i][0]);
    recomp::set_bx(c, y + probes[i][1]);
    GUEST_CALL(c, L::find_map_item_at_point_again, return_point(self, probe + i));
    put(c, L::scratch_pointer, c.esi);
    hit = c.cf;
    pop_all_registers(c);
  }
  if (!hit) return recomp::guest_return(c);
  const u32 count = detail_count(get(c, L::effects_detail_level));
  push_all_registers(c);
  set_effect<L>(c, static_cast<u16>(x - 154), static_cast<u16>(y - 80), L::map_item_hit_particles, 4, 0);
  c.ecx = count;
  GUEST_CALL(c, L::spawn_small_pieces, return_point(self, hit_particles));
  pop_all_registers(c);
  if (get(c, L::destroy_map_item_outright) == 0) {
    const u32 item = get(c, L::scratch_pointer);
    const u8 left = static_cast<u8>(rd8(c, item + ItemField::hit_value) - recomp::dl(c));
    wr8(c, item + ItemField::hit_value, left);
    if (left != 0 && (left & 0x80) == 0) return recomp::guest_return(c);
  }
  push_all_registers(c);
  // The variant comes from byte +98 of the caller's record, as the game reads it.
  set_effect<L>(c, static_cast<u16>(x - 154), static_cast<u16>(y - 80), L::map_item_destruction_particles, 12,
                rd8(c, c.ebp + 98) & 3);
  put(c, L::effect_param_last_frame, 5);
  c.ecx = detail_count(get(c, L::effects_detail_level));
  GUEST_CALL(c, L::spawn_effects_forced, return_point(self, destruction_particles));
  pop_all_registers(c);
  GUEST_CALL(c, L::explode_map_item, return_point(self, explode));
  if (!leave_destroyed_item<L>(c)) return;
  GUEST_CALL(c, L::clear_blocked_cells_at_map_item, return_point(self, clear_blocked));
  recomp::guest_return(c);
}

template <class L>
void explode_map_item(CpuState& c) {
  constexpr recomp::Routine self = L::explode_map_item;
  recomp::function_entry(c, self);
  push_all_registers(c);
  c.esi = get(c, L::scratch_pointer);
  const u32 item = c.esi;
  const u16 image = rd16(c, rd32(c, item + MapItem::descriptor));
  const u32 count = image == L::small_blast_item_image ? 10 : image == L::large_blast_item_image ? 20 : 0;
  if (count == 0) {
    pop_all_registers(c);
    return recomp::guest_return(c);
  }
  u32 cell = 0;
  if (!terrain_cell_of<L>(c, self, 1, rd16(c, item + MapItem::x), rd16(c, item + MapItem::y), cell)) return;
  set_code(c, cell, TERRAIN_RUBBLE);
  put(c, L::map_item_impacts_off, 1);
  put(c, L::impact_without_attacker, 1);
  recomp::set_ax(c, rd16(c, item + MapItem::x) - 16u);
  recomp::set_bx(c, rd16(c, item + MapItem::y) - 16u);
  recomp::set_dl(c, 127);
  c.ecx = count;
  c.esi = item;
  GUEST_CALL(c, L::apply_impact_at_point, return_point(self, 2));
  put(c, L::impact_without_attacker, 0);
  put(c, L::map_item_impacts_off, 0);
  set_effect<L>(c, static_cast<u16>(rd16(c, item + MapItem::x) - 176), static_cast<u16>(rd16(c, item + MapItem::y) - 108),
                L::map_item_blast_particles, 60, 0);
  put(c, L::effect_param_last_frame, 0);
  c.ecx = count;
  GUEST_CALL(c, L::spawn_blast_chunks, return_point(self, 3));
  pop_all_registers(c);
  recomp::guest_return(c);
}

template <class L>
void release_objects_of_map_item(CpuState& c) {
  constexpr recomp::Routine self = L::release_objects_of_map_item;
  recomp::function_entry(c, self);
  push_all_registers(c);
  c.eax = get(c, L::scratch_pointer) - L::map_item_records;
  c.edx = 0;
  recomp::divide_u32(c, MAP_ITEM_RECORD_SIZE);
  const u8 index = static_cast<u8>(c.eax);
  for (u32 i = 0; i < OBJECT_COUNT; ++i) {
    const u32 object = L::object_table + i * OBJECT_RECORD_SIZE;
    if (rd8(c, object + tied_item) != index) continue;
    if (rd8(c, object + ObjectRecord::state) != tied_state && (rd8(c, object + ObjectRecord::flags135) & tied_flag) == 0)
      continue;
    push_all_registers(c);
    wr8(c, object + ObjectRecord::kind, 255);
    c.ebp = object;
    GUEST_CALL(c, L::step_object_orders_saving_registers, return_point(self, 1));
    pop_all_registers(c);
    recomp::service_check(c);
  }
  pop_all_registers(c);
  recomp::guest_return(c);
}

template <class L>
void clear_blocked_cells_at_map_item(CpuState& c) {
  constexpr recomp::Routine self = L::clear_blocked_cells_at_map_item;
  recomp::function_entry(c, self);
  push_all_registers(c);
  u32 cell = 0;
  if (!terrain_cell_of<L>(c, self, 1, get(c, L::destroyed_map_item_x), get(c, L::destroyed_map_item_y), cell)) return;
  for (const u32 at : {cell, cell + 1, cell + MAP_COLUMNS, cell + MAP_COLUMNS + 1}) {
    if ((rd8(c, at) & code_bits) != TERRAIN_BLOCKED) continue;
    put(c, L::cleared_blocked_cells, get(c, L::cleared_blocked_cells) + 1);
    set_code(c, at, TERRAIN_RUBBLE);
  }
  pop_all_registers(c);
  recomp::guest_return(c);
}

template <class L>
void restore_saved_terrain_cell(CpuState& c) {
  recomp::function_entry(c, L::restore_saved_terrain_cell);
  u8 code = rd8(c, c.edx) & code_bits;
  if (code == TERRAIN_BLOCKED) code = TERRAIN_RUBBLE;
  recomp::set_al(c, code);
  set_code(c, c.esi, code);
  c.esi += 1;
  recomp::guest_return(c);
}

KOLV_FOR_BOTH_RELEASES(apply_impact_to_tile)
KOLV_FOR_BOTH_RELEASES(explode_map_item)
KOLV_FOR_BOTH_RELEASES(release_objects_of_map_item)
KOLV_FOR_BOTH_RELEASES(clear_blocked_cells_at_map_item)
KOLV_FOR_BOTH_RELEASES(restore_saved_terrain_cell)

}  // namespace kolv
