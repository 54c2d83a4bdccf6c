// The objects standing near a shot's aim point that run out of its way.
#include "core_services/object_record.h"
#include "object_state/object_state.h"
#include "shots/shot_flight.h"
#include "shots/shot_record.h"

namespace kolv {

namespace {

using recomp::rd16;
using recomp::rd32;
using recomp::rd8;
using recomp::wr8;

inline constexpr u8 end_of_list = 255;
// Has the same value as the next constant but is tested in another byte, side_flags instead of
// flags98.
inline constexpr u8 never_dodges_side_bit = 0x40;
inline constexpr u8 dodging = 0x40;         // flags98
inline constexpr u8 quarter_radius = 0x80;  // flags103: the radius is a quarter of the skill
inline constexpr u8 still_states[] = {2, 7, 18};
// Measured from the object's centre to the aim point on each axis, with 32 itself still inside.
inline constexpr i16 aim_box = 32;
inline constexpr i16 dodge_x = 40, dodge_y = 48;
inline constexpr u32 object_centre = 8;
inline constexpr u32 queued_mark = 23;  // bit 0: the object dodged

namespace DodgeField {
inline constexpr u32 skill = 2;
}  // namespace DodgeField

// The absolute value of a 16-bit difference as the game's code takes it:
// -32768 stays negative.
i16 abs16(i16 v) { return v < 0 ? static_cast<i16>(static_cast<u16>(0u - static_cast<u16>(v))) : v; }

// The dodge radius from the object's skill.
u32 dodge_radius(u8 skill, u8 flags103) {
  // A skill of 100 gives 25 this way, and 31 by the longer way below. In both ways a skill under 4
  // gives 0, which may_dodge takes as no dodging at all.
  if ((flags103 & quarter_radius) != 0) return skill >> 2;
  // A quarter is added first, and a sum with bit 7 set is cut to 127, so the radius is at most 31.
  // Skill 110 gives 110 + 27 = 137, cut to 127, then 31.
  u8 s = static_cast<u8>(skill + (skill >> 2));
  if ((s & 0x80) != 0) s = 127;
  return s >> 2;
}

// Whether the object at `o` may run from the shot at `s` aimed at (ax, ay).
template <class L>
bool may_dodge(CpuState& c, u32 s, u32 o, u16 ax, u16 ay) {
  const u8 side_flags = rd8(c, o + ObjectRecord::side_flags);
  // Objects on the shooter's side stay put. make_objects_dodge_shot has to store that side before
  // its first call here.
  if ((side_flags & side_mask) == get(c, L::dodge_shooter_side)) return false;
  if (rd8(c, o + ObjectRecord::mode) == 2) return false;
  // An object already marked is passed over, so it does not get a second target while the mark
  // stands.
  if ((rd8(c, o + ObjectRecord::flags98) & dodging) != 0) return false;
  if ((side_flags & never_dodges_side_bit) != 0) return false;
  const u8 state = rd8(c, o + ObjectRecord::state);
  for (const u8 still : still_states)
    if (state == still) return false;
  const u16 x = rd16(c, o + ObjectRecord::x), y = rd16(c, o + ObjectRecord::y);
  if (abs16(static_cast<i16>(x + object_centre - ax)) > aim_box) return false;
  if (abs16(static_cast<i16>(y + object_centre - ay)) > aim_box) return false;
  // The box above is measured to the aim point, but this distance runs to the shot's present
  // position, so an object reacts only once the shot itself has come near.
  const i32 dx = static_cast<i16>(x - rd16(c, s + Shot::x)), dy = static_cast<i16>(y - rd16(c, s + Shot::y));
  const u32 d = static_cast<u32>(dx * dx) + static_cast<u32>(dy * dy);
  const u32 r = dodge_radius(rd8(c, o + DodgeField::skill), rd8(c, o + ObjectRecord::flags103));
  // The edge of the circle counts as near: radius 31 allows 961, so offsets of 20 and 23 (929)
  // pass and 20 and 24 (976) do not. Radius 0 is ruled out separately, since an object exactly at
  // the shot would otherwise pass with 0 >= 0.
  return r != 0 && static_cast<i32>(r * r) >= static_cast<i32>(d);
}

// The new edge of an object on one axis: beside the aim point by `reach`.
u16 dodge_edge(u16 edge, u16 aim, u16 jitter, i16 reach) {
  // The sign of d tells on which side of the aim point the object stands, and it is sent further
  // out on that side. With edge 100, aim 110, jitter 3 and reach 40, d is 1 and the new edge is
  // 139. The centre is then at 147, which is the aim plus the reach less the jitter.
  const i16 d = static_cast<i16>(edge + object_centre - aim + jitter);
  return static_cast<u16>(edge - (d < 0 ? d + reach : d - reach));
}

}  // namespace

// Gathers the objects around the aim point's coarse cell, then sends those that pass may_dodge to
// a point beside the aim. The register set is saved at the start and restored at the end, because
// the loop reuses EBP, EAX and EBX for its calls.
template <class L>
void make_objects_dodge_shot(CpuState& c) {
  constexpr recomp::Routine self = L::make_objects_dodge_shot;
  recomp::function_entry(c, self);
  enum Site : u32 { gather = 1, jitter_x, jitter_y, substate, move };
  recomp::push_all_registers(c);
  const u32 s = c.ebp;
  const u16 ax = rd16(c, s + Shot::target_x), ay = rd16(c, s + Shot::target_y);
  // The cell number is x / 128 plus 16 times y / 128. The point (300, 520) gives 2 + 64 = 66; the
  // mask drops the low bits of y / 8 so that they do not leak into the column.
  c.edx = (ax >> 7) + ((ay >> 3) & 0xFFF0u);
  GUEST_CALL(c, L::gather_objects_around_cell, recomp::return_point(self, gather));
  put(c, L::shared_scratch_dword, 0);
  const u32 shooter = L::object_table + rd8(c, s + Shot::shooter_index) * OBJECT_RECORD_SIZE;
  put(c, L::dodge_shooter_side, rd8(c, shooter + ObjectRecord::side_flags) & side_mask);
  // The list ends at the first 255 or when all its bytes are read, so a full list needs no end
  // mark.
  for (u32 k = 0; k < CANDIDATE_LIST_BYTES; ++k) {
    const u8 index = rd8(c, L::nearby_object_list + k);
    if (index == end_of_list) break;
    const u32 o = L::object_table + index * OBJECT_RECORD_SIZE;
    if (may_dodge<L>(c, s, o, ax, ay)) {
      GUEST_CALL(c, L::random_next, recomp::return_point(self, jitter_x));
      // Gives -8 to 7. Both draws are made only for an object that does dodge, x first; changing
      // the number or order of draws changes the random sequence for everything that follows.
      const u16 jx = static_cast<u16>((c.eax & 15) - 8);
      GUEST_CALL(c, L::random_next, recomp::return_point(self, jitter_y));
      const u16 jy = static_cast<u16>((c.eax & 15) - 8);
      const u16 new_x = dodge_edge(rd16(c, o + ObjectRecord::x), ax, jx, dodge_x);
      const u16 new_y = dodge_edge(rd16(c, o + ObjectRecord::y), ay, jy, dodge_y);
      wr8(c, o + ObjectRecord::flags98, rd8(c, o + ObjectRecord::flags98) | dodging);
      c.ebp = o;
      GUEST_CALL(c, L::set_object_substate_2, recomp::return_point(self, substate));
      // EBP is loaded again so that the move does not depend on what the substate call left there.
      c.ebp = o;
      c.eax = (c.eax & 0xFFFF0000u) | new_x;
      c.ebx = (c.ebx & 0xFFFF0000u) | new_y;
      GUEST_CALL(c, L::start_move_to_point, recomp::return_point(self, move));
      // In mode 1 the queued record is marked too. A pointer of 0 or 0xFFFFFFFF means there is
      // none: the DOS layout then writes nothing, the other one marks its default record.
      if (rd8(c, o + ObjectRecord::mode) == 1) {
        u32 queued = rd32(c, o + ObjectRecord::queued_record);
        const bool missing = queued == 0 || queued == 0xFFFFFFFFu;
        if constexpr (!L::is_dos) {
          if (missing) queued = L::default_queued_record;
        }
        if (!L::is_dos || !missing) wr8(c, queued + queued_mark, rd8(c, queued + queued_mark) | 1);
      }
    }
    recomp::service_check(c);
  }
  recomp::pop_all_registers(c);
  recomp::guest_return(c);
}

KOLV_FOR_BOTH_RELEASES(make_objects_dodge_shot)

}  // namespace kolv
