// Impact marks after they are made. Each frame every mark in view goes into
// the sprite draw list (the strong ones of a high detail setting with an
// extension entry that raises and enlarges the image), and on every second
// frame it ages: a count-down mark counts down to 0, the others count up,
// blast the objects around them when they reach frame 3 and end with their
// animation. A blast removes the movers next to the mark and hurts the
// objects in a small rectangle under it, sparing the causing side.
#include "impacts/impact_mark_pass.h"

#include "core_services/object_record.h"
#include "impacts/destruction_visuals.h"
#include "impacts/impact_at_point.h"
#include "impacts/impact_marks.h"

namespace kolv {

using recomp::ax;
using recomp::bh;
using recomp::bl;
using recomp::bx;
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

constexpr u32 covering_size = 16;  // a bit-0 mark covers 16 pixels right and down from its point
constexpr i16 view_margin = -32;
constexpr u8 no_side = 255, no_shooter = 255;
constexpr u8 strong_mark = 48;     // above it (signed) a high detail setting draws the extended form
constexpr u8 large_bit0_mark = 24;  // above it (signed) bit-0 marks take the large set
constexpr u16 plain_attributes = 0xF0FF, extended_marker = 0xFFFF;
constexpr u8 blast_frame = 3, short_mark_frames = 7, plain_mark_frames = 12;
constexpr u16 hit_particle_image = 250;  // both releases

enum Site : u32 {
  movers = 1,
  rectangle,
  engagement,
  id_list,
  same_region,
  particles,
  damage,
  destruction,
  orders_step,
  target_marked,
  quiet_destruction,
  quiet_orders_step,
  debris,
};

template <class L>
constexpr u32 at(Site site) {
  return return_point(L::update_impact_mark, site);
}

// The first half of a mark's frame: its image into the draw list when it is
// in view and the lists have room.
template <class L>
void draw_impact_mark(CpuState& c) {
  const u32 mark = c.ebp;
  recomp::set_ax(c, rd16(c, mark + ImpactMark::x) - get(c, L::camera_x));
  const auto sx = static_cast<i16>(ax(c));
  if (sx < view_margin || sx >= static_cast<i16>(get(c, L::view_width))) return;
  recomp::set_bx(c, rd16(c, mark + ImpactMark::y) - get(c, L::camera_y));
  const auto sy = static_cast<i16>(bx(c));
  if (sy <= view_margin || sy >= static_cast<i16>(get(c, L::view_height))) return;
  if (get(c, L::sprite_lists_full) != 0 || c.edi >= L::sprite_draw_list_limit ||
      get(c, L::sprite_part_area_end) >= L::sprite_part_area_limit) {
    put(c, L::sprite_lists_full, 1);
    return;
  }
  const u8 frame = rd8(c, mark + ImpactMark::frame);
  const u8 strength = rd8(c, mark + ImpactMark::strength);
  const u8 flags = rd8(c, mark + ImpactMark::flags);
  const u16 y_offset = (flags & ImpactMark::short_kind) != 0 ? 0 : rd8(c, L::impact_mark_y_offsets + frame);
  const auto screen_y = static_cast<u16>(sy + y_offset + 16);
  wr16(c, c.edi, ax(c));
  wr16(c, c.edi + 2, screen_y);
  const bool extended = static_cast<int8_t>(get(c, L::effects_detail_level)) > 1 &&
                        static_cast<int8_t>(strength) > static_cast<int8_t>(strong_mark);
  if (!extended) {
    u16 base = L::plain_impact_mark_image;
    if ((flags & ImpactMark::short_kind) != 0)
      base = L::short_impact_mark_image;
    else if ((flags & ImpactMark::spray_kind) != 0)
      base = static_cast<int8_t>(strength) <= static_cast<int8_t>(large_bit0_mark) ? get(c, L::impact_mark_small_image)
                                                                                   : get(c, L::impact_mark_large_image);
    wr16(c, c.edi + 4, frame + base);
    wr16(c, c.edi + 6, plain_attributes);
    c.edi += 8;
    return;
  }
  const u32 part = get(c, L::sprite_part_area_end);
  wr16(c, c.edi + 4, part - L::sprite_part_area);
  wr16(c, c.edi + 6, extended_marker);
  c.edi += 8;
  const u16 base = (flags & ImpactMark::spray_kind) != 0 ? get(c, L::impact_mark_large_image) : L::plain_impact_mark_image;
  const u8 step = static_cast<u8>(strength - strong_mark) >> 3;
  wr16(c, part, ax(c));
  wr16(c, part + 2, screen_y - 16 - 2 * step);
  wr16(c, part + 4, frame + base);
  wr8(c, part + 6, static_cast<u8>(-step));
  wr8(c, part + 7, 1);
  put(c, L::sprite_part_area_end, part + 16);
}

// The shooter takes note of the object it hit, through the engagement and
// the computer player's lists.
template <class L>
[[nodiscard]] bool engage_shooter(CpuState& c) {
  const u32 hit = c.ebp;
  recomp::push_all_registers(c);
  c.esi = object_record<L>(bh(c));
  put(c, L::scratch_pointer, c.esi);
  GUEST_CALL_OR(c, L::update_object_engagement, at<L>(engagement), false);
  recomp::pop_all_registers(c);
  recomp::push_all_registers(c);
  recomp::set_dh(c, bh(c));
  GUEST_CALL_OR(c, L::add_unit_to_id_list, at<L>(id_list), false);
  c.esi = hit;
  c.ebp = get(c, L::scratch_pointer);
  GUEST_CALL_OR(c, L::scan_units_in_same_region, at<L>(same_region), false);
  recomp::pop_all_registers(c);
  return true;
}

// A destroyed object of mode 2: its destruction effects without a sound,
// one orders step and more debris whatever the effects switch says.
template <class L>
[[nodiscard]] bool destroy_quietly(CpuState& c) {
  recomp::push_all_registers(c);
  put(c, L::suppress_destruction_sound, 1);
  GUEST_CALL_OR(c, L::spawn_destruction_effects, at<L>(quiet_destruction), false);
  put(c, L::suppress_destruction_sound, 0);
  recomp::set_ax(c, rd16(c, c.ebp + ObjectRecord::x));
  recomp::set_bx(c, rd16(c, c.ebp + ObjectRecord::y));
  push32(c, c.eax);
  push32(c, c.ebx);
  GUEST_CALL_OR(c, L::step_object_orders_saving_registers, at<L>(quiet_orders_step), false);
  c.ebx = pop32(c);
  c.eax = pop32(c);
  recomp::push_all_registers(c);
  put(c, L::effect_point_x, ax(c) - 154u);
  put(c, L::effect_point_y, bx(c) - 80u);
  put(c, L::effect_param_anim_delay, 0);
  put(c, L::effect_param_flags, 12);
  put(c, L::effect_param_draw_flags, rd8(c, c.ebp + ObjectRecord::flags98) & 3);
  put(c, L::effect_param_image, L::destruction_debris_image);
  put(c, L::effect_param_last_frame, 5);
  recomp::set_cx(c, count_by_detail<L>(c, 2));
  GUEST_CALL_OR(c, L::spawn_effects_forced, at<L>(debris), false);
  recomp::pop_all_registers(c);
  recomp::pop_all_registers(c);
  return true;
}

// One object of the blast's rectangle (EBP), with DH = damage, BL = the
// spared side and BH = the shooter's index.
template <class L>
[[nodiscard]] bool blast_object(CpuState& c) {
  const u8 side_flags = rd8(c, c.ebp + ObjectRecord::side_flags);
  if ((side_flags & present_on_map) == 0) return true;
  if (bl(c) != no_side) {
    if ((side_flags & side_mask) == bl(c)) return true;
    if (bh(c) != no_shooter) GUEST_GO_ON_OR(engage_shooter<L>(c), false);
  }
  const bool mode_1 = rd8(c, c.ebp + ObjectRecord::mode) == 1;
  if (!mode_1 && rd8(c, c.ebp + ObjectRecord::state) == BLAST_PROOF_STATE) return true;
  if (mode_1) {
    GUEST_GO_ON_OR(
        hit_particles<L>(c, hit_particle_image, count_by_detail<L>(c, 4), L::spawn_small_pieces, at<L>(particles)),
        false);
    GUEST_CALL_OR(c, blast_damage_routine<L>(), at<L>(damage), false);
    if (!c.sf) return true;
    GUEST_CALL_OR(c, L::spawn_destruction_effects, at<L>(destruction), false);
    push32(c, c.esi);
    push32(c, c.edx);
    push32(c, c.ebx);
    GUEST_CALL_OR(c, L::step_object_orders_saving_registers, at<L>(orders_step), false);
    c.ebx = pop32(c);
    c.edx = pop32(c);
    c.esi = pop32(c);
    return true;
  }
  GUEST_GO_ON_OR(
      hit_particles<L>(c, hit_particle_image, count_by_detail<L>(c, 1), L::spawn_low_small_pieces, at<L>(particles)),
      false);
  GUEST_CALL_OR(c, blast_damage_routine<L>(), at<L>(damage), false);
  if (!c.sf) return true;
  if (rd8(c, c.ebp + ObjectRecord::mode) == 2) return destroy_quietly<L>(c);
  recomp::push_all_registers(c);
  GUEST_CALL_OR(c, L::mark_impact_target, at<L>(target_marked), false);
  recomp::pop_all_registers(c);
  return true;
}

// The blast of a mark reaching frame 3: the movers next to it are removed
// and the objects in the rectangle from (x - 6, y + 10) to (x + 38, y + 42)
// are hurt by the mark's strength. EDI comes back as it was.
template <class L>
[[nodiscard]] bool run_impact_mark_blast(CpuState& c) {
  const u32 mark = c.ebp;
  const u16 x = rd16(c, mark + ImpactMark::x), y = rd16(c, mark + ImpactMark::y);
  recomp::set_ax(c, x - 6u);
  recomp::set_bx(c, y + 10u);
  recomp::set_cx(c, x + 38u);
  recomp::set_dx(c, y + 42u);
  GUEST_CALL_OR(c, L::hit_movers_near_point, at<L>(movers), false);
  push32(c, c.edi);
  push32(c, c.ebp);
  GUEST_CALL_OR(c, L::collect_objects_in_rectangle, at<L>(rectangle), false);
  c.ebp = pop32(c);
  recomp::set_dl(c, OBJECT_RECORD_SIZE);
  recomp::set_dh(c, rd8(c, mark + ImpactMark::strength));
  recomp::set_bl(c, rd8(c, mark + ImpactMark::side));
  recomp::set_bh(c, rd8(c, mark + ImpactMark::shooter));
  GUEST_GO_ON_OR(for_each_object_in_rectangle<L>(c, blast_object<L>), false);
  c.edi = pop32(c);
  return true;
}

// The second half of a mark's frame: it ages on frames on which the half
// rate tick is clear, blasts on reaching frame 3 and is freed at the end of
// its animation (signed byte comparisons).
template <class L>
[[nodiscard]] bool age_impact_mark(CpuState& c) {
  if (get(c, L::scan_variant_flag) != 0) return true;
  const u32 mark = c.ebp;
  const u8 flags = rd8(c, mark + ImpactMark::flags);
  u8 frame = rd8(c, mark + ImpactMark::frame);
  if ((flags & ImpactMark::count_down_kind) != 0) {
    wr8(c, mark + ImpactMark::frame, --frame);
    if (frame == 0) wr16(c, mark + ImpactMark::x, free_impact_mark);
    return true;
  }
  wr8(c, mark + ImpactMark::frame, ++frame);
  if (frame == blast_frame) return run_impact_mark_blast<L>(c);
  u8 frames = plain_mark_frames;
  if ((flags & ImpactMark::spray_kind) != 0) {
    const auto strength = static_cast<int8_t>(rd8(c, mark + ImpactMark::strength));
    frames = static_cast<u8>(strength <= static_cast<int8_t>(large_bit0_mark) ? get(c, L::impact_mark_small_frames)
                                                                             : get(c, L::impact_mark_large_frames));
  } else if ((flags & ImpactMark::short_kind) != 0) {
    frames = short_mark_frames;
  }
  if (static_cast<int8_t>(frame) >= static_cast<int8_t>(frames)) wr16(c, mark + ImpactMark::x, free_impact_mark);
  return true;
}

// The mark effect over a new short mark, all registers kept.
template <class L>
[[nodiscard]] bool show_mark_effect(CpuState& c, u16 x, u16 y) {
  recomp::push_all_registers(c);
  put(c, L::effect_point_x, x - 152u);
  put(c, L::effect_point_y, y - 84u);
  put(c, L::effect_param_image, L::impact_mark_effect_image);
  put(c, L::effect_param_anim_delay, 0);
  put(c, L::effect_param_flags, 12);
  put(c, L::effect_param_draw_flags, 0);
  put(c, L::effect_param_last_frame, 7);
  c.ecx = 1;
  GUEST_CALL_OR(c, L::spawn_low_fragments_forced, return_point(L::add_impact_mark, 3), false);
  recomp::pop_all_registers(c);
  return true;
}

}  // namespace

template <class L>
u32 count_by_detail(CpuState& c, u32 least) {
  const u8 level = get(c, L::effects_detail_level);
  return least << (level < 3 ? level : 3);
}

template <class L>
void add_impact_mark(CpuState& c) {
  constexpr recomp::Routine self = L::add_impact_mark;
  recomp::function_entry(c, self);
  recomp::push_all_registers(c);
  GUEST_CALL(c, L::find_impact_mark_at_point, return_point(self, 1));
  recomp::pop_all_registers(c);
  if (c.cf) return recomp::guest_return(c);
  // The slot search counts in ECX; the caller gets its ECX back.
  const u32 ecx = c.ecx;
  GUEST_CALL(c, L::find_free_impact_mark, return_point(self, 2));
  c.ecx = ecx;
  if (c.cf) return recomp::guest_return(c);
  const u32 mark = c.edi;
  wr8(c, mark + ImpactMark::flags, ImpactMark::short_kind);
  wr16(c, mark + ImpactMark::x, ax(c));
  wr16(c, mark + ImpactMark::y, bx(c));
  wr8(c, mark + ImpactMark::frame, 0);
  wr8(c, mark + ImpactMark::strength, 0);
  const bool sourced = c.ebp != 0xFFFFFFFFu;
  wr8(c, mark + ImpactMark::side, sourced ? rd8(c, c.ebp + ImpactSource::side) & side_mask : no_side);
  wr8(c, mark + ImpactMark::shooter, sourced ? rd8(c, c.ebp + ImpactSource::shooter) : no_shooter);
  if (!show_mark_effect<L>(c, ax(c), bx(c))) return;
  c.cf = 0;
  recomp::guest_return(c);
}

template <class L>
void find_impact_mark_at_point(CpuState& c) {
  constexpr recomp::Routine self = L::find_impact_mark_at_point;
  recomp::function_entry(c, self);
  recomp::push_all_registers(c);
  put(c, L::scratch_pointer, ax(c));
  put(c, L::scratch_pointer_2, bx(c));
  bool hit = false;
  c.edi = L::impact_mark_table;
  for (c.ecx = IMPACT_MARK_SLOTS; c.ecx != 0 && !hit;
       --c.ecx, c.edi += IMPACT_MARK_SLOT_SIZE, recomp::service_check(c)) {
    if (rd16(c, c.edi + ImpactMark::x) == free_impact_mark ||
        (rd8(c, c.edi + ImpactMark::flags) & ImpactMark::spray_kind) == 0)
      continue;
    push32(c, c.edi);
    push32(c, c.ecx);
    c.eax = rd16(c, c.edi + ImpactMark::x);
    c.ebx = rd16(c, c.edi + ImpactMark::y);
    c.ecx = c.eax + covering_size;
    c.edx = c.ebx + covering_size;
    c.esi = get(c, L::scratch_pointer);
    c.edi = get(c, L::scratch_pointer_2);
    GUEST_CALL(c, L::point_in_rectangle, return_point(self, 1));
    hit = c.cf != 0;
    c.ecx = pop32(c);
    c.edi = pop32(c);
  }
  recomp::pop_all_registers(c);
  c.cf = hit;
  recomp::guest_return(c);
}

template <class L>
void spawn_point_effects(CpuState& c) {
  recomp::function_entry(c, L::spawn_point_effects);
  c.ecx &= 15;
  if (c.ecx == 0) c.ecx = 1;
  recomp::set_ax(c, ax(c) - 160u);
  recomp::set_bx(c, bx(c) - 92u);
  put(c, L::effect_point_x, ax(c));
  put(c, L::effect_point_y, bx(c));
  put(c, L::effect_param_image, L::effect_burst_image);
  put(c, L::effect_param_anim_delay, 0);
  put(c, L::effect_param_flags, 12);
  put(c, L::effect_param_draw_flags, 0);
  put(c, L::effect_param_last_frame, 0);
  GUEST_CALL(c, L::spawn_slant_fragments_forced, return_point(L::spawn_point_effects, 1));
  recomp::guest_return(c);
}

template <class L>
void update_impact_mark(CpuState& c) {
  recomp::function_entry(c, L::update_impact_mark);
  draw_impact_mark<L>(c);
  if (!age_impact_mark<L>(c)) return;
  recomp::guest_return(c);
}

KOLV_FOR_BOTH_RELEASES(add_impact_mark)
KOLV_FOR_BOTH_RELEASES(find_impact_mark_at_point)
KOLV_FOR_BOTH_RELEASES(spawn_point_effects)
KOLV_FOR_BOTH_RELEASES(update_impact_mark)
template u32 count_by_detail<Dos>(CpuState&, u32);
template u32 count_by_detail<Win>(CpuState&, u32);

}  // namespace kolv
