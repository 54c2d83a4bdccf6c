// What an object finished by a hit leaves behind: the orders step with the
// impact flags, puffs, the explosion sound, debris and the wreck of its kind.
#pragma once

#include "core_services/object_record.h"
#include "layout/layout.h"
#include "object_state/object_state.h"

namespace kolv {

// Objects in this state are out of a blast's reach, but for those of mode 1.
inline constexpr u8 BLAST_PROOF_STATE = 18;

// The blasts' damage routine: the Windows release's adjusts the damage first.
template <class L>
constexpr recomp::Routine blast_damage_routine() {
  if constexpr (L::is_dos) return L::set_object_after_impact;
  else return L::damage_object_scaled;
}

// EBP = the destroyed object; every register kept.
template <class L> void spawn_destruction_effects(CpuState& c);
// EBP = the object; every register kept but EAX after the kind visuals.
template <class L> void mark_impact_target(CpuState& c);
// EBP = the object: its orders step with the impact flags set, then a puff
// (current_record_pointer = the puff, or the object when none was made).
template <class L> void impact_step_and_puff(CpuState& c);
template <class L> void impact_step_and_puff_in_state(CpuState& c);
// A small puff at AX, BX, the variant from the object in EBP.
template <class L> void spawn_small_puff_at_point(CpuState& c);
// The destruction visuals of one kind (the entry names it).
template <class L, u8 kind> void destruction_visuals_of_kind(CpuState& c);

// The explosion sound of a destroyed object at AX, BX: sound 6 when the
// point is on screen and no combat sound has started this frame (and, with
// `suppressible`, while suppress_destruction_sound is clear). EAX and EBX
// are kept; false when the guest stack did not come back.
template <class L>
[[nodiscard]] bool destruction_sound(CpuState& c, recomp::Routine self, u32 first_site, bool suppressible);
// The debris burst at the object EBP's point (x, y) and the wreck of `kind`,
// whatever the effects switch says about the burst.
template <class L>
[[nodiscard]] bool debris_and_wreck(CpuState& c, recomp::Routine self, u32 first_site, u16 x, u16 y, u8 kind);

// Hit particles over the object in EBP at (x - 146, y - 82): `count` of
// `image`, every register kept. The frame byte stays as the last spawn left it.
template <class L>
[[nodiscard]] bool hit_particles(CpuState& c, u16 image, u32 count, recomp::Routine spawner, u32 return_address);

// Runs `hit` for each object of the object-rectangle list from its start:
// EBP = the object, AX = its offset in the object table, ESI past its byte.
// False when the guest stack did not come back.
template <class L, class Hit>
[[nodiscard]] bool for_each_object_in_rectangle(CpuState& c, Hit hit) {
  c.esi = L::candidate_list;
  for (u32 n = 0; n < CANDIDATE_LIST_BYTES; ++n) {
    const u8 index = recomp::rd8(c, c.esi);
    c.esi += 1;
    if (index == 255) break;
    recomp::set_ax(c, index * OBJECT_RECORD_SIZE);
    c.ebp = L::object_table + index * OBJECT_RECORD_SIZE;
    if (!hit(c)) return false;
    recomp::service_check(c);
  }
  return true;
}

}  // namespace kolv
