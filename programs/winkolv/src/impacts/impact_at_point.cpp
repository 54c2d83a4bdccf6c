// Every shot, falling effect piece and blast lands here. In a fixed order
// (the effects draw random numbers, so the order is part of the linked
// game's step): the bounds test, the impact sound, the hits at the point
// (map item, structure, bases, pool-slot object), the terrain's reaction,
// and then either the repair of a structure by a repair shot or an impact
// mark with its sprays. The callers steer it with single-byte flags they
// set around the call; it only reads them.
#include "impacts/impact_at_point.h"

#include <algorithm>

#include "core_services/object_record.h"
#include "data_files/common.h"
#include "impacts/impact_marks.h"
#include "map/map_area.h"
#include "object_actions/group_record.h"
#include "object_geometry/structure_record.h"

namespace kolv {

using recomp::ax;
using recomp::bx;
using recomp::dl;
using recomp::get;
using recomp::pop32;
using recomp::push32;
using recomp::put;
using recomp::rd16;
using recomp::rd32;
using recomp::rd8;
using recomp::return_point;
using recomp::wr16;
using recomp::wr8;

namespace {

constexpr u16 free_record = 0xFFFF;  // in the first word of a pool slot, a map item, a mark
constexpr u8 terrain_code_bits = 0x7F;
constexpr u8 repair_shot = 0x40;
constexpr u16 count_down_marker = 42;  // in working_point_z

// Terrain codes that react to an impact.
constexpr u8 area_code = 23, feature_code = 18, bare_ground = 0, ground_code_7 = 7;
constexpr u8 spray_codes[] = {29, 42, 9, 39, 38, 40};

// The probe cell and its neighbours, in the order of each pass.
constexpr i32 first_pass[] = {0, -1, 1, -static_cast<i32>(MAP_COLUMNS), MAP_COLUMNS};
constexpr i32 second_pass[] = {0, 1, -1, -static_cast<i32>(MAP_COLUMNS), MAP_COLUMNS};

enum Site : u32 {
  on_screen = 1,
  sound,
  tile,
  structure,
  bases,
  pool_slot,
  tile_cell,
  wreck_debris,
  terrain_debris,
  damage_area,
  halt_shooter,
  damage_feature,
  crater_rubble,
  crater_code_7,
  add_mark,
  find_structure,
  listed_item,
  map_mark,
  deactivate_marks,
  free_mark,
  spray_1,
  spray_2,
  spray_3,
};

template <class L>
constexpr u32 at(Site site) {
  return return_point(L::apply_impact_at_point, site);
}

template <class L>
u8 impact_strength(CpuState& c) {
  return rd8(c, L::impact_strength.address);
}

// The impact sound: from the cycle, once between two clears of the combat
// sound byte, on screen and with sounds on. Every register is kept.
template <class L>
[[nodiscard]] bool impact_sound(CpuState& c) {
  if (get(c, L::impact_quiet) != 0) return true;
  GUEST_CALL_OR(c, L::is_on_screen, at<L>(on_screen), false);
  if (c.cf || get(c, L::combat_sound_played) != 0 || get(c, L::impact_no_sound) != 0 ||
      get(c, L::sound_effects_on) == 0)
    return true;
  GUEST_GO_ON_OR(request_impact_sound<L>(c, L::apply_impact_at_point, sound), false);
  put(c, L::combat_sound_played, 1);
  return true;
}

// The pool-slot object hit by an impact: its map item and slot are freed,
// the ground under it loses its terrain code, and it leaves wreck debris
// whatever the effects switch says. AX, BX: the slot's point; EBP the slot,
// EDI its map item.
template <class L>
[[nodiscard]] bool wreck_pool_slot_object(CpuState& c) {
  const u32 slot = c.ebp;
  wr16(c, c.edi, free_record);
  if (rd16(c, slot) != free_record) {
    push32(c, c.eax);
    push32(c, c.ebx);
    push32(c, c.ebp);
    recomp::set_ax(c, rd16(c, slot));
    recomp::set_bx(c, rd16(c, slot + 2));
    GUEST_CALL_OR(c, L::map_point_to_tile_cell, at<L>(tile_cell), false);
    const u32 cell = c.esi + MAP_LAYER_SIZE;
    wr8(c, cell, rd8(c, cell) & ~terrain_code_bits);
    c.ebp = pop32(c);
    c.ebx = pop32(c);
    c.eax = pop32(c);
  }
  wr16(c, slot, free_record);
  push32(c, get(c, L::effects_off));
  put(c, L::effects_off, 0);
  GUEST_CALL_OR(c, L::spawn_wreck_debris, at<L>(wreck_debris), false);
  put(c, L::effects_off, static_cast<u8>(pop32(c)));
  return true;
}

// The hits at the point: map item, structure, bases, then the pool-slot
// object near (x + 16, y + 24) with both map-item filters forced on.
template <class L>
[[nodiscard]] bool hits_at_point(CpuState& c, u16 x, u16 y) {
  c.edx &= 0xFF;
  GUEST_CALL_OR(c, L::apply_impact_to_tile, at<L>(tile), false);
  GUEST_CALL_OR(c, L::apply_impact_to_structure, at<L>(structure), false);
  GUEST_CALL_OR(c, L::apply_impact_to_bases, at<L>(bases), false);
  recomp::push_all_registers(c);
  push32(c, get(c, L::map_item_any_flags));
  push32(c, get(c, L::map_item_size_flag));
  put(c, L::map_item_any_flags, 1);
  put(c, L::map_item_size_flag, 1);
  recomp::set_ax(c, x + 16u);
  recomp::set_bx(c, y + 24u);
  GUEST_CALL_OR(c, L::hit_map_item_spot_at_point, at<L>(pool_slot), false);
  if (c.cf) GUEST_GO_ON_OR(wreck_pool_slot_object<L>(c), false);
  put(c, L::map_item_size_flag, static_cast<u8>(pop32(c)));
  put(c, L::map_item_any_flags, static_cast<u8>(pop32(c)));
  recomp::pop_all_registers(c);
  return true;
}

enum class Reaction { none, area, feature, bare_ground, ground_code_7 };

// The two passes over the probe cell and its four neighbours: the first
// looks for an area or a tile feature, the second for ground to crater.
// impact_probe_cell is written before every test and ends at the cell
// that decided (or the last one tested).
template <class L>
Reaction choose_reaction(CpuState& c, u32 probe) {
  const bool areas_only = get(c, L::impact_areas_only) != 0;
  for (const i32 step : first_pass) {
    const u32 cell = probe + static_cast<u32>(step);
    put(c, L::impact_probe_cell, cell);
    const u8 t = rd8(c, cell) & terrain_code_bits;
    if (t == area_code) return Reaction::area;
    if (!areas_only && (t == feature_code || (t >= 1 && t <= 6))) return Reaction::feature;
  }
  for (const i32 step : second_pass) {
    const u32 cell = probe + static_cast<u32>(step);
    put(c, L::impact_probe_cell, cell);
    const u8 t = rd8(c, cell) & terrain_code_bits;
    if (t == bare_ground) return Reaction::bare_ground;
    if (t == ground_code_7) return Reaction::ground_code_7;
  }
  return Reaction::none;
}

// The shooter whose shot destroyed an area is halted. The impact registers
// are taken back from the save on the stack (and saved again).
template <class L>
[[nodiscard]] bool halt_shooter_of_area(CpuState& c) {
  recomp::pop_all_registers(c);
  recomp::push_all_registers(c);
  c.ebp = L::object_table + rd8(c, c.ebp + ImpactSource::shooter) * OBJECT_RECORD_SIZE;
  wr8(c, c.ebp + ObjectRecord::side_flags, rd8(c, c.ebp + ObjectRecord::side_flags) & ~0x10u);
  wr8(c, c.ebp + ObjectRecord::flags98, rd8(c, c.ebp + ObjectRecord::flags98) & ~0x08u);
  wr8(c, c.ebp + ObjectRecord::flags103, rd8(c, c.ebp + ObjectRecord::flags103) & ~0x80u);
  c.eax = L::group_table + rd8(c, c.ebp + ObjectRecord::group_index) * GROUP_RECORD_SIZE;
  GUEST_CALL_OR(c, L::halt_object_in_place, at<L>(halt_shooter), false);
  return true;
}

// The terrain under the impact reacts: debris carrying the ground's terrain
// code, then the first cell around the probe point (x + 12, y + 32) that
// can react does so. All registers come back as they were.
template <class L>
[[nodiscard]] bool terrain_reaction(CpuState& c) {
  recomp::push_all_registers(c);
  push32(c, c.edx);
  const u32 x = ax(c), y = bx(c);
  put(c, L::effect_point_x, x - 144);
  put(c, L::effect_point_y, y - 76);
  const u32 column = ((x + 12) & 0xFFFF) >> 4;
  const u32 probe = terrain_layer<L>() + ((y + 32) & 0xFFF0) * 8 + column;
  put(c, L::impact_probe_cell, probe);
  const u8 code = rd8(c, probe) & terrain_code_bits;
  if (impact_strength<L>(c) != 0 && get(c, L::impact_quiet) == 0) {
    put(c, L::effect_param_colour, code);
    put(c, L::effect_param_anim_delay, 128);
    put(c, L::effect_param_draw_flags, 0);
    put(c, L::effect_param_image, 0);
    put(c, L::effect_param_flags, 129);
    push32(c, c.eax);
    push32(c, c.edi);
    push32(c, c.ebp);
    GUEST_CALL_OR(c, L::spawn_dot_burst_by_detail, at<L>(terrain_debris), false);
    c.ebp = pop32(c);
    c.edi = pop32(c);
    c.eax = pop32(c);
  }
  c.edx = pop32(c);
  const Reaction reaction = choose_reaction<L>(c, probe);
  c.edi = get(c, L::impact_probe_cell);
  switch (reaction) {
    case Reaction::area:
      GUEST_CALL_OR(c, L::damage_area_at_cell, at<L>(damage_area), false);
      if (c.cf && get(c, L::impact_without_attacker) == 0) GUEST_GO_ON_OR(halt_shooter_of_area<L>(c), false);
      break;
    case Reaction::feature:
      GUEST_CALL_OR(c, L::damage_raised_cell, at<L>(damage_feature), false);
      break;
    case Reaction::bare_ground:
      if (get(c, L::impact_quiet) == 0 && get(c, L::impact_areas_only) == 0)
        GUEST_CALL_OR(c, L::crater_tile_to_rubble, at<L>(crater_rubble), false);
      break;
    case Reaction::ground_code_7:
      GUEST_CALL_OR(c, L::crater_terrain7_tile, at<L>(crater_code_7), false);
      break;
    case Reaction::none:
      break;
  }
  recomp::pop_all_registers(c);
  return true;
}

// A structure below its full strength gains impact_strength, up to the
// full strength, and its damage marks follow (signed 16-bit comparisons).
template <class L>
[[nodiscard]] bool repair_structure(CpuState& c) {
  c.ebp = get(c, L::found_record);
  const i16 full = static_cast<i16>(rd16(c, c.ebp + StructureRecord::full_condition));
  const i16 now = static_cast<i16>(rd16(c, c.ebp + StructureRecord::active));
  if (full <= now) return true;
  const i16 repaired = static_cast<i16>(now + impact_strength<L>(c));
  wr16(c, c.ebp + StructureRecord::active, static_cast<u16>(std::min(repaired, full)));
  const u16 strength = rd16(c, c.ebp + StructureRecord::active);
  c.edi = rd32(c, c.ebp + StructureRecord::impact_marks);
  recomp::set_ax(c, static_cast<u16>(full - strength));
  recomp::set_bx(c, strength);
  GUEST_CALL_OR(c, L::deactivate_damage_marks, at<L>(deactivate_marks), false);
  return true;
}

// A repair shot leaves its own mark, then repairs the structure at the
// point or, where none stands, takes away a listed map item near it.
template <class L>
[[nodiscard]] bool take_repair_branch(CpuState& c) {
  GUEST_CALL_OR(c, L::add_impact_mark, at<L>(add_mark), false);
  if (c.cf) return true;
  recomp::push_all_registers(c);
  GUEST_CALL_OR(c, L::find_structure_at_point, at<L>(find_structure), false);
  if (c.cf) {
    GUEST_GO_ON_OR(repair_structure<L>(c), false);
    recomp::pop_all_registers(c);
    return true;
  }
  recomp::pop_all_registers(c);
  GUEST_CALL_OR(c, L::test_no_marked_item_near_point, at<L>(listed_item), false);
  if (c.cf) return true;
  push32(c, c.esi);
  c.esi = get(c, L::found_map_item);
  recomp::set_ax(c, rd16(c, c.esi));
  recomp::set_bx(c, rd16(c, c.esi + 2));
  wr16(c, c.esi, free_record);
  GUEST_CALL_OR(c, L::add_map_mark, at<L>(map_mark), false);
  c.esi = pop32(c);
  return true;
}

template <class L>
u32 spray_count(CpuState& c) {
  switch (get(c, L::effects_detail_level)) {
    case 0: return 2;
    case 1: return 4;
    case 2: return 6;
    default: return 8;
  }
}

// One spray burst from the position already set.
template <class L>
[[nodiscard]] bool spray_burst(CpuState& c, u16 image, u8 last_frame, recomp::Routine spawner, Site site) {
  put(c, L::effect_param_image, image);
  put(c, L::effect_param_anim_delay, 0);
  put(c, L::effect_param_flags, 12);
  put(c, L::effect_param_draw_flags, 0);
  put(c, L::effect_param_last_frame, last_frame);
  c.ecx = spray_count<L>(c);
  GUEST_CALL_OR(c, spawner, at<L>(site), false);
  return true;
}

// The impact mark, its kind from the terrain of the cell the terrain stage
// examined last: a spray mark with two bursts (three in worlds of type 0),
// or a plain mark (the count-down kind when working_point_z is 42).
template <class L>
[[nodiscard]] bool leave_impact_mark(CpuState& c) {
  const u16 x = ax(c), y = bx(c);
  const u8 strength = dl(c);
  const u32 source = c.ebp;
  c.edi = get(c, L::impact_probe_cell);
  const u8 code = rd8(c, c.edi) & terrain_code_bits;
  recomp::set_cl(c, code);
  const bool spray = std::find(std::begin(spray_codes), std::end(spray_codes), code) != std::end(spray_codes);
  // The impact hands CL = the terrain code back; the slot search counts in ECX.
  const u32 ecx = c.ecx;
  GUEST_CALL_OR(c, L::find_free_impact_mark, at<L>(free_mark), false);
  c.ecx = ecx;
  if (c.cf) return true;
  const u32 mark = c.edi;
  const bool attacker = get(c, L::impact_without_attacker) == 0;
  if (!spray) {
    const bool count_down = get(c, L::working_point_z) == count_down_marker;
    wr8(c, mark + ImpactMark::flags, count_down ? ImpactMark::count_down_kind : 0);
    wr8(c, mark + ImpactMark::frame, count_down ? 11 : 0);
  } else {
    wr8(c, mark + ImpactMark::frame, 0);
  }
  wr16(c, mark + ImpactMark::x, x);
  wr16(c, mark + ImpactMark::y, y);
  wr8(c, mark + ImpactMark::strength, strength);
  if (attacker) {
    wr8(c, mark + ImpactMark::side, rd8(c, source + ImpactSource::side) & 3);
    wr8(c, mark + ImpactMark::shooter, rd8(c, source + ImpactSource::shooter));
  } else {
    wr8(c, mark + ImpactMark::side, 255);
    wr8(c, mark + ImpactMark::shooter, 255);
    if (!spray && get(c, L::impact_side_override) != 0)
      wr8(c, mark + ImpactMark::side, get(c, L::impact_override_side));
  }
  if (!spray) return true;
  wr8(c, mark + ImpactMark::flags, ImpactMark::spray_kind);
  recomp::push_all_registers(c);
  put(c, L::effect_point_x, x - 148u);
  put(c, L::effect_point_y, y - 68u);
  GUEST_GO_ON_OR(spray_burst<L>(c, get(c, L::impact_spray_image_1), 7, L::spawn_wide_fragments_forced, spray_1),
                 false);
  GUEST_GO_ON_OR(spray_burst<L>(c, get(c, L::impact_spray_image_2), 7, L::spawn_wide_fragments_forced, spray_2),
                 false);
  if (current_world_type<L>(c) == 0)
    GUEST_GO_ON_OR(spray_burst<L>(c, L::impact_spray_image_3, 10, L::spawn_wide_fragments_b_forced, spray_3), false);
  recomp::pop_all_registers(c);
  return true;
}

}  // namespace

template <class L>
void apply_impact_at_point(CpuState& c) {
  recomp::function_entry(c, L::apply_impact_at_point);
  const u16 x = ax(c), y = bx(c);
  if (((x + 32u) & 0x8000) != 0 || ((y + 32u) & 0x8000) != 0 ||
      static_cast<i16>(get(c, L::map_pixel_width)) <= static_cast<i16>(x) ||
      static_cast<i16>(get(c, L::map_pixel_height)) <= static_cast<i16>(y))
    return recomp::guest_return(c);
  wr8(c, L::impact_strength.address, dl(c));
  put(c, L::working_point_z, 0);
  if (!impact_sound<L>(c)) return;
  recomp::push_all_registers(c);
  if (!hits_at_point<L>(c, x, y)) return;
  recomp::pop_all_registers(c);
  recomp::set_dh(c, 0);
  if (!terrain_reaction<L>(c)) return;
  if (get(c, L::impact_terrain_stage_only) != 0) return recomp::guest_return(c);
  if (get(c, L::map_item_impacts_off) == 0 && get(c, L::impact_by_shot) != 0 &&
      (rd8(c, c.ebp + ImpactSource::kind) & repair_shot) != 0) {
    if (!take_repair_branch<L>(c)) return;
    return recomp::guest_return(c);
  }
  if (!leave_impact_mark<L>(c)) return;
  recomp::guest_return(c);
}

// The images of the level's world: base, base + 1, base + 2, each at the
// point moved by (-160, -92). EAX and EBX are kept.
template <class L>
void spawn_wreck_debris(CpuState& c) {
  constexpr recomp::Routine self = L::spawn_wreck_debris;
  recomp::function_entry(c, self);
  push32(c, c.eax);
  push32(c, c.ebx);
  const u16 x = ax(c), y = bx(c);
  put(c, L::effect_param_anim_delay, 0);
  put(c, L::effect_param_flags, 12);
  put(c, L::effect_param_draw_flags, 0);
  put(c, L::effect_param_image, rd16(c, L::debris_images_by_world + 2 * current_world_type<L>(c)));
  put(c, L::effect_param_last_frame, 0);
  for (u32 i = 0; i < 3; ++i) {
    if (i != 0) put(c, L::effect_param_image, get(c, L::effect_param_image) + 1u);
    put(c, L::effect_point_x, x - 160u);
    put(c, L::effect_point_y, y - 92u);
    c.ecx = 1;
    GUEST_CALL(c, L::spawn_sounded_impact_debris_b, return_point(self, i + 1));
  }
  c.ebx = pop32(c);
  c.eax = pop32(c);
  recomp::guest_return(c);
}

KOLV_FOR_BOTH_RELEASES(apply_impact_at_point)
KOLV_FOR_BOTH_RELEASES(spawn_wreck_debris)

}  // namespace kolv
