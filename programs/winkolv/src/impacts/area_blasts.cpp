// A blast first lands as an impact at its point, then hurts every object in
// its rectangle: a map item's blast covers 24 x 24 pixels from the point and
// spares the item owner's side, an effect's blast the rectangle from
// (x - 10, y - 5) to (x + 54, y + 41). Each object gets a puff and the
// blast's damage; those it destroys get their wreck and orders step (mode 1)
// or the impact target's visuals.
#include "impacts/area_blasts.h"

#include "core_services/object_record.h"
#include "impacts/destruction_visuals.h"

namespace kolv {

using recomp::ax;
using recomp::bx;
using recomp::get;
using recomp::pop32;
using recomp::push32;
using recomp::put;
using recomp::rd16;
using recomp::rd8;
using recomp::return_point;

namespace {


// One numbering serves all calls made on behalf of damage_objects_in_area, including those in the
// helpers below, so two calls must not share a value.
enum Site : u32 {
  movers = 1,
  rectangle,
  puff,
  damage,
  orders_step,
  target_marked,
  wreck,
  wreck_orders_step,
};

template <class L>
constexpr u32 at(Site site) {
  return return_point(L::damage_objects_in_area, site);
}

// Two particles over the object in EBP, every register kept.
template <class L>
[[nodiscard]] bool blast_puff(CpuState& c, recomp::Routine spawner) {
  return hit_particles<L>(c, L::blast_hit_particles, 2, spawner, at<L>(puff));
}

// One object of the rectangle (EBP), DH = the damage.
template <class L>
[[nodiscard]] bool blast_object(CpuState& c) {
  const u8 side_flags = rd8(c, c.ebp + ObjectRecord::side_flags);
  if ((side_flags & present_on_map) == 0) return true;
  // Besides sparing a side, this flag tells the two kinds of blast apart further down, where it
  // picks what follows a destroyed object outside mode 1.
  const bool spares_owner = get(c, L::blast_spares_owner) != 0;
  if (spares_owner && (side_flags & side_mask) == get(c, L::impact_override_side)) return true;
  if (rd8(c, c.ebp + ObjectRecord::mode) != 1) {
    // Tested before the puff, so such an object shows no hit at all; objects of mode 1 never get
    // this exemption.
    if (rd8(c, c.ebp + ObjectRecord::state) == BLAST_PROOF_STATE) return true;
    GUEST_GO_ON_OR(blast_puff<L>(c, L::spawn_low_small_pieces), false);
    GUEST_CALL_OR(c, blast_damage_routine<L>(), at<L>(damage), false);
    // The damage routine answers in the sign flag: clear means the object survived and nothing
    // more is due.
    if (!c.sf) return true;
    if (spares_owner) {
      put(c, L::sinking_orders_flag, 1);
      GUEST_CALL_OR(c, L::step_object_orders_saving_registers, at<L>(orders_step), false);
      put(c, L::sinking_orders_flag, 0);
    } else {
      GUEST_CALL_OR(c, L::mark_impact_target, at<L>(target_marked), false);
    }
    return true;
  }
  // A quiet impact drops only the puff; the damage below still applies.
  if (get(c, L::impact_quiet) == 0) GUEST_GO_ON_OR(blast_puff<L>(c, L::spawn_small_pieces), false);
  GUEST_CALL_OR(c, blast_damage_routine<L>(), at<L>(damage), false);
  if (!c.sf) return true;
  GUEST_CALL_OR(c, L::spawn_object_wreck, at<L>(wreck), false);
  // EDX holds the damage in DH and the record size in DL for the rest of the walk, so it must
  // survive the orders step. The pops run in reverse order.
  push32(c, c.esi);
  push32(c, c.edx);
  push32(c, c.ebx);
  GUEST_CALL_OR(c, L::step_object_orders_saving_registers, at<L>(wreck_orders_step), false);
  c.ebx = pop32(c);
  c.edx = pop32(c);
  c.esi = pop32(c);
  put(c, L::sinking_orders_flag, 0);
  return true;
}

}  // namespace

template <class L>
void blast_at_map_item(CpuState& c) {
  constexpr recomp::Routine self = L::blast_at_map_item;
  recomp::function_entry(c, self);
  // These four flags shape only the impact call and are lowered again before the area damage
  // starts.
  put(c, L::impact_terrain_stage_only, 1);
  put(c, L::impact_without_attacker, 1);
  put(c, L::impact_areas_only, 1);
  put(c, L::impact_side_override, 1);
  recomp::push_all_registers(c);
  GUEST_CALL(c, L::apply_impact_at_point, return_point(self, 1));
  recomp::pop_all_registers(c);
  put(c, L::impact_areas_only, 0);
  put(c, L::impact_side_override, 0);
  put(c, L::impact_without_attacker, 0);
  put(c, L::impact_terrain_stage_only, 0);
  // DL is read after the registers are restored, so it is the caller's damage whatever the impact
  // did to EDX.
  put(c, L::blast_damage, recomp::dl(c));
  // No pop matches this push here: damage_objects_in_area is jumped to, not called, and its last
  // pop and return serve this routine's caller.
  recomp::push_all_registers(c);
  // The point is widened from 16 bits, clearing the upper halves. With AX = 100 and BX = 200 the
  // second corner is (124, 224).
  c.eax = ax(c);
  c.ebx = bx(c);
  c.ecx = c.eax + 24;
  c.edx = c.ebx + 24;
  // Both flags stay raised across the jump; the common body lowers them when it finishes.
  put(c, L::blast_spares_owner, 1);
  put(c, L::impact_side_override, 1);
  return recomp::enter_guest_function(c, L::damage_objects_in_area.address);
}

template <class L>
void blast_at_point(CpuState& c) {
  constexpr recomp::Routine self = L::blast_at_point;
  recomp::function_entry(c, self);
  put(c, L::blast_damage, recomp::dl(c));
  put(c, L::impact_terrain_stage_only, 1);
  recomp::push_all_registers(c);
  GUEST_CALL(c, L::apply_impact_at_point, return_point(self, 1));
  recomp::pop_all_registers(c);
  put(c, L::impact_terrain_stage_only, 0);
  recomp::push_all_registers(c);
  // Copied first because AX and BX are overwritten below. A point (100, 200) gives the corners
  // (90, 195) and (154, 241). blast_spares_owner isn't touched here, so this entry relies on the
  // common body having left it at 0.
  const u16 x = ax(c), y = bx(c);
  recomp::set_ax(c, x - 10u);
  recomp::set_bx(c, y - 5u);
  recomp::set_cx(c, x + 54u);
  recomp::set_dx(c, y + 41u);
  return recomp::enter_guest_function(c, L::damage_objects_in_area.address);
}

template <class L>
void damage_objects_in_area(CpuState& c) {
  recomp::function_entry(c, L::damage_objects_in_area);
  GUEST_CALL(c, L::hit_movers_near_point, at<L>(movers));
  recomp::push_all_registers(c);
  GUEST_CALL(c, L::collect_objects_in_rectangle, at<L>(rectangle));
  recomp::pop_all_registers(c);
  // DX held the second corner until the rectangle was collected; only now can it be reused for the
  // damage and the record size that the walk expects.
  recomp::set_dh(c, get(c, L::blast_damage));
  recomp::set_dl(c, OBJECT_RECORD_SIZE);
  // A false result leaves at once, with the saved registers still on the guest stack and the two
  // flags not lowered.
  if (!for_each_object_in_rectangle<L>(c, blast_object<L>)) return;
  // Takes back the registers pushed by the blast entry, not those pushed above.
  recomp::pop_all_registers(c);
  put(c, L::blast_spares_owner, 0);
  put(c, L::impact_side_override, 0);
  recomp::guest_return(c);
}

template <class L>
void spawn_object_wreck(CpuState& c) {
  constexpr recomp::Routine self = L::spawn_object_wreck;
  recomp::function_entry(c, self);
  recomp::push_all_registers(c);
  const u16 x = rd16(c, c.ebp + ObjectRecord::x), y = rd16(c, c.ebp + ObjectRecord::y);
  recomp::set_ax(c, x);
  recomp::set_bx(c, y);
  const u8 kind = rd8(c, c.ebp + ObjectRecord::kind);
  // The kind passes through this shared cell and is read back after the sound call, while x and y
  // are kept in locals.
  put(c, L::working_point_x, kind);
  if (!destruction_sound<L>(c, self, 1, false)) return;
  if (!debris_and_wreck<L>(c, self, 4, x, y, static_cast<u8>(get(c, L::working_point_x)))) return;
  recomp::pop_all_registers(c);
  recomp::guest_return(c);
}

KOLV_FOR_BOTH_RELEASES(blast_at_map_item)
KOLV_FOR_BOTH_RELEASES(blast_at_point)
KOLV_FOR_BOTH_RELEASES(damage_objects_in_area)
KOLV_FOR_BOTH_RELEASES(spawn_object_wreck)

}  // namespace kolv
