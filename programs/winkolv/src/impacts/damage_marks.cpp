// Damage marks of the bases and the structures. A table holds 50 records
// filled from its start and freed only all at once, so every walk stops at
// the first free record. A mark is made inactive with a threshold scaled
// from its template; each frame the owner's damage level (maximum minus
// current hit value, 0xFFFE once destroyed) lights the marks it has reached,
// negative thresholds exploding as they light, and the lit marks are drawn
// and animated. A repair puts marks out again.
#include "impacts/damage_marks.h"

namespace kolv {

using recomp::ax;
using recomp::get;
using recomp::pop32;
using recomp::push32;
using recomp::put;
using recomp::rd16;
using recomp::rd8;
using recomp::return_point;
using recomp::wr16;
using recomp::wr8;

namespace {

constexpr u16 free_mark = 0xFFFF;
constexpr u16 template_end = 0xFFFF;
constexpr u32 base_scale_divisor = 9;
constexpr i16 view_margin = -32;

// One template entry, with ESI just past its x offset and AX holding it:
// the mark at the anchor plus the offsets (32 pixels higher), its threshold
// the factor times the scale in 16 bits (a factor of -2 kept as it is where
// `keep_minus_two`), added to `table`. ESI moves on to the next entry.
template <class L>
[[nodiscard]] bool add_template_entry(CpuState& c, recomp::Routine self, u32 site, u16 anchor_x, u16 anchor_y,
                                      u16 scale, u32 table, bool keep_minus_two) {
  const u32 entry = c.esi;
  recomp::set_bx(c, rd16(c, entry) - 32u + anchor_y);
  recomp::set_ax(c, ax(c) + anchor_x);
  recomp::set_cx(c, rd16(c, entry + 2));
  push32(c, c.eax);
  const u16 factor = rd16(c, entry + 4);
  recomp::set_ax(c, factor);
  if (!(keep_minus_two && factor == destroyed_owner)) {
    const u32 product = u32{factor} * scale;
    recomp::set_ax(c, product);
    recomp::set_dx(c, product >> 16);
  }
  recomp::set_dx(c, ax(c));
  put(c, L::working_point_x, rd16(c, entry + 6));
  put(c, L::working_point_y, rd16(c, entry + 8));
  c.eax = pop32(c);
  c.edi = table;
  GUEST_CALL_OR(c, L::add_damage_mark, return_point(self, site), false);
  c.esi += 10;
  return true;
}

// Reads the next entry's first word into AX; false at the end marker.
bool next_template_entry(CpuState& c) {
  recomp::set_ax(c, rd16(c, c.esi));
  c.esi += 2;
  return ax(c) != template_end;
}

u16 magnitude(i16 threshold) { return static_cast<u16>(threshold < 0 ? -threshold : threshold); }

// The used records of a table, in order: up to the first free one, at most 50.
template <class Visit>
[[nodiscard]] bool for_each_used_mark(CpuState& c, u32 table, Visit visit) {
  for (u32 i = 0; i < DAMAGE_MARKS_PER_TABLE; ++i) {
    const u32 mark = table + i * DAMAGE_MARK_SIZE;
    if (rd16(c, mark + DamageMark::x) == free_mark) break;
    if (!visit(mark)) return false;
    recomp::service_check(c);
  }
  return true;
}

// A lit mark in view goes into the sprite draw list (unless a list is full).
template <class L>
void draw_damage_mark(CpuState& c, u32 mark, u16 image) {
  const i16 vx = static_cast<i16>(rd16(c, mark + DamageMark::x) - get(c, L::camera_x));
  const i16 vy = static_cast<i16>(rd16(c, mark + DamageMark::y) - get(c, L::camera_y));
  put(c, L::scratch_pointer_2, mark);
  if (vx < view_margin || vx >= static_cast<i16>(get(c, L::view_width)) || vy <= view_margin ||
      vy >= static_cast<i16>(get(c, L::view_height)))
    return;
  const u32 entry = get(c, L::sprite_draw_list_end);
  if (get(c, L::draw_list_full_flag) != 0 || static_cast<i32>(entry) >= static_cast<i32>(L::sprite_draw_list_limit) ||
      static_cast<i32>(get(c, L::sprite_part_area_end)) >= static_cast<i32>(L::sprite_part_area_limit)) {
    put(c, L::draw_list_full_flag, 1);
    return;
  }
  wr16(c, entry, static_cast<u16>(vx));
  wr16(c, entry + 2, static_cast<u16>(vy));
  wr16(c, entry + 4, image);
  wr8(c, entry + 6, 0);
  wr8(c, entry + 7, 0);
  put(c, L::sprite_draw_list_end, entry + 8);
}

enum Site : u32 { smoke_chance = 1, smoke, explosion, explosion_sprite };

// A lit mark: drawn, a puff of smoke now and then from the smoking image,
// and its animation stepped.
template <class L>
[[nodiscard]] bool step_lit_mark(CpuState& c, u32 mark) {
  constexpr recomp::Routine self = L::update_damage_marks;
  const u16 image = static_cast<u16>(rd16(c, mark + DamageMark::image) + rd8(c, mark + DamageMark::frame));
  draw_damage_mark<L>(c, mark, image);
  if (image == L::smoking_damage_mark_image) {
    GUEST_CALL_OR(c, L::random_second_stream, return_point(self, smoke_chance), false);
    if ((c.eax & 31) == 0) {
      const u32 puffing = get(c, L::scratch_pointer_2);
      recomp::set_ax(c, rd16(c, puffing + DamageMark::x) + 5u);
      recomp::set_bx(c, rd16(c, puffing + DamageMark::y));
      GUEST_CALL_OR(c, L::spawn_random_map_sprite, return_point(self, smoke), false);
    }
  }
  const u8 delay = static_cast<u8>(rd8(c, mark + DamageMark::delay) - 1);
  wr8(c, mark + DamageMark::delay, delay);
  if (delay != 0) return true;
  wr8(c, mark + DamageMark::delay, rd8(c, mark + DamageMark::delay_reload));
  const u8 frame = static_cast<u8>(rd8(c, mark + DamageMark::frame) + 1);
  wr8(c, mark + DamageMark::frame, frame);
  if (frame != rd8(c, mark + DamageMark::frames)) return true;
  const u8 flags = rd8(c, mark + DamageMark::flags);
  if (flags & DamageMark::loops)
    wr8(c, mark + DamageMark::frame, 0);
  else
    wr8(c, mark + DamageMark::flags, flags | DamageMark::finished);
  return true;
}

// An inactive mark lights once the damage level reaches its threshold's
// magnitude; a negative threshold explodes at the mark (without attacker)
// and, but for -2, leaves a map sprite there.
template <class L>
[[nodiscard]] bool light_mark_if_reached(CpuState& c, u32 mark) {
  constexpr recomp::Routine self = L::update_damage_marks;
  const u16 level = get(c, L::damage_mark_level);
  const i16 threshold = static_cast<i16>(rd16(c, mark + DamageMark::threshold));
  if (threshold == -2 && level != destroyed_owner) return true;
  if (magnitude(threshold) > level) return true;
  wr8(c, mark + DamageMark::flags, rd8(c, mark + DamageMark::flags) | DamageMark::active);
  if (threshold >= 0) return true;
  const u16 x = rd16(c, mark + DamageMark::x), y = rd16(c, mark + DamageMark::y);
  recomp::push_all_registers(c);
  put(c, L::impact_without_attacker, 1);
  recomp::set_ax(c, x);
  recomp::set_bx(c, y);
  recomp::set_dl(c, 0);
  GUEST_CALL_OR(c, L::apply_impact_at_point, return_point(self, explosion), false);
  put(c, L::impact_without_attacker, 0);
  recomp::pop_all_registers(c);
  if (threshold == -2) return true;
  recomp::push_all_registers(c);
  recomp::set_ax(c, x);
  recomp::set_bx(c, y);
  GUEST_CALL_OR(c, L::spawn_random_map_sprite, return_point(self, explosion_sprite), false);
  recomp::pop_all_registers(c);
  return true;
}

}  // namespace

template <class L>
void clear_damage_marks(CpuState& c) {
  recomp::function_entry(c, L::clear_damage_marks);
  recomp::set_ax(c, free_mark);
  for (c.ecx = DAMAGE_MARKS_PER_TABLE; c.ecx != 0; --c.ecx) {
    wr16(c, c.edi, free_mark);
    c.edi += DAMAGE_MARK_SIZE;
  }
  recomp::guest_return(c);
}

template <class L>
void find_free_damage_mark(CpuState& c) {
  recomp::function_entry(c, L::find_free_damage_mark);
  for (c.ecx = DAMAGE_MARKS_PER_TABLE; c.ecx != 0; --c.ecx, c.edi += DAMAGE_MARK_SIZE) {
    if (rd16(c, c.edi) == free_mark) {
      c.cf = false;
      return recomp::guest_return(c);
    }
  }
  c.cf = true;
  recomp::guest_return(c);
}

template <class L>
void add_damage_mark(CpuState& c) {
  constexpr recomp::Routine self = L::add_damage_mark;
  recomp::function_entry(c, self);
  push32(c, c.eax);
  push32(c, c.ebx);
  push32(c, c.ecx);
  push32(c, c.edx);
  GUEST_CALL(c, L::find_free_damage_mark, return_point(self, 1));
  c.edx = pop32(c);
  c.ecx = pop32(c);
  c.ebx = pop32(c);
  c.eax = pop32(c);
  if (c.cf) return recomp::guest_return(c);
  const u32 mark = c.edi;
  wr8(c, mark + DamageMark::flags, 0);
  wr16(c, mark + DamageMark::x, ax(c));
  wr16(c, mark + DamageMark::y, recomp::bx(c));
  if (static_cast<i16>(c.ecx) < 0) {
    recomp::set_cx(c, static_cast<u16>(-static_cast<i16>(c.ecx)));
    wr8(c, mark + DamageMark::flags, DamageMark::loops);
  }
  wr16(c, mark + DamageMark::image, static_cast<u16>(c.ecx));
  wr16(c, mark + DamageMark::threshold, static_cast<u16>(c.edx));
  wr8(c, mark + DamageMark::frames, static_cast<u8>(get(c, L::working_point_x)));
  wr8(c, mark + DamageMark::delay_reload, static_cast<u8>(get(c, L::working_point_y)));
  wr8(c, mark + DamageMark::delay, static_cast<u8>(get(c, L::working_point_y)));
  wr8(c, mark + DamageMark::frame, 0);
  c.cf = false;
  recomp::guest_return(c);
}

template <class L>
void add_damage_marks_from_template(CpuState& c) {
  constexpr recomp::Routine self = L::add_damage_marks_from_template;
  recomp::function_entry(c, self);
  recomp::push_all_registers(c);
  put(c, L::damage_mark_anchor_x, ax(c));
  put(c, L::damage_mark_anchor_y, recomp::bx(c));
  put(c, L::damage_mark_scale, static_cast<u16>(c.ecx));
  put(c, L::damage_mark_table, c.edi);
  while (next_template_entry(c)) {
    if (!add_template_entry<L>(c, self, 1, get(c, L::damage_mark_anchor_x), get(c, L::damage_mark_anchor_y),
                               get(c, L::damage_mark_scale), get(c, L::damage_mark_table), true))
      return;
    recomp::service_check(c);
  }
  recomp::pop_all_registers(c);
  recomp::guest_return(c);
}

template <class L>
void set_up_base_damage_marks(CpuState& c) {
  constexpr recomp::Routine self = L::set_up_base_damage_marks;
  recomp::function_entry(c, self);
  for (u32 i = 0; i < BASE_COUNT; ++i) {
    recomp::set_ax(c, rd16(c, L::base_hit_values + 4 * i));
    recomp::set_dx(c, 0);
    recomp::set_bx(c, base_scale_divisor);
    recomp::divide_u16(c, base_scale_divisor);
    wr16(c, L::base_damage_mark_scales + 2 * i, ax(c));
  }
  for (u32 i = 0; i < BASE_COUNT; ++i) {
    c.esi = L::base_damage_mark_template;
    const u16 x = rd16(c, L::base_positions + 4 * i), y = rd16(c, L::base_positions + 4 * i + 2);
    const u16 scale = rd16(c, L::base_damage_mark_scales + 2 * i);
    while (next_template_entry(c)) {
      if (!add_template_entry<L>(c, self, 1, x, y, scale, L::base_damage_marks + i * DAMAGE_MARK_TABLE_SIZE, false))
        return;
      recomp::service_check(c);
    }
  }
  recomp::guest_return(c);
}

template <class L>
void update_damage_marks(CpuState& c) {
  recomp::function_entry(c, L::update_damage_marks);
  recomp::push_all_registers(c);
  put(c, L::damage_mark_level, ax(c));
  const bool went_on = for_each_used_mark(c, c.edi, [&c](u32 mark) {
    const u8 flags = rd8(c, mark + DamageMark::flags);
    if (flags & DamageMark::finished) return true;
    if (flags & DamageMark::active) return step_lit_mark<L>(c, mark);
    return light_mark_if_reached<L>(c, mark);
  });
  if (!went_on) return;
  recomp::pop_all_registers(c);
  recomp::guest_return(c);
}

template <class L>
void deactivate_damage_marks(CpuState& c) {
  recomp::function_entry(c, L::deactivate_damage_marks);
  recomp::push_all_registers(c);
  put(c, L::damage_mark_level, ax(c));
  const u16 level = ax(c);
  (void)for_each_used_mark(c, c.edi, [&c, level](u32 mark) {
    const u8 flags = rd8(c, mark + DamageMark::flags);
    const i16 threshold = static_cast<i16>(rd16(c, mark + DamageMark::threshold));
    if ((flags & DamageMark::finished) || !(flags & DamageMark::active) || threshold == -2) return true;
    if (level <= magnitude(threshold)) wr8(c, mark + DamageMark::flags, flags & ~DamageMark::active);
    return true;
  });
  recomp::pop_all_registers(c);
  recomp::guest_return(c);
}

KOLV_FOR_BOTH_RELEASES(clear_damage_marks)
KOLV_FOR_BOTH_RELEASES(find_free_damage_mark)
KOLV_FOR_BOTH_RELEASES(add_damage_mark)
KOLV_FOR_BOTH_RELEASES(add_damage_marks_from_template)
KOLV_FOR_BOTH_RELEASES(set_up_base_damage_marks)
KOLV_FOR_BOTH_RELEASES(update_damage_marks)
KOLV_FOR_BOTH_RELEASES(deactivate_damage_marks)

}  // namespace kolv
