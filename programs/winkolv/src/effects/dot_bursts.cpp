// Dot bursts. The two direct spawners take free records themselves and fill
// every field the update pass reads, with four or five random draws per dot
// in a fixed order (linked play and replays depend on it).
#include "effects/dot_bursts.h"

#include "effects/effect_kinds.h"
#include "effects/effect_records.h"

namespace kolv {
namespace {

using recomp::wr16;
using recomp::wr32;
using recomp::wr8;
using R = EffectRecord;

// The fields both direct spawners copy from the parameters after the
// velocities.
template <class L>
void write_kind_fields(CpuState& c, u32 r, u8 period) {
  wr8(c, r + R::period, period);
  // The running count starts at the full period: 1 for the plain dots, 4 for the terrain dots.
  wr8(c, r + R::period_count, period);
  wr32(c, r + R::end_routine, L::free_effect_record.address);
  wr8(c, r + R::flags, get(c, L::effect_param_flags));
  wr8(c, r + R::draw_flags, get(c, L::effect_param_draw_flags));
  wr16(c, r + R::image, get(c, L::effect_param_image));
}

template <class L>
void write_origin(CpuState& c, u32 r) {
  wr16(c, r + R::origin_x, get(c, L::effect_point_x));
  wr16(c, r + R::origin_y, get(c, L::effect_point_y));
}

// random_between(lo, hi) as the spawners call it: the bounds in BX and CX.
template <class L>
[[nodiscard]] bool draw_between(CpuState& c, u16 lo, u16 hi, u32 return_address) {
  // BX and CX are overwritten, so a caller that keeps a position or a count there must save it
  // first.
  recomp::set_bx(c, lo);
  recomp::set_cx(c, hi);
  return recomp::call_guest(c, L::random_between, return_address);
}

}  // namespace

template <class L>
void spawn_dot_burst_by_detail(CpuState& c) {
  constexpr recomp::Routine self = L::spawn_dot_burst_by_detail;
  recomp::function_entry(c, self);
  // From level 1 up the burst has 12 dots and costs no draw here. Level 0 makes one draw for 3 to
  // 10 dots, so low bits of 6 give 9.
  if (get(c, L::effects_detail_level) >= 1) {
    recomp::set_cx(c, 12);
  } else {
    GUEST_CALL(c, L::random_next, recomp::return_point(self, 1));
    recomp::set_cx(c, 3u + (c.eax & 7u));
  }
  // This carries on into the burst instead of calling it as a guest routine. No return address is
  // pushed, and the guest_return inside spawn_dot_burst goes back to this routine's caller, so a
  // second one here would pop too much.
  spawn_dot_burst<L>(c);
}

template <class L>
void spawn_dot_burst(CpuState& c) {
  constexpr recomp::Routine self = L::spawn_dot_burst;
  recomp::function_entry(c, self);
  // Being switched off is reported with a clear carry, so callers can tell it from the set carry
  // that means the records ran out.
  if (get(c, L::effects_off) != 0) {
    c.cf = 0;
    return recomp::guest_return(c);
  }
  // Dots start at offset 0, 0 from their origin. The zeros stay in AX and BX, saved around the
  // draws and restored for the next dot.
  c.eax = 0;
  c.ebx = 0;
  for (;;) {
    GUEST_CALL(c, L::find_free_effect_record, recomp::return_point(self, 1));
    // A full table ends the burst at once, with the carry set and the dots not yet made still
    // counted in CX. The count must come in as at least 1, since 0 would wrap to 65535 at the
    // first step down.
    if (c.cf) return recomp::guest_return(c);
    const u32 r = c.edi;
    c.ebp = r;
    wr16(c, r + R::x, recomp::ax(c));
    wr16(c, r + R::y, recomp::bx(c));
    wr16(c, r + R::z, 0);
    recomp::push32(c, c.eax);
    recomp::push32(c, c.ebx);
    GUEST_CALL(c, L::random_next, recomp::return_point(self, 2));
    wr8(c, r + R::frame, c.eax & 3u);
    write_origin<L>(c, r);
    GUEST_CALL(c, L::random_next, recomp::return_point(self, 3));
    // Both speeds come from one draw and run from -8 to 7.
    wr8(c, r + R::vx, (recomp::al(c) & 15u) - 8u);
    wr8(c, r + R::vy, (recomp::ah(c) & 15u) - 8u);
    GUEST_CALL(c, L::random_next, recomp::return_point(self, 4));
    // Vertical speed runs from -4 to -11: low bits of 5 give -9, stored as the byte 247.
    wr8(c, r + R::vz, static_cast<u32>(-4) - (c.eax & 7u));
    write_kind_fields<L>(c, r, 1);
    GUEST_CALL(c, L::random_next, recomp::return_point(self, 5));
    // Lifetimes spread from 47 to 62, so the dots of one burst do not all vanish together.
    wr16(c, r + R::lifetime, (c.eax & 15u) + 47u);
    wr8(c, r + R::colour, get(c, L::effect_param_colour));
    wr8(c, r + R::anim_count, get(c, L::effect_param_anim_delay));
    wr8(c, r + R::anim_delay, get(c, L::effect_param_anim_delay));
    c.ebx = recomp::pop32(c);
    c.eax = recomp::pop32(c);
    recomp::set_cx(c, recomp::cx(c) - 1u);
    if (recomp::cx(c) == 0) return recomp::guest_return(c);
    recomp::service_check(c);
  }
}

template <class L>
void free_effect_record(CpuState& c) {
  recomp::function_entry(c, L::free_effect_record);
  // Marking x is enough to free a record; its other fields keep their old values until the next
  // spawner writes them. The spawners store this routine's address as the end of their dots, and
  // it expects the record in EBP.
  wr16(c, c.ebp + R::x, effect_free);
  recomp::guest_return(c);
}

template <class L>
void spawn_terrain_dots(CpuState& c) {
  constexpr recomp::Routine self = L::spawn_terrain_dots;
  recomp::function_entry(c, self);
  if (get(c, L::effects_off) != 0) {
    c.cf = 0;
    return recomp::guest_return(c);
  }
  // The count is read as signed, so 0 and values such as 65535, which is -1, become 1. This also
  // keeps the loop's countdown from wrapping.
  if (static_cast<i16>(recomp::cx(c)) <= 0) recomp::set_cx(c, 1);
  c.eax = 0;
  c.ebx = 0;
  for (;;) {
    GUEST_CALL(c, L::find_free_effect_record, recomp::return_point(self, 1));
    if (c.cf) return recomp::guest_return(c);
    const u32 r = c.edi;
    c.ebp = r;
    wr16(c, r + R::x, recomp::ax(c));
    wr16(c, r + R::y, recomp::bx(c));
    wr16(c, r + R::z, static_cast<u16>(-1));
    recomp::push32(c, c.eax);
    recomp::push32(c, c.ebx);
    // ECX is saved here, unlike in spawn_dot_burst, because draw_between puts its upper bound in
    // CX and would wipe out the dot count.
    recomp::push32(c, c.ecx);
    GUEST_CALL(c, L::random_next, recomp::return_point(self, 2));
    wr8(c, r + R::frame, c.eax & 3u);
    write_origin<L>(c, r);
    if (!draw_between<L>(c, 1, 7, recomp::return_point(self, 3))) return;
    // Taking off 4 centres the speed on zero: a draw of 1 gives -3 and a draw of 7 gives 3.
    wr8(c, r + R::vx, recomp::al(c) - 4u);
    if (!draw_between<L>(c, 1, 7, recomp::return_point(self, 4))) return;
    wr8(c, r + R::vy, recomp::al(c) - 4u);
    GUEST_CALL(c, L::random_next, recomp::return_point(self, 5));
    // Vertical speed runs from -1 to -4, gentler than the -4 to -11 of the plain dots.
    wr8(c, r + R::vz, static_cast<u32>(-1) - (c.eax & 3u));
    write_kind_fields<L>(c, r, 4);
    if (!draw_between<L>(c, 24, 56, recomp::return_point(self, 6))) return;
    wr16(c, r + R::lifetime, recomp::ax(c));
    wr8(c, r + R::colour, get(c, L::effect_param_colour));
    // The parameter is read here but these dots always animate every 128
    // passes.
    recomp::set_al(c, get(c, L::effect_param_anim_delay));
    wr8(c, r + R::anim_count, 127);
    wr8(c, r + R::anim_delay, 127);
    // Popped in the reverse order of the pushes. The EAX taken back here also replaces the
    // parameter just read into AL.
    c.ecx = recomp::pop32(c);
    c.ebx = recomp::pop32(c);
    c.eax = recomp::pop32(c);
    recomp::set_cx(c, recomp::cx(c) - 1u);
    if (recomp::cx(c) == 0) return recomp::guest_return(c);
    recomp::service_check(c);
  }
}

template <class L>
void spawn_spread_pieces(CpuState& c) {
  effect_kinds::spawn_through<L>(c, L::spawn_spread_pieces, L::init_spread_piece);
}

template <class L>
void init_spread_piece(CpuState& c) {
  constexpr recomp::Routine self = L::init_spread_piece;
  recomp::function_entry(c, self);
  const u32 r = c.ebp;
  if (!effect_kinds::draw_frame_and_spread<L>(c, r, self)) return;
  GUEST_CALL(c, L::random_next, recomp::return_point(self, 4));
  // The lowest bit of the draw picks the speed: odd gives -4, even gives -3.
  wr8(c, r + R::vz, (c.eax & 1u) != 0 ? static_cast<u8>(-4) : static_cast<u8>(-3));
  wr32(c, r + R::end_routine, L::free_effect_record.address);
  wr16(c, r + R::lifetime, 64);
  wr8(c, r + R::period, 2);
  // The running count starts at 1 with a period of 2, whereas the direct spawners start both at
  // the same value.
  wr8(c, r + R::period_count, 1);
  recomp::guest_return(c);
}

KOLV_FOR_BOTH_RELEASES(spawn_dot_burst_by_detail)
KOLV_FOR_BOTH_RELEASES(spawn_dot_burst)
KOLV_FOR_BOTH_RELEASES(free_effect_record)
KOLV_FOR_BOTH_RELEASES(spawn_terrain_dots)
KOLV_FOR_BOTH_RELEASES(spawn_spread_pieces)
KOLV_FOR_BOTH_RELEASES(init_spread_piece)

}  // namespace kolv
