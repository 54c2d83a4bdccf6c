// Steps that the effect kinds share: the spawn wrappers' jump into
// spawn_effects, the common start of the spread-piece init routines, the
// map position of an ending record, and the sound and impact requests of
// the end routines.
#pragma once

#include "effects/effect_records.h"
#include "layout/layout.h"

namespace kolv::effect_kinds {

// A spawn wrapper: names its init routine and continues in spawn_effects,
// which returns to the wrapper's caller.
template <class L>
void spawn_through(CpuState& c, recomp::Routine self, recomp::Routine init) {
  recomp::function_entry(c, self);
  put(c, L::effect_init_routine, init.address);
  recomp::enter_guest_function(c, L::spawn_effects.address);
}

// A forced spawn: effects_off is cleared around one spawn_effects and
// restored from the byte kept on the guest stack, so the records are made
// even while effects are off.
template <class L>
void spawn_forced(CpuState& c, recomp::Routine self, recomp::Routine init) {
  recomp::function_entry(c, self);
  recomp::set_al(c, get(c, L::effects_off));
  recomp::push32(c, c.eax);
  put(c, L::effects_off, 0);
  put(c, L::effect_init_routine, init.address);
  GUEST_CALL(c, L::spawn_effects, recomp::return_point(self, 1));
  c.eax = recomp::pop32(c);
  put(c, L::effects_off, recomp::al(c));
  recomp::guest_return(c);
}

// The blend phase draw that most kinds make last: a step of -32..31 (a
// step of 0 becomes 6 where `zero_becomes_6`).
template <class L>
[[nodiscard]] bool draw_phase(CpuState& c, u32 r, u32 return_address, bool zero_becomes_6 = false) {
  GUEST_CALL_OR(c, L::random_next, return_address, false);
  u16 step = static_cast<u16>((recomp::al(c) & 63u) - 32u);
  if (zero_becomes_6 && step == 0) step = 6;
  recomp::wr16(c, r + EffectRecord::phase_step, step);
  recomp::wr16(c, r + EffectRecord::phase, 0);
  return true;
}

// The lift of the wide kinds from the low byte of a draw: (v AND 15) - 3 as
// a signed byte, at least 3, upward.
inline u8 wide_lift(u8 v) {
  i8 a = static_cast<i8>((v & 15u) - 3u);
  if (a < 3) a = 3;
  return static_cast<u8>(-a);
}

// The init routine of the wide kinds (four draws): the frame, a spread of
// -20..18 in each direction, the lift, period 1 with a first count of 3, a
// life of 500 passes and the phase draw.
template <class L>
void init_wide_kind(CpuState& c, recomp::Routine self, recomp::Routine end) {
  recomp::function_entry(c, self);
  const u32 r = c.ebp;
  GUEST_CALL(c, L::random_next, recomp::return_point(self, 1));
  recomp::wr8(c, r + EffectRecord::frame, recomp::al(c) & 3u);
  GUEST_CALL(c, L::random_next, recomp::return_point(self, 2));
  const auto spread = [](u8 v) { return static_cast<u8>((v & 31u) + ((v >> 2) & 7u) - 20u); };
  recomp::wr8(c, r + EffectRecord::vx, spread(recomp::al(c)));
  recomp::wr8(c, r + EffectRecord::vy, spread(recomp::ah(c)));
  recomp::set_bx(c, (recomp::ax(c) >> 2) & 0x0707u);
  GUEST_CALL(c, L::random_next, recomp::return_point(self, 3));
  recomp::wr8(c, r + EffectRecord::vz, wide_lift(recomp::al(c)));
  recomp::wr8(c, r + EffectRecord::period, 1);
  recomp::wr8(c, r + EffectRecord::period_count, 3);
  recomp::wr32(c, r + EffectRecord::end_routine, end.address);
  recomp::wr16(c, r + EffectRecord::lifetime, 500);
  if (!draw_phase<L>(c, r, recomp::return_point(self, 4))) return;
  recomp::guest_return(c);
}

// A landed piece becomes a 21-pass explosion animation rising just above
// the ground; its other fields (the horizontal drift above all) stay.
template <class L>
void become_explosion(CpuState& c, u32 r) {
  recomp::wr16(c, r + EffectRecord::image, L::explosion_image);
  recomp::wr16(c, r + EffectRecord::lifetime, 21);
  recomp::wr8(c, r + EffectRecord::frame, 0);
  recomp::wr8(c, r + EffectRecord::last_frame, 7);
  recomp::wr8(c, r + EffectRecord::anim_count, 2);
  recomp::wr8(c, r + EffectRecord::anim_delay, 2);
  recomp::wr32(c, r + EffectRecord::end_routine, L::free_effect_record.address);
  recomp::wr16(c, r + EffectRecord::phase_step, 0);
  recomp::wr8(c, r + EffectRecord::vz, static_cast<u8>(-5));
  recomp::wr16(c, r + EffectRecord::z, static_cast<u16>(-1));
}

// The parameters of an explosion's debris burst, then of its small pieces
// (the spawn point and the last frame stay).
template <class L>
void explosion_debris_parameters(CpuState& c, u16 x, u16 y) {
  put(c, L::effect_point_x, x - 152u);
  put(c, L::effect_point_y, y - 84u);
  put(c, L::effect_param_anim_delay, 0);
  put(c, L::effect_param_flags, 12);
  put(c, L::effect_param_draw_flags, 0);
  put(c, L::effect_param_image, L::exploding_burst_image);
  put(c, L::effect_param_last_frame, 5);
}
template <class L>
void explosion_piece_parameters(CpuState& c) {
  put(c, L::effect_param_anim_delay, 0);
  put(c, L::effect_param_flags, 4);
  put(c, L::effect_param_draw_flags, 0);
  put(c, L::effect_param_image, L::height_sized_effect_image);
}

// The first three draws of the spread pieces: the frame, a spread base
// (kept in BL and BH) and the spread, giving vx and vy in -12..10. Uses the
// call sites 1 to 3 of `self`.
template <class L>
[[nodiscard]] bool draw_frame_and_spread(CpuState& c, u32 r, recomp::Routine self) {
  GUEST_CALL_OR(c, L::random_next, recomp::return_point(self, 1), false);
  recomp::wr8(c, r + EffectRecord::frame, c.eax & 3u);
  GUEST_CALL_OR(c, L::random_next, recomp::return_point(self, 2), false);
  recomp::set_bl(c, recomp::al(c) & 15u);
  recomp::set_bh(c, recomp::ah(c) & 15u);
  GUEST_CALL_OR(c, L::random_next, recomp::return_point(self, 3), false);
  recomp::wr8(c, r + EffectRecord::vx, recomp::bl(c) + (recomp::al(c) & 7u) - 12u);
  recomp::wr8(c, r + EffectRecord::vy, recomp::bh(c) + (recomp::ah(c) & 7u) - 12u);
  return true;
}

// The map position of the record the update pass is ending: its origin plus
// the projection of this pass (16-bit sums).
struct MapPoint {
  u16 x, y;
};
template <class L>
MapPoint ending_position(CpuState& c, u32 r) {
  return {static_cast<u16>(recomp::rd16(c, r + EffectRecord::origin_x) + recomp::rd16(c, L::effect_project_out)),
          static_cast<u16>(recomp::rd16(c, r + EffectRecord::origin_y) + recomp::rd16(c, L::effect_project_out + 2))};
}

// A sound request: the result byte is 255 unless sound effects are on and
// the request answers. The DOS release keeps EAX around its request, the
// Windows release every register.
template <class L>
[[nodiscard]] bool request_sound(CpuState& c, u32 sound, u32 return_address) {
  put(c, L::last_sound_result, 255);
  if (get(c, L::sound_effects_on) == 0) return true;
  if constexpr (L::is_dos) {
    recomp::push32(c, c.eax);
    c.eax = sound;
    GUEST_CALL_OR(c, L::play_sound_effect_dos, return_address, false);
    put(c, L::last_sound_result, recomp::al(c));
    c.eax = recomp::pop32(c);
  } else {
    recomp::push_all_registers(c);
    recomp::push_arguments(c, {sound});
    GUEST_CALL_OR(c, L::play_sound_effect_win, return_address, false);
    c.esp += 4;
    put(c, L::last_sound_result, recomp::al(c));
    recomp::pop_all_registers(c);
  }
  return true;
}

// A sound request that waits for the impact sound latch and sets it,
// whether sound effects allowed the request or not.
template <class L>
[[nodiscard]] bool request_latched_sound(CpuState& c, u32 sound, u32 return_address) {
  if (get(c, L::impact_sound_latch) != 0) return true;
  recomp::push_all_registers(c);
  GUEST_GO_ON_OR(request_sound<L>(c, sound, return_address), false);
  recomp::pop_all_registers(c);
  put(c, L::impact_sound_latch, 1);
  return true;
}

// An impact at a map point made by an effect, through apply_impact_at_point
// or the area form spawn_impacts_around_object; with `own_sound` the impact
// makes no sound of its own.
template <class L>
[[nodiscard]] bool effect_impact(CpuState& c, MapPoint at, u8 strength, bool own_sound, u32 return_address,
                                 recomp::Routine impact = L::apply_impact_at_point) {
  recomp::set_ax(c, at.x);
  recomp::set_bx(c, at.y);
  recomp::set_dl(c, strength);
  if (own_sound) put(c, L::impact_sound_off, 1);
  put(c, L::impact_from_effect, 1);
  GUEST_CALL_OR(c, impact, return_address, false);
  put(c, L::impact_from_effect, 0);
  if (own_sound) put(c, L::impact_sound_off, 0);
  return true;
}

// The same with every register saved around it.
template <class L>
[[nodiscard]] bool saved_effect_impact(CpuState& c, MapPoint at, u8 strength, bool own_sound, u32 return_address,
                                       recomp::Routine impact = L::apply_impact_at_point) {
  recomp::push_all_registers(c);
  GUEST_GO_ON_OR(effect_impact<L>(c, at, strength, own_sound, return_address, impact), false);
  recomp::pop_all_registers(c);
  return true;
}

// Whether a point is on the screen (is_on_screen clears the carry).
template <class L>
[[nodiscard]] bool test_on_screen(CpuState& c, MapPoint at, bool& on_screen, u32 return_address) {
  recomp::set_ax(c, at.x);
  recomp::set_bx(c, at.y);
  GUEST_CALL_OR(c, L::is_on_screen, return_address, false);
  on_screen = !c.cf;
  return true;
}

// Where a piece comes down: off the map, on a soft-landing terrain code
// (9, 42, 38, 40 or 39) or on firm ground.
enum class Landing { off_map, soft, firm };
inline constexpr u8 soft_landing_codes[] = {9, 42, 38, 40, 39};
inline constexpr u8 terrain_code_mask = 0x7F;
// From a cell of the tile map's first layer to its terrain code.
inline constexpr u32 terrain_layer_offset = 0x4000;
inline constexpr u32 tile_map_cells = 0x4000;

template <class L>
[[nodiscard]] bool landing_terrain(CpuState& c, MapPoint at, Landing& landing, u32 return_address) {
  recomp::set_ax(c, at.x);
  recomp::set_bx(c, at.y);
  GUEST_CALL_OR(c, L::tile_cell_address, return_address, false);
  if (c.esi - L::tile_map >= tile_map_cells) {
    landing = Landing::off_map;
    return true;
  }
  const u8 code = recomp::rd8(c, c.esi + terrain_layer_offset) & terrain_code_mask;
  landing = Landing::firm;
  for (u8 soft : soft_landing_codes)
    if (code == soft) landing = Landing::soft;
  return true;
}

// Frees the record; with `end` its end routine becomes free_effect_record
// first.
template <class L>
void free_record(CpuState& c, u32 r, bool end) {
  if (end) recomp::wr32(c, r + EffectRecord::end_routine, L::free_effect_record.address);
  recomp::wr16(c, r + EffectRecord::x, effect_free);
}

// A count of pieces by the effect detail setting: `counts` for 0, 1 and 2,
// the last for any other value.
template <class L>
u32 count_by_detail(CpuState& c, const u32 (&counts)[4]) {
  const u8 detail = get(c, L::effects_detail_level);
  return counts[detail < 3 ? detail : 3];
}

}  // namespace kolv::effect_kinds
