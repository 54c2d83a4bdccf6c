// Debris kinds. init_debris draws two values (the spread and the lift); the
// derived kinds draw one more for their blend phase step.
#include "effects/debris.h"

#include "effects/effect_kinds.h"
#include "effects/effect_records.h"
#include "effects/small_pieces.h"

namespace kolv {
namespace {

using recomp::rd16;
using recomp::rd8;
using recomp::wr16;
using recomp::wr32;
using recomp::wr8;
using R = EffectRecord;
using effect_kinds::draw_phase;
using effect_kinds::spawn_forced;
using effect_kinds::spawn_through;

// The four derived kinds of period 4: init_debris, a lift 2 higher, the
// phase draw, then the period, the end and a life of 400 passes.
template <class L>
void init_period4_debris(CpuState& c, recomp::Routine self, recomp::Routine end, bool zero_becomes_6 = false) {
  // EBP holds the address of the record, as in the other init routines. init_debris has to run
  // first, since it writes the period, end routine and lifetime that are replaced below.
  recomp::function_entry(c, self);
  const u32 r = c.ebp;
  GUEST_CALL(c, L::init_debris, recomp::return_point(self, 1));
  // init_debris leaves -2 to -5 here, so the result is -4 to -7. Negative values point up.
  wr8(c, r + R::vz, rd8(c, r + R::vz) - 2u);
  if (!draw_phase<L>(c, r, recomp::return_point(self, 2), zero_becomes_6)) return;
  wr8(c, r + R::period, 4);
  // The counter starts with a full period, so the two fields are set together.
  wr8(c, r + R::period_count, 4);
  wr32(c, r + R::end_routine, end.address);
  wr16(c, r + R::lifetime, 400);
  recomp::guest_return(c);
}

// The shift works on the signed byte and rounds down: -16 becomes -8, 15 becomes 7, and -1 stays
// -1.
u8 halved(u8 v) { return static_cast<u8>(static_cast<i8>(v) >> 1); }

}  // namespace

// The spawn routines differ only in the helper they use and in the two routines they name: their
// own and the init routine for the new record.
template <class L>
void spawn_effects_forced(CpuState& c) {
  spawn_forced<L>(c, L::spawn_effects_forced, L::init_debris);
}

// The common base of the kinds that call it: they run it first and then overwrite what differs. A
// change to a default here therefore reaches those that keep it, such as the period of 3 in the
// bursting kind.
template <class L>
void init_debris(CpuState& c) {
  constexpr recomp::Routine self = L::init_debris;
  recomp::function_entry(c, self);
  const u32 r = c.ebp;
  wr8(c, r + R::frame, 0);
  GUEST_CALL(c, L::random_next, recomp::return_point(self, 1));
  // Five random bits less 16 give -16 to 15: an AL of 0x25 leaves 5, and so -11. The vertical
  // value takes its bits from AH of the same draw.
  wr8(c, r + R::vx, (recomp::al(c) & 31u) - 16u);
  wr8(c, r + R::vy, (recomp::ah(c) & 31u) - 16u);
  GUEST_CALL(c, L::random_next, recomp::return_point(self, 2));
  // Gives -2 to -5: an AL of 7 leaves 3, and so -5.
  wr8(c, r + R::vz, static_cast<u32>(-2) - (recomp::al(c) & 3u));
  wr8(c, r + R::period, 3);
  wr8(c, r + R::period_count, 3);
  // Plain debris has no closing effect; its record is simply freed.
  wr32(c, r + R::end_routine, L::free_effect_record.address);
  wr16(c, r + R::lifetime, 200);
  recomp::guest_return(c);
}

template <class L>
void spawn_exploding_debris(CpuState& c) {
  spawn_through<L>(c, L::spawn_exploding_debris, L::init_exploding_debris);
}

// Trades spread for height: a fixed, strong lift and half the sideways speed, -8 to 7, with a
// shorter life of 60 passes.
template <class L>
void init_exploding_debris(CpuState& c) {
  constexpr recomp::Routine self = L::init_exploding_debris;
  recomp::function_entry(c, self);
  const u32 r = c.ebp;
  GUEST_CALL(c, L::init_debris, recomp::return_point(self, 1));
  // Replaces the lift that init_debris drew. That draw still takes place, so the random sequence
  // moves on as for the other kinds.
  wr8(c, r + R::vz, static_cast<u8>(-13));
  wr8(c, r + R::vx, halved(rd8(c, r + R::vx)));
  wr8(c, r + R::vy, halved(rd8(c, r + R::vy)));
  wr8(c, r + R::period, 1);
  wr8(c, r + R::period_count, 1);
  // Adds bits 4 and 5 and keeps the flags already set.
  wr8(c, r + R::flags, rd8(c, r + R::flags) | 0x30u);
  wr32(c, r + R::end_routine, L::end_exploding_debris.address);
  wr16(c, r + R::lifetime, 60);
  if (!draw_phase<L>(c, r, recomp::return_point(self, 2))) return;
  recomp::guest_return(c);
}

template <class L>
void spawn_bursting_debris(CpuState& c) {
  spawn_through<L>(c, L::spawn_bursting_debris, L::init_bursting_debris);
}

// Keeps the period of 3 from init_debris, raises the lift to between -4 and -7, and names the end
// routine that throws the small pieces.
template <class L>
void init_bursting_debris(CpuState& c) {
  constexpr recomp::Routine self = L::init_bursting_debris;
  recomp::function_entry(c, self);
  const u32 r = c.ebp;
  GUEST_CALL(c, L::init_debris, recomp::return_point(self, 1));
  wr8(c, r + R::vz, rd8(c, r + R::vz) - 2u);
  wr32(c, r + R::end_routine, L::end_bursting_debris.address);
  wr16(c, r + R::lifetime, 200);
  if (!draw_phase<L>(c, r, recomp::return_point(self, 2))) return;
  recomp::guest_return(c);
}

// Runs when a bursting record ends: it spawns two groups of small pieces at the place where the
// debris ended and then frees the record.
template <class L>
void end_bursting_debris(CpuState& c) {
  constexpr recomp::Routine self = L::end_bursting_debris;
  recomp::function_entry(c, self);
  const u32 r = c.ebp;
  // The spawning below uses the registers freely, so the full set is saved for the caller.
  recomp::push_all_registers(c);
  // Must be read before the record is freed, because freeing overwrites its x.
  const effect_kinds::MapPoint at = effect_kinds::ending_position<L>(c, r);
  put(c, L::effect_point_x, at.x - 152u);
  put(c, L::effect_point_y, at.y - 84u);
  // These parameters are set once for both groups. Only the image and the value in ECX change
  // between the two calls.
  put(c, L::effect_param_anim_delay, 0);
  put(c, L::effect_param_draw_flags, 0);
  put(c, L::effect_param_flags, 4);
  put(c, L::effect_param_last_frame, 5);
  put(c, L::effect_param_image, rd16(c, L::level_effect_images + 2));
  GUEST_CALL(c, L::random_next, recomp::return_point(self, 1));
  // Gives 4 to 7: an AL of 6 leaves 2, and 2 | 4 = 6.
  c.ecx = (recomp::al(c) & 3u) | 4u;
  GUEST_CALL(c, L::spawn_small_pieces, recomp::return_point(self, 2));
  put(c, L::effect_param_image, rd16(c, L::level_effect_images + 4));
  const u8 detail = get(c, L::effects_detail_level);
  // The second group grows with the detail level: 2, 4 and 6 for levels 0 to 2, and 8 for anything
  // above.
  c.ecx = detail == 0 ? 2u : detail == 1 ? 4u : detail == 2 ? 6u : 8u;
  GUEST_CALL(c, L::spawn_small_pieces, recomp::return_point(self, 3));
  recomp::pop_all_registers(c);
  // A special x value marks the record as free. It is written after both spawns, so the record
  // still counts as taken while they run.
  wr16(c, r + R::x, effect_free);
  recomp::guest_return(c);
}

template <class L>
void spawn_high_bursting_debris_forced(CpuState& c) {
  spawn_forced<L>(c, L::spawn_high_bursting_debris_forced, L::init_high_bursting_debris);
}

// Shares its end routine with the bursting kind, so a change to end_bursting_debris affects both.
template <class L>
void init_high_bursting_debris(CpuState& c) {
  effect_kinds::init_wide_kind<L>(c, L::init_high_bursting_debris, L::end_bursting_debris);
}

template <class L>
void spawn_heavy_hit_debris(CpuState& c) {
  spawn_through<L>(c, L::spawn_heavy_hit_debris, L::init_heavy_hit_debris);
}

// The only kind here that passes true for zero_becomes_6 to the phase draw.
template <class L>
void init_heavy_hit_debris(CpuState& c) {
  init_period4_debris<L>(c, L::init_heavy_hit_debris, L::end_debris_heavy_hit, true);
}

template <class L>
void spawn_sounded_impact_debris(CpuState& c) {
  spawn_through<L>(c, L::spawn_sounded_impact_debris, L::init_sounded_impact_debris);
}

template <class L>
void init_sounded_impact_debris(CpuState& c) {
  init_period4_debris<L>(c, L::init_sounded_impact_debris, L::end_debris_sounded_impact);
}

template <class L>
void spawn_sounded_impact_debris_b(CpuState& c) {
  spawn_through<L>(c, L::spawn_sounded_impact_debris_b, L::init_sounded_impact_debris_b);
}

// Same settings and same end routine as init_sounded_impact_debris; only the routine's own
// identity differs.
template <class L>
void init_sounded_impact_debris_b(CpuState& c) {
  init_period4_debris<L>(c, L::init_sounded_impact_debris_b, L::end_debris_sounded_impact);
}

template <class L>
void spawn_area_hit_debris(CpuState& c) {
  spawn_through<L>(c, L::spawn_area_hit_debris, L::init_area_hit_debris);
}

// Differs from the other period 4 kinds without the zero rule only in its end routine.
template <class L>
void init_area_hit_debris(CpuState& c) {
  init_period4_debris<L>(c, L::init_area_hit_debris, L::end_debris_area_hit);
}

// The template bodies are in this source file, so they have to be instantiated here. A new routine
// needs its own line, or its users will not link.
KOLV_FOR_BOTH_RELEASES(spawn_effects_forced)
KOLV_FOR_BOTH_RELEASES(init_debris)
KOLV_FOR_BOTH_RELEASES(spawn_exploding_debris)
KOLV_FOR_BOTH_RELEASES(init_exploding_debris)
KOLV_FOR_BOTH_RELEASES(spawn_bursting_debris)
KOLV_FOR_BOTH_RELEASES(init_bursting_debris)
KOLV_FOR_BOTH_RELEASES(end_bursting_debris)
KOLV_FOR_BOTH_RELEASES(spawn_high_bursting_debris_forced)
KOLV_FOR_BOTH_RELEASES(init_high_bursting_debris)
KOLV_FOR_BOTH_RELEASES(spawn_heavy_hit_debris)
KOLV_FOR_BOTH_RELEASES(init_heavy_hit_debris)
KOLV_FOR_BOTH_RELEASES(spawn_sounded_impact_debris)
KOLV_FOR_BOTH_RELEASES(init_sounded_impact_debris)
KOLV_FOR_BOTH_RELEASES(spawn_sounded_impact_debris_b)
KOLV_FOR_BOTH_RELEASES(init_sounded_impact_debris_b)
KOLV_FOR_BOTH_RELEASES(spawn_area_hit_debris)
KOLV_FOR_BOTH_RELEASES(init_area_hit_debris)

}  // namespace kolv
