// Impact damage to the map areas: the standing area under a tile loses
// strength; at half strength it shows the reduced effects once, and when
// its strength runs out it is destroyed with the full effects, a sound,
// hits on the objects and map items over it, its destroyed terrain and the
// cut of its route zone, and an announcement for the responsible side.
#include "map/area_terrain.h"
#include "map/map_area.h"

namespace kolv {
namespace {

using recomp::rd16;
using recomp::rd8;
using recomp::wr16;
using recomp::wr8;

inline constexpr u32 OBJECT_SIZE = 184;
inline constexpr u32 cause_object_index = 32;
inline constexpr u16 full_pattern = 0;
inline constexpr u16 reduced_pattern = 1;
// The rectangle of hits is the area's, moved 8 pixels in or out by axis.
inline constexpr u32 hit_margin = 8;

enum Site : u32 {
  find_area = 1,
  announce,
  destroyed_effects,
  sound,
  objects,
  map_items,
  terrain,
  route_cut,
  reduced_effects,
};

// The effect routine for the area's axis.
template <class L>
recomp::Routine effects_for(CpuState& c, u32 area) {
  return rd16(c, area + MapArea::axis) != 0 ? L::spawn_area_effects_vertical : L::spawn_area_effects_horizontal;
}

template <class L>
void load_corner(CpuState& c, u32 area) {
  recomp::set_ax(c, rd16(c, area + MapArea::x));
  recomp::set_bx(c, rd16(c, area + MapArea::y));
  c.esi = area;
}

// Everything a destruction does after the strength is gone. False when a
// call came back elsewhere.
template <class L>
[[nodiscard]] bool destroy_area(CpuState& c, u32 area) {
  static constexpr recomp::Routine self = L::damage_area_at_cell;
  const auto at = [](Site s) { return recomp::return_point(self, s); };
  if (get(c, L::impact_credit_off) == 0) {
    const u8 index = rd8(c, get(c, L::area_impact_cause) + cause_object_index);
    const u32 saved[3] = {c.eax, c.ebx, c.ebp};
    c.ebp = L::object_table + static_cast<u16>(index * OBJECT_SIZE);
    GUEST_CALL_OR(c, L::announce_area_destroyed, at(announce), false);
    c.eax = saved[0], c.ebx = saved[1], c.ebp = saved[2];
  }
  wr16(c, area + MapArea::strength, 0xFFFF);
  wr8(c, area + MapArea::flags, rd8(c, area + MapArea::flags) | area_destroyed);
  load_corner<L>(c, area);
  recomp::set_cx(c, full_pattern);
  GUEST_CALL_OR(c, effects_for<L>(c, area), at(destroyed_effects), false);
  load_corner<L>(c, area);
  GUEST_CALL_OR(c, L::play_area_destroyed_sound, at(sound), false);
  recomp::push_all_registers(c);
  const u32 x = rd16(c, area + MapArea::x), y = rd16(c, area + MapArea::y);
  const u32 right = x + rd16(c, area + MapArea::width), bottom = y + rd16(c, area + MapArea::height);
  if (rd16(c, area + MapArea::axis) != 0) {
    c.eax = x - hit_margin, c.ebx = y, c.ecx = right + hit_margin, c.edx = bottom - hit_margin;
  } else {
    c.eax = x + hit_margin, c.ebx = y - hit_margin, c.ecx = right - hit_margin, c.edx = bottom + hit_margin;
  }
  put(c, L::rect_check_skips_mode_2, 1);
  GUEST_CALL_OR(c, L::check_object_visible_in_rect, at(objects), false);
  put(c, L::rect_check_skips_mode_2, 0);
  GUEST_CALL_OR(c, L::hit_map_items_in_rect, at(map_items), false);
  recomp::pop_all_registers(c);
  load_corner<L>(c, area);
  GUEST_CALL_OR(c, L::lay_destroyed_area_terrain, at(terrain), false);
  wr8(c, area + MapArea::span_tiles, recomp::cl(c));
  load_corner<L>(c, area);
  GUEST_CALL_OR(c, L::cut_area_route_rectangle, at(route_cut), false);
  return true;
}

// The effects along a band: per row (vertical) or column (horizontal) four
// points 16 pixels apart across it, only the middle two in the reduced
// pattern. A count of 0 or less (an area shorter than three tiles) lays
// nothing.
template <class L>
void lay_area_effects(CpuState& c, recomp::Routine self, bool vertical) {
  put(c, L::working_point_z, recomp::cx(c));
  const u16 extent = rd16(c, c.esi + (vertical ? MapArea::height : MapArea::width));
  const i32 count = static_cast<i32>(extent >> 4) - 2;
  put(c, L::effect_param_draw_flags, 0);
  if (!vertical) {
    recomp::set_ax(c, recomp::ax(c) + 16);
    recomp::set_bx(c, recomp::bx(c) - 16);
  }
  c.ecx = count > 0 ? static_cast<u32>(count) : 0;
  while (c.ecx != 0) {
    const u32 saved = vertical ? c.eax : c.ebx;
    const bool full = get(c, L::working_point_z) == full_pattern;
    for (u32 k = 0; k < 4; ++k) {
      if ((k == 0 || k == 3) && !full) continue;
      const u16 across = static_cast<u16>(saved + 16 * k);
      if (vertical) recomp::set_ax(c, across);
      else recomp::set_bx(c, across);
      GUEST_CALL(c, L::spawn_area_debris_effect, recomp::return_point(self, 1 + k));
    }
    if (vertical) {
      c.eax = saved;
      recomp::set_bx(c, recomp::bx(c) + 16);
    } else {
      c.ebx = saved;
      recomp::set_ax(c, recomp::ax(c) + 16);
    }
    --c.ecx;
    recomp::service_check(c);
  }
  recomp::guest_return(c);
}

}  // namespace

template <class L>
void damage_area_at_cell(CpuState& c) {
  constexpr recomp::Routine self = L::damage_area_at_cell;
  recomp::function_entry(c, self);
  recomp::push_all_registers(c);
  put(c, L::area_impact_cause, c.ebp);
  recomp::set_dh(c, 0);
  c.ebp = c.edx;
  const u16 damage = static_cast<u16>(c.ebp);
  c.eax = c.edi - terrain_layer<L>();
  recomp::divide_u8(c, 128);
  const u8 row = recomp::al(c), column = recomp::ah(c);
  recomp::set_ax(c, column * 16u);
  recomp::set_bx(c, row * 16u);
  GUEST_CALL(c, L::find_area_at_point, recomp::return_point(self, find_area));
  bool destroyed = false;
  if (c.cf) {
    const u32 area = c.esi;
    const i16 strength = static_cast<i16>(rd16(c, area + MapArea::strength));
    if (strength > 0) {
      load_corner<L>(c, area);
      const i16 left = static_cast<i16>(strength - damage);
      wr16(c, area + MapArea::strength, static_cast<u16>(left));
      if (left <= 0) {
        if (!destroy_area<L>(c, area)) return;
        destroyed = true;
      } else if (left <= static_cast<i16>(rd16(c, area + MapArea::full_strength) >> 1) &&
                 !(rd8(c, area + MapArea::flags) & area_half_damaged)) {
        wr8(c, area + MapArea::flags, rd8(c, area + MapArea::flags) | area_half_damaged);
        load_corner<L>(c, area);
        recomp::set_cx(c, reduced_pattern);
        GUEST_CALL(c, effects_for<L>(c, area), recomp::return_point(self, reduced_effects));
      }
    }
  }
  recomp::pop_all_registers(c);
  c.cf = destroyed;
  recomp::guest_return(c);
}

template <class L>
void spawn_area_effects_vertical(CpuState& c) {
  recomp::function_entry(c, L::spawn_area_effects_vertical);
  lay_area_effects<L>(c, L::spawn_area_effects_vertical, true);
}

template <class L>
void spawn_area_effects_horizontal(CpuState& c) {
  recomp::function_entry(c, L::spawn_area_effects_horizontal);
  lay_area_effects<L>(c, L::spawn_area_effects_horizontal, false);
}

KOLV_FOR_BOTH_RELEASES(damage_area_at_cell)
KOLV_FOR_BOTH_RELEASES(spawn_area_effects_vertical)
KOLV_FOR_BOTH_RELEASES(spawn_area_effects_horizontal)

}  // namespace kolv
