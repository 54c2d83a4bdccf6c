// Bursts built record by record, and the two that set the parameters and
// call a burst spawner.
#include "effects/direct_bursts.h"

#include "effects/effect_kinds.h"
#include "effects/effect_records.h"

namespace kolv {
namespace {

using recomp::rd16;
using recomp::rd8;
using recomp::wr16;
using recomp::wr32;
using recomp::wr8;
using R = EffectRecord;

// The image of the object debris: word 28 of the level's effect images.
constexpr u32 object_debris_image_word = 2 * 28;

// spawn_object_debris and its grounded variant: CX records at the point
// AX, BX with five draws each; an iteration without a free record draws
// nothing.
template <class L>
void object_debris(CpuState& c, recomp::Routine self, bool grounded) {
  recomp::function_entry(c, self);
  recomp::push_all_registers(c);
  // DX is the start height for the ungrounded kind. The grounded kind ignores it and starts at 50.
  const u16 height = recomp::dx(c);
  // The count is tested after the body, so CX must be at least 1: a 0 would step down to 65535 and
  // go on for 65536 rounds. CX is not saved inside the loop, so the calls in it have to leave it
  // alone.
  do {
    // A clear carry means a record was found, with its address in EDI.
    GUEST_CALL(c, L::find_free_effect_record, recomp::return_point(self, 1));
    if (!c.cf) {
      const u32 r = c.edi;
      c.ebp = r;
      // The draws return their value in EAX, while the next round needs the point in AX and BX
      // again, so both are kept on the stack until the record is filled.
      recomp::push32(c, c.eax);
      recomp::push32(c, c.ebx);
      wr16(c, r + R::x, 0);
      wr16(c, r + R::y, 0);
      wr16(c, r + R::z, grounded ? 50u : height);
      // x and y start at 0 and the place itself goes into the origin, less 160 and 92: a point of
      // 400, 300 gives an origin of 240, 208.
      wr16(c, r + R::origin_x, recomp::ax(c) - 160u);
      wr16(c, r + R::origin_y, recomp::bx(c) - 92u);
      GUEST_CALL(c, L::random_next, recomp::return_point(self, 2));
      // One draw supplies both speeds, from its low and its high byte. Each runs from -7 to 8 and
      // is stored as a signed byte, so low bits of 3 give -4, stored as 252.
      wr8(c, r + R::vx, (recomp::al(c) & 15u) - 7u);
      wr8(c, r + R::vy, (recomp::ah(c) & 15u) - 7u);
      GUEST_CALL(c, L::random_next, recomp::return_point(self, 3));
      // Ungrounded pieces get a vertical speed from -7 to 0, grounded ones from -7 to 8.
      wr8(c, r + R::vz, grounded ? (recomp::al(c) & 15u) - 7u : 0u - (recomp::al(c) & 7u));
      wr8(c, r + R::period, 2);
      wr8(c, r + R::period_count, 2);
      wr8(c, r + R::flags, 12);
      wr16(c, r + R::lifetime, grounded ? 200 : 500);
      // Both kinds end through end_object_debris, so the grounded pieces also finish in a burst of
      // dots.
      wr32(c, r + R::end_routine, L::end_object_debris.address);
      wr8(c, r + R::draw_flags, 0);
      wr16(c, r + R::image, rd16(c, L::level_effect_images + object_debris_image_word));
      wr8(c, r + R::frame, 0);
      wr8(c, r + R::last_frame, 0);
      GUEST_CALL(c, L::random_next, recomp::return_point(self, 4));
      // Phase 0 to 127 and step 0 to 31 come from separate draws. Merging them, or moving them
      // past the animation draw below, would alter the random sequence.
      wr16(c, r + R::phase, recomp::ax(c) & 127u);
      GUEST_CALL(c, L::random_next, recomp::return_point(self, 5));
      wr16(c, r + R::phase_step, recomp::ax(c) & 31u);
      GUEST_CALL(c, L::random_next, recomp::return_point(self, 6));
      wr8(c, r + R::anim_count, recomp::al(c) & 7u);
      wr8(c, r + R::anim_delay, 1);
      c.ebx = recomp::pop32(c);
      c.eax = recomp::pop32(c);
    }
    // The count goes down even when no record was free, so a full table gives fewer pieces instead
    // of a retry. spawn_dot_burst differs: it stops at the first failure.
    recomp::set_cx(c, recomp::cx(c) - 1u);
    recomp::service_check(c);
  } while (recomp::cx(c) != 0);
  recomp::pop_all_registers(c);
  recomp::guest_return(c);
}

}  // namespace

template <class L>
void spawn_object_debris(CpuState& c) {
  object_debris<L>(c, L::spawn_object_debris, false);
}

void spawn_object_debris_grounded(CpuState& c) {
  // Passing the variant's own routine makes the return addresses of the shared body belong to this
  // entry point.
  object_debris<Dos>(c, Dos::spawn_object_debris_grounded, true);
}

template <class L>
void end_object_debris(CpuState& c) {
  constexpr recomp::Routine self = L::end_object_debris;
  recomp::function_entry(c, self);
  const u32 r = c.ebp;
  recomp::push_all_registers(c);
  const effect_kinds::MapPoint at = effect_kinds::ending_position<L>(c, r);
  // The same 160 and 92 that object_debris took off the point are taken off the ending position
  // here, so the dots use the same origin convention as the piece did.
  put(c, L::effect_point_x, at.x - 160u);
  put(c, L::effect_point_y, at.y - 92u);
  put(c, L::effect_param_anim_delay, 128);
  put(c, L::effect_param_flags, 128);
  put(c, L::effect_param_draw_flags, 0);
  put(c, L::effect_param_image, 0);
  put(c, L::effect_param_colour, 22);
  // No count is set because this spawner picks its own and overwrites CX. With effects switched
  // off no dots appear, yet the record below is still freed.
  GUEST_CALL(c, L::spawn_dot_burst_by_detail, recomp::return_point(self, 1));
  recomp::pop_all_registers(c);
  effect_kinds::free_record<L>(c, r, false);
  recomp::guest_return(c);
}

template <class L>
void spawn_region_sparks(CpuState& c) {
  constexpr recomp::Routine self = L::spawn_region_sparks;
  recomp::function_entry(c, self);
  recomp::push_all_registers(c);
  put(c, L::effect_point_x, recomp::ax(c) - 152u);
  put(c, L::effect_point_y, recomp::bx(c) - 76u);
  put(c, L::effect_param_anim_delay, 128);
  put(c, L::effect_param_flags, 2);
  put(c, L::effect_param_draw_flags, 0);
  put(c, L::effect_param_image, 0);
  // AX and BX still hold the caller's point here, not the shifted one. The colour is the byte
  // found times 16 plus 24, cut to 8 bits: 3 gives 72, while 15 gives 264, which wraps to 8.
  GUEST_CALL(c, L::find_region_at_point, recomp::return_point(self, 1));
  // Outside every region the byte read is whatever lies at +8 of the place
  // the lookup left in ESI, as in the game: a read of guest memory that
  // gives the same colour in every replay.
  put(c, L::effect_param_colour, static_cast<u8>((rd8(c, c.esi + 8) << 4) + 24));
  // spawn_dot_burst returns at once while this is nonzero, so it is cleared to let the sparks
  // through. It is not put back afterwards.
  put(c, L::effects_off, 0);
  c.ecx = 8;
  GUEST_CALL(c, L::spawn_dot_burst, recomp::return_point(self, 2));
  recomp::pop_all_registers(c);
  recomp::guest_return(c);
}

template <class L>
void spawn_mover_burst(CpuState& c) {
  constexpr recomp::Routine self = L::spawn_mover_burst;
  recomp::function_entry(c, self);
  recomp::push32(c, c.eax);
  recomp::push32(c, c.ebx);
  // The record found is just a scratch place for the shifted point. If none is free, the whole
  // burst is skipped.
  GUEST_CALL(c, L::find_free_effect_record, recomp::return_point(self, 1));
  c.ebx = recomp::pop32(c);
  c.eax = recomp::pop32(c);
  // The carry still comes from the search, as the two pops leave it alone. The caller gets its
  // point back unchanged on this path.
  if (c.cf) return recomp::guest_return(c);
  const u32 scratch = c.edi;
  c.ebp = scratch;
  // These changes come before the push below, so they survive the final pop: the caller gets back
  // AX less 154, BX less 80 and the scratch record in EBP.
  recomp::set_ax(c, recomp::ax(c) - 154u);
  recomp::set_bx(c, recomp::bx(c) - 80u);
  wr16(c, scratch + R::origin_x, recomp::ax(c));
  wr16(c, scratch + R::origin_y, recomp::bx(c));
  recomp::push_all_registers(c);
  put(c, L::effect_point_x, rd16(c, scratch + R::origin_x));
  put(c, L::effect_point_y, rd16(c, scratch + R::origin_y));
  put(c, L::effect_param_anim_delay, 0);
  put(c, L::effect_param_draw_flags, 0);
  put(c, L::effect_param_flags, 4);
  put(c, L::effect_param_image, L::height_sized_effect_image);
  GUEST_CALL(c, L::random_next, recomp::return_point(self, 2));
  // Gives 32 to 47 pieces: low bits of 5 make 37.
  c.ecx = (recomp::al(c) & 15u) | 32u;
  GUEST_CALL(c, L::spawn_small_pieces, recomp::return_point(self, 3));
  recomp::pop_all_registers(c);
  // The value effect_free in x marks a record as free, so the scratch record is handed back here.
  wr16(c, scratch + R::x, effect_free);
  recomp::guest_return(c);
}

template <class L>
void spawn_dot_shower(CpuState& c) {
  constexpr recomp::Routine self = L::spawn_dot_shower;
  recomp::function_entry(c, self);
  c.ecx = 10;
  GUEST_CALL(c, L::random_next, recomp::return_point(self, 1));
  // y is drawn before x, and both fall between 300 and 363. The pair is drawn once, so all the
  // dots start from one place and part through their speeds.
  const u16 start_y = 300u + (recomp::ax(c) & 63u);
  GUEST_CALL(c, L::random_next, recomp::return_point(self, 2));
  const u16 start_x = 300u + (recomp::ax(c) & 63u);
  recomp::set_bx(c, start_y);
  recomp::set_ax(c, start_x);
  do {
    GUEST_CALL(c, L::find_free_effect_record, recomp::return_point(self, 3));
    if (!c.cf) {
      const u32 r = c.edi;
      c.ebp = r;
      recomp::push32(c, c.eax);
      recomp::push32(c, c.ebx);
      wr16(c, r + R::x, start_x);
      wr16(c, r + R::y, start_y);
      wr16(c, r + R::z, 0);
      // The origin is whatever effect point is set at the time of the call, so the caller has to
      // store it first.
      wr16(c, r + R::origin_x, get(c, L::effect_point_x));
      wr16(c, r + R::origin_y, get(c, L::effect_point_y));
      GUEST_CALL(c, L::random_next, recomp::return_point(self, 4));
      // Sideways speeds run from -3 to 4, while the vertical speed is a fixed -4.
      wr8(c, r + R::vx, (recomp::al(c) & 7u) - 3u);
      wr8(c, r + R::vy, (recomp::ah(c) & 7u) - 3u);
      wr8(c, r + R::vz, static_cast<u8>(-4));
      wr8(c, r + R::period, 2);
      wr8(c, r + R::period_count, 2);
      wr8(c, r + R::flags, 0);
      wr16(c, r + R::lifetime, 200);
      wr32(c, r + R::end_routine, L::free_effect_record.address);
      wr8(c, r + R::draw_flags, 0);
      wr16(c, r + R::image, 0);
      GUEST_CALL(c, L::random_next, recomp::return_point(self, 5));
      wr8(c, r + R::anim_count, recomp::al(c) & 7u);
      wr8(c, r + R::anim_delay, 1);
      wr8(c, r + R::colour, 79);
      c.ebx = recomp::pop32(c);
      c.eax = recomp::pop32(c);
    }
    recomp::set_cx(c, recomp::cx(c) - 1u);
    recomp::service_check(c);
  } while (recomp::cx(c) != 0);
  // No registers are saved by this routine: it returns with CX at 0 and the start point in AX and
  // BX.
  recomp::guest_return(c);
}

// spawn_object_debris_grounded is missing from this list because it is a plain function that uses
// the DOS layout directly.
KOLV_FOR_BOTH_RELEASES(spawn_object_debris)
KOLV_FOR_BOTH_RELEASES(end_object_debris)
KOLV_FOR_BOTH_RELEASES(spawn_region_sparks)
KOLV_FOR_BOTH_RELEASES(spawn_mover_burst)
KOLV_FOR_BOTH_RELEASES(spawn_dot_shower)

}  // namespace kolv
