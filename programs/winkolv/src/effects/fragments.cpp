// Blast chunks and the impact fragments. A blast chunk lands with an impact
// and on firm ground becomes an explosion throwing debris and small pieces;
// the fragments end in a burst of dots.
#include "effects/fragments.h"

#include "effects/effect_kinds.h"
#include "effects/effect_records.h"

namespace kolv {
namespace {

using recomp::rd8;
using recomp::wr16;
using recomp::wr32;
using recomp::wr8;
using R = EffectRecord;
using effect_kinds::Landing;
using effect_kinds::MapPoint;

// The end of a fragment: a burst of dots of `colour` at its landing point.
template <class L>
void end_fragment(CpuState& c, recomp::Routine self, u8 colour) {
  recomp::function_entry(c, self);
  // Taken before the calls below, which may change EBP; the record is still needed for freeing.
  const u32 r = c.ebp;
  recomp::push_all_registers(c);
  const MapPoint at = effect_kinds::ending_position<L>(c, r);
  // The 160 takes back the screen centre that project_effect_point adds to x, so a landing x of
  // 500 is passed as 340.
  put(c, L::effect_point_x, at.x - 160u);
  put(c, L::effect_point_y, at.y - 92u);
  put(c, L::effect_param_colour, colour);
  put(c, L::effect_param_anim_delay, 128);
  // 128 is dot_slot_38 alone. With the image bit clear the pass draws dots, and without bounce
  // they end on landing.
  put(c, L::effect_param_flags, 128);
  put(c, L::effect_param_draw_flags, 0);
  put(c, L::effect_param_image, 0);
  GUEST_CALL(c, L::spawn_dot_burst_by_detail, recomp::return_point(self, 1));
  recomp::pop_all_registers(c);
  // Freed only after the burst is spawned, so the fragment's record still counts as live while the
  // burst looks for room.
  effect_kinds::free_record<L>(c, r, false);
  recomp::guest_return(c);
}

// The tail of the narrow kinds' init routines: the lift, period 1 with a
// first count of 3, the end, the life and the phase draw.
template <class L>
[[nodiscard]] bool finish_fragment(CpuState& c, u32 r, u8 vz, recomp::Routine end, u16 lifetime,
                                   u32 return_address) {
  wr8(c, r + R::vz, vz);
  // With a first count of 3 the first friction and gravity step comes on the fourth pass, and with
  // period 1 the later ones come on every second pass.
  wr8(c, r + R::period, 1);
  wr8(c, r + R::period_count, 3);
  // Stored as a guest address, because the effect pass calls the end routine indirectly through
  // the record.
  wr32(c, r + R::end_routine, end.address);
  wr16(c, r + R::lifetime, lifetime);
  // False means the guest call did not go on; the init routine must then return without
  // guest_return.
  return effect_kinds::draw_phase<L>(c, r, return_address);
}

// Return points of end_blast_chunk, numbered from 1; their order fixes the addresses passed to the
// guest calls.
enum BlastSite : u32 { visible = 1, sound, terrain, impact, draw, debris, pieces };

}  // namespace

// ---------------------------------------------------------------------------
// Blast chunks and short-lived debris.

template <class L>
void spawn_blast_chunks(CpuState& c) {
  // Ties the spawn to init_blast_chunk, which in turn stores end_blast_chunk, so this choice
  // decides the whole life of the chunk.
  effect_kinds::spawn_through<L>(c, L::spawn_blast_chunks, L::init_blast_chunk);
}

template <class L>
void init_blast_chunk(CpuState& c) {
  constexpr recomp::Routine self = L::init_blast_chunk;
  recomp::function_entry(c, self);
  const u32 r = c.ebp;
  // The debris set-up must come first: the lines below adjust its lift and overwrite its end
  // routine, lifetime and timing.
  GUEST_CALL(c, L::init_debris, recomp::return_point(self, 1));
  // Negative is upward, so a chunk starts 3 units faster into the air than plain debris.
  wr8(c, r + R::vz, rd8(c, r + R::vz) - 3u);
  wr32(c, r + R::end_routine, L::end_blast_chunk.address);
  wr16(c, r + R::lifetime, 400);
  if (!effect_kinds::draw_phase<L>(c, r, recomp::return_point(self, 2))) return;
  wr8(c, r + R::period, 4);
  wr8(c, r + R::period_count, 4);
  GUEST_CALL(c, L::random_next, recomp::return_point(self, 3));
  // Masking with 6 leaves 0, 2, 4 or 6, so vx is -3, -1, 1 or 3 and never 0.
  wr8(c, r + R::vx, (recomp::al(c) & 6u) - 3u);
  GUEST_CALL(c, L::random_next, recomp::return_point(self, 4));
  // Here the three low bits count in full, so vy runs from -3 to 4 and may be 0.
  wr8(c, r + R::vy, (recomp::al(c) & 7u) - 3u);
  recomp::guest_return(c);
}

template <class L>
void end_blast_chunk(CpuState& c) {
  constexpr recomp::Routine self = L::end_blast_chunk;
  recomp::function_entry(c, self);
  const u32 r = c.ebp;
  const auto at = [self](BlastSite site) { return recomp::return_point(self, site); };
  const MapPoint point = effect_kinds::ending_position<L>(c, r);
  bool on_screen;
  if (!effect_kinds::test_on_screen<L>(c, point, on_screen, at(visible))) return;
  // The sound is requested only when the landing point is on screen; the impact and explosion
  // below do not depend on that.
  if (on_screen && !effect_kinds::request_latched_sound<L>(c, 30, at(sound))) return;
  Landing landing;
  if (!effect_kinds::landing_terrain<L>(c, point, landing, at(terrain))) return;
  // Off the map the chunk just goes, with no impact. No registers have been pushed yet, so this
  // path returns directly.
  if (landing == Landing::off_map) {
    effect_kinds::free_record<L>(c, r, true);
    return recomp::guest_return(c);
  }
  recomp::push_all_registers(c);
  // On soft ground the record is freed before the impact. On firm ground it must stay live, since
  // it becomes the explosion further down.
  if (landing == Landing::soft) effect_kinds::free_record<L>(c, r, true);
  if (!effect_kinds::effect_impact<L>(c, point, 40, false, at(impact))) return;
  // Soft ground ends here, after the impact. The pop balances the push above before the return.
  if (landing == Landing::soft) {
    recomp::pop_all_registers(c);
    return recomp::guest_return(c);
  }
  // The explosion takes over the chunk's own record, so this path has no free_record call.
  effect_kinds::become_explosion<L>(c, r);
  recomp::pop_all_registers(c);

  recomp::push_all_registers(c);
  effect_kinds::explosion_debris_parameters<L>(c, point.x, point.y);
  GUEST_CALL(c, L::random_next, at(draw));
  // ECX carries the number of debris pieces, 5 to 8 by the draw.
  c.ecx = (recomp::al(c) & 3u) + 5u;
  GUEST_CALL(c, L::spawn_effects_forced, at(debris));
  // Set only after the debris is spawned, so that the debris still sees its own parameters. The
  // number of small pieces is fixed at 8.
  effect_kinds::explosion_piece_parameters<L>(c);
  c.ecx = 8;
  GUEST_CALL(c, L::spawn_small_pieces, at(pieces));
  recomp::pop_all_registers(c);
  recomp::guest_return(c);
}

template <class L>
void spawn_short_debris(CpuState& c) {
  effect_kinds::spawn_through<L>(c, L::spawn_short_debris, L::init_short_debris);
}

template <class L>
void init_short_debris(CpuState& c) {
  constexpr recomp::Routine self = L::init_short_debris;
  recomp::function_entry(c, self);
  const u32 r = c.ebp;
  // Starts from the heavy hit debris and then overrides it, so this call has to stay ahead of the
  // writes below.
  GUEST_CALL(c, L::init_heavy_hit_debris, recomp::return_point(self, 1));
  // The end routine only frees the record, so this debris leaves no further effect behind.
  wr32(c, r + R::end_routine, L::free_effect_record.address);
  // One unit less upward speed than the debris it is built on.
  wr8(c, r + R::vz, rd8(c, r + R::vz) + 1u);
  wr16(c, r + R::lifetime, 28);
  wr8(c, r + R::frame, 0);
  wr8(c, r + R::last_frame, 7);
  // A count and delay of 4 change the frame every fifth pass, so within the 28 passes of its
  // lifetime an image gets no further than frame 5 of the 7 allowed.
  wr8(c, r + R::anim_count, 4);
  wr8(c, r + R::anim_delay, 4);
  wr8(c, r + R::period, 4);
  wr8(c, r + R::period_count, 4);
  recomp::guest_return(c);
}

// ---------------------------------------------------------------------------
// Impact fragments.

template <class L>
void spawn_wide_fragments_forced(CpuState& c) {
  effect_kinds::spawn_forced<L>(c, L::spawn_wide_fragments_forced, L::init_wide_fragment);
}

template <class L>
void init_wide_fragment(CpuState& c) {
  // Both wide kinds share init_wide_kind and differ here only in the routines they name, each with
  // its own end routine.
  effect_kinds::init_wide_kind<L>(c, L::init_wide_fragment, L::end_wide_fragment);
}

template <class L>
void end_wide_fragment(CpuState& c) {
  end_fragment<L>(c, L::end_wide_fragment, 9);
}

template <class L>
void spawn_wide_fragments_b_forced(CpuState& c) {
  effect_kinds::spawn_forced<L>(c, L::spawn_wide_fragments_b_forced, L::init_wide_fragment_b);
}

template <class L>
void init_wide_fragment_b(CpuState& c) {
  effect_kinds::init_wide_kind<L>(c, L::init_wide_fragment_b, L::end_wide_fragment_b);
}

template <class L>
void end_wide_fragment_b(CpuState& c) {
  end_fragment<L>(c, L::end_wide_fragment_b, 9);
}

template <class L>
void spawn_low_fragments_forced(CpuState& c) {
  effect_kinds::spawn_forced<L>(c, L::spawn_low_fragments_forced, L::init_low_fragment);
}

template <class L>
void init_low_fragment(CpuState& c) {
  constexpr recomp::Routine self = L::init_low_fragment;
  recomp::function_entry(c, self);
  const u32 r = c.ebp;
  GUEST_CALL(c, L::random_next, recomp::return_point(self, 1));
  // Starts on one of four frames, 0 to 3.
  wr8(c, r + R::frame, recomp::al(c) & 3u);
  GUEST_CALL(c, L::random_next, recomp::return_point(self, 2));
  // Gives speeds from -10 to 12: a byte of 0 yields -10, 6 yields 6 + 3 - 10 = -1, and 15 yields
  // 15 + 7 - 10 = 12. One random word serves both axes, its low byte for x and its high byte for
  // y.
  const auto spread = [](u8 v) { return static_cast<u8>((v & 15u) + ((v >> 1) & 7u) - 10u); };
  wr8(c, r + R::vx, spread(recomp::al(c)));
  wr8(c, r + R::vy, spread(recomp::ah(c)));
  recomp::set_bx(c, (recomp::ax(c) >> 1) & 0x0707u);
  GUEST_CALL(c, L::random_next, recomp::return_point(self, 3));
  // A lift of 1 to 3; a draw of 0 is raised to 1, so that the fragment leaves the ground and 1
  // comes from two of the four values.
  u8 lift = recomp::al(c) & 3u;
  if (lift == 0) lift = 1;
  if (!finish_fragment<L>(c, r, static_cast<u8>(-lift), L::end_low_fragment, 500, recomp::return_point(self, 4)))
    return;
  recomp::guest_return(c);
}

template <class L>
void end_low_fragment(CpuState& c) {
  end_fragment<L>(c, L::end_low_fragment, 11);
}

template <class L>
void spawn_slant_fragments_forced(CpuState& c) {
  effect_kinds::spawn_forced<L>(c, L::spawn_slant_fragments_forced, L::init_slant_fragment);
}

template <class L>
void init_slant_fragment(CpuState& c) {
  constexpr recomp::Routine self = L::init_slant_fragment;
  recomp::function_entry(c, self);
  const u32 r = c.ebp;
  wr8(c, r + R::frame, 0);
  GUEST_CALL(c, L::random_next, recomp::return_point(self, 1));
  // Speeds are -1, 1, 3 or 5 on each axis, so these fragments mostly drift toward larger x and y
  // and never stand still.
  wr8(c, r + R::vx, 2u * (recomp::al(c) & 3u) - 1u);
  wr8(c, r + R::vy, 2u * (recomp::ah(c) & 3u) - 1u);
  recomp::set_bx(c, recomp::ax(c) & 0x0303u);
  GUEST_CALL(c, L::random_next, recomp::return_point(self, 2));
  // The draw gives -3 to 4 and is then raised to at least 3. Only a masked value of 7 yields 4,
  // and the other seven yield 3.
  i8 lift = static_cast<i8>((recomp::al(c) & 7u) - 3u);
  if (lift < 3) lift = 3;
  if (!finish_fragment<L>(c, r, static_cast<u8>(-lift), L::end_slant_fragment, 250, recomp::return_point(self, 3)))
    return;
  recomp::guest_return(c);
}

template <class L>
void end_slant_fragment(CpuState& c) {
  end_fragment<L>(c, L::end_slant_fragment, 0);
}

// Fills a record directly from the map position in AX and BX, without the shared spawn parameters.
// The fixed speeds and counts below make it climb first and then sink until it lands.
template <class L>
void place_object_effect(CpuState& c) {
  constexpr recomp::Routine self = L::place_object_effect;
  recomp::function_entry(c, self);
  GUEST_CALL(c, L::find_free_effect_record, recomp::return_point(self, 1));
  // Carry set means there was no free record; nothing is placed and the caller gets the carry
  // back.
  if (c.cf) return recomp::guest_return(c);
  const u32 r = c.edi;
  c.ebp = r;
  // Also takes the record out of the free state, since the pass knows a free one by the marker in
  // x.
  wr16(c, r + R::x, 0);
  wr16(c, r + R::y, 0);
  wr16(c, r + R::z, 0);
  recomp::set_ax(c, recomp::ax(c) - 160u);
  recomp::set_bx(c, recomp::bx(c) - 92u);
  wr16(c, r + R::origin_x, recomp::ax(c));
  wr16(c, r + R::origin_y, recomp::bx(c));
  // 12 is image plus shaded. The friction and gravity exemptions are clear, so all three speeds
  // change over time, and without bounce the first landing ends it.
  wr8(c, r + R::flags, 12);
  wr8(c, r + R::draw_flags, 0);
  wr16(c, r + R::image, L::object_effect_image);
  wr8(c, r + R::last_frame, 10);
  wr8(c, r + R::colour, 0);
  wr8(c, r + R::list_frames, 0);
  // A count and delay of 0 reload on every pass, so the frame steps each time the image is
  // processed in view, running 0 to 10 and round again.
  wr8(c, r + R::anim_count, 0);
  wr8(c, r + R::anim_delay, 0);
  wr16(c, r + R::phase_step, 0);
  wr16(c, r + R::phase, 0);
  wr8(c, r + R::frame, 0);
  wr8(c, r + R::vx, 0);
  wr8(c, r + R::vy, 14);
  wr8(c, r + R::vz, static_cast<u8>(-1));
  // Gravity first acts on the fourth pass and brings vz from -1 to 0; on the sixth it becomes 1
  // and the effect starts to sink.
  wr8(c, r + R::period, 1);
  wr8(c, r + R::period_count, 3);
  wr32(c, r + R::end_routine, L::free_effect_record.address);
  wr16(c, r + R::lifetime, 550);
  if (!effect_kinds::draw_phase<L>(c, r, recomp::return_point(self, 2))) return;
  recomp::guest_return(c);
}

// The template bodies are in this file and the header only declares them, so a routine added above
// needs its line here as well.
KOLV_FOR_BOTH_RELEASES(spawn_blast_chunks)
KOLV_FOR_BOTH_RELEASES(init_blast_chunk)
KOLV_FOR_BOTH_RELEASES(end_blast_chunk)
KOLV_FOR_BOTH_RELEASES(spawn_short_debris)
KOLV_FOR_BOTH_RELEASES(init_short_debris)
KOLV_FOR_BOTH_RELEASES(spawn_wide_fragments_forced)
KOLV_FOR_BOTH_RELEASES(init_wide_fragment)
KOLV_FOR_BOTH_RELEASES(end_wide_fragment)
KOLV_FOR_BOTH_RELEASES(spawn_wide_fragments_b_forced)
KOLV_FOR_BOTH_RELEASES(init_wide_fragment_b)
KOLV_FOR_BOTH_RELEASES(end_wide_fragment_b)
KOLV_FOR_BOTH_RELEASES(spawn_low_fragments_forced)
KOLV_FOR_BOTH_RELEASES(init_low_fragment)
KOLV_FOR_BOTH_RELEASES(end_low_fragment)
KOLV_FOR_BOTH_RELEASES(spawn_slant_fragments_forced)
KOLV_FOR_BOTH_RELEASES(init_slant_fragment)
KOLV_FOR_BOTH_RELEASES(end_slant_fragment)
KOLV_FOR_BOTH_RELEASES(place_object_effect)

}  // namespace kolv
