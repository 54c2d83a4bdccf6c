// An object leaving play: its map-item claim, structure link, group members
// and paths are released, its remains are left on the map and it is counted
// off its side.
#include "state_handlers/removal.h"

namespace kolv {
namespace {

using recomp::pop32;
using recomp::push32;
using recomp::rd16;
using recomp::rd32;
using recomp::rd8;
using recomp::return_point;
using recomp::wr16;
using recomp::wr8;

// Undoes an object's ties to the rest of the game before and after it is taken out of play.
// step_object_orders is the full path: map item, group members, structure and queued record first,
// then the removal, then counters, group records and paths. remove_object_now is a shorter path of
// the DOS release that leaves out group members, structure and queued record. Both raise
// object_removal_in_progress just around the group and AI update.
constexpr u32 no_structure = 8324;

}  // namespace

template <class L>
void release_object_map_item_claim(CpuState& c) {
  recomp::function_entry(c, L::release_object_map_item_claim);
  const u32 object = c.edi;
  // Bit 3 marks a claim. Without it nothing is written, so calling this again for the same object
  // does no harm.
  if (const u8 flags = rd8(c, object + 49); flags & 8) {
    wr8(c, object + 49, flags & ~8);
    wr8(c, object + 91, 0);
    const u32 item = L::map_item_records + 40 * rd8(c, object + 54);
    wr8(c, item + 13, rd8(c, item + 13) & ~1);
  }
  recomp::guest_return(c);
}

template <class L>
void point_in_fixed_area(CpuState& c) {
  // AX, BX = the point: CF = 1 when it lies in one of the areas. The other registers come back
  // unchanged.
  constexpr recomp::Routine self = L::point_in_fixed_area;
  recomp::function_entry(c, self);
  recomp::push_all_registers(c);
  // The point moves to ESI and EDI because EAX to EDX carry the rectangle's edges.
  c.esi = recomp::ax(c);
  c.edi = recomp::bx(c);
  u32 areas = 2;
  if (get(c, L::link_play_active) != 0) {
    const auto players = static_cast<int16_t>(get(c, L::player_count));
    // Two areas count outside link play; in link play three players give 3 and four or more give
    // 4.
    areas = players > 3 ? 4 : players > 2 ? 3 : 2;
  }
  bool inside = false;
  for (u32 i = 0; i < areas && !inside; ++i) {
    const u32 corner = L::fixed_area_corners + 4 * i;
    c.eax = rd16(c, corner);
    // The second coordinate starts 16 below the stored corner: a stored 100 gives a range from 84
    // to 284.
    c.ebx = static_cast<u16>(rd16(c, corner + 2) - 16);
    c.ecx = c.eax + 160;
    c.edx = c.ebx + 200;
    GUEST_CALL(c, L::point_in_rectangle, return_point(self, 1 + i));
    inside = c.cf;
  }
  recomp::pop_all_registers(c);
  // CF is set after the registers are restored, so that the answer is the last thing to touch it.
  c.cf = inside;
  recomp::guest_return(c);
}

template <class L>
void remove_group_members_from_play(CpuState& c) {
  constexpr recomp::Routine self = L::remove_group_members_from_play;
  recomp::function_entry(c, self);
  const u32 object = c.edi;
  for (u32 r : {c.eax, c.ebx, c.ecx, c.edi}) push32(c, r);
  // An object without a group has no members to walk.
  if (const u8 group = rd8(c, object + 93); group != 255) {
    const u32 members = L::group_records + 72 * group + 20;
    for (u32 i = 0; i < 20; ++i) {
      const u8 member = rd8(c, members + i);
      // An empty place is skipped and does not end the walk, so members may stand after gaps in
      // the 20 bytes.
      if (member == 255 || member >= 240) continue;
      const u32 record = L::object_table + 184 * member;
      if ((rd8(c, record + 49) & 4) == 0) continue;
      c.ebx = members + i;
      c.ecx = 20 - i;
      c.edi = record;
      // The removal may change these registers, so they are kept around it and popped in reverse
      // order.
      for (u32 r : {c.eax, c.ebx, c.ecx, c.edi}) push32(c, r);
      GUEST_CALL(c, L::remove_object_from_play, return_point(self, 1));
      c.edi = pop32(c);
      c.ecx = pop32(c);
      c.ebx = pop32(c);
      c.eax = pop32(c);
      recomp::service_check(c);
    }
  }
  c.edi = pop32(c);
  c.ecx = pop32(c);
  c.ebx = pop32(c);
  c.eax = pop32(c);
  recomp::guest_return(c);
}

template <class L>
void step_object_orders(CpuState& c) {
  constexpr recomp::Routine self = L::step_object_orders;
  recomp::function_entry(c, self);
  // The object is read through EDI here, but some fields below are read through EBP, so both
  // registers matter on entry. step_object_orders_saving_registers sets them equal.
  const u32 object = c.edi;
  if ((rd8(c, object + 49) & 4) == 0) return recomp::guest_return(c);
  GUEST_CALL(c, L::release_object_map_item_claim, return_point(self, 1));
  // Objects of these two kinds take the members of their group out of play with them, while their
  // own group index can still be read.
  if (const u8 kind = rd8(c, object + 48); kind == 32 || kind == 59)
    GUEST_CALL(c, L::remove_group_members_from_play, return_point(self, 2));

  const u8 slot = rd8(c, c.ebp + 54);
  if (rd8(c, c.ebp + 135) & 0x10) {
    const u32 item = L::map_item_records + 40 * slot;
    if (rd8(c, item + 18) != 0) wr8(c, item + 34, 255);
  }
  // AX becomes the byte offset of the map item, 120 for slot 3, and the upper half of EAX is kept.
  // The largest, 40 * 255 = 10200, fits 16 bits.
  c.eax = (c.eax & 0xFFFF0000u) | static_cast<u16>(40 * slot);

  if (const u32 structure = rd32(c, c.ebp + 40); rd8(c, object + 48) == 36 && structure != no_structure) {
    // A structure has two places for such an object. Bit 6 of byte 135 picks which flag byte, +15
    // or +6, and which link bytes are cleared.
    const bool second_slot = rd8(c, c.ebp + 135) & 0x40;
    const u32 flags = structure + (second_slot ? 15 : 6);
    wr8(c, flags, rd8(c, flags) & ~8);
    if (second_slot) {
      wr8(c, structure + 25, 0);
      wr8(c, structure + 17, 0);
    } else {
      wr8(c, structure + 55, 0);
    }
    if (rd8(c, c.ebp + 111) & 0x10) wr8(c, flags, rd8(c, flags) & ~4);
  }

  // For an object in mode 2 inside a fixed area, word 8 of its queued record is set to 0xFFFF
  // before that record is applied below.
  if (rd8(c, object + 121) == 2) {
    push32(c, c.eax);
    push32(c, c.ebx);
    recomp::set_ax(c, rd16(c, c.ebp + 44));
    recomp::set_bx(c, rd16(c, c.ebp + 46));
    GUEST_CALL(c, L::point_in_fixed_area, return_point(self, 3));
    if (c.cf) {
      u32 record = rd32(c, object + 8);
      // The Windows release puts a shared empty record in place of a missing one before the test
      // below; the DOS release keeps the missing one and skips the write.
      if constexpr (!L::is_dos) {
        if (no_queued_record(record)) record = L::empty_queued_record;
      }
      if (!no_queued_record(record)) wr16(c, record + 8, 0xFFFF);
    }
    c.ebx = pop32(c);
    c.eax = pop32(c);
  }

  c.edi = object;
  GUEST_CALL(c, L::apply_object_queued_record, return_point(self, 4));
  // EDI is loaded again before each call because the call before may have changed it.
  c.edi = object;
  GUEST_CALL(c, L::remove_object_from_play, return_point(self, 5));

  push32(c, c.ebp);
  // The remaining calls get the object in EBP as well; the caller's EBP waits on the stack until
  // the end.
  c.ebp = c.edi;
  recomp::push_all_registers(c);
  GUEST_CALL(c, L::update_object_waypoint_counter, return_point(self, 6));
  recomp::pop_all_registers(c);
  push32(c, c.ebp);
  push32(c, c.edi);
  // The flag must cover this one call and be lowered right after it, or later updates would run as
  // if a removal were going on.
  put(c, L::object_removal_in_progress, 1);
  GUEST_CALL(c, L::sync_object_group_and_ai_records, return_point(self, 7));
  put(c, L::object_removal_in_progress, 0);
  c.edi = pop32(c);
  c.ebp = pop32(c);
  GUEST_CALL(c, L::release_object_paths, return_point(self, 8));
  c.ebp = pop32(c);
  recomp::guest_return(c);
}

template <class L>
void step_object_orders_saving_registers(CpuState& c) {
  constexpr recomp::Routine self = L::step_object_orders_saving_registers;
  recomp::function_entry(c, self);
  recomp::push_all_registers(c);
  // Takes the object in EBP and gives back every register, so a walk over a list can call it
  // between two entries.
  c.edi = c.ebp;
  GUEST_CALL(c, L::step_object_orders, return_point(self, 1));
  recomp::pop_all_registers(c);
  recomp::guest_return(c);
}

void remove_object_now(CpuState& c) {
  constexpr recomp::Routine self = Dos::remove_object_now;
  recomp::function_entry(c, self);
  c.edi = c.ebp;
  // Both registers are kept over the three calls, so that the group update below still gets the
  // object in EBP and EDI.
  push32(c, c.edi);
  push32(c, c.ebp);
  GUEST_CALL(c, Dos::release_object_map_item_claim, return_point(self, 1));
  GUEST_CALL(c, Dos::remove_object_from_play, return_point(self, 2));
  GUEST_CALL(c, Dos::release_object_paths, return_point(self, 3));
  c.ebp = pop32(c);
  c.edi = pop32(c);
  put(c, Dos::object_removal_in_progress, 1);
  GUEST_CALL(c, Dos::sync_object_group_and_ai_records, return_point(self, 4));
  put(c, Dos::object_removal_in_progress, 0);
  recomp::guest_return(c);
}

KOLV_FOR_BOTH_RELEASES(release_object_map_item_claim)
KOLV_FOR_BOTH_RELEASES(point_in_fixed_area)
KOLV_FOR_BOTH_RELEASES(remove_group_members_from_play)
KOLV_FOR_BOTH_RELEASES(step_object_orders)
KOLV_FOR_BOTH_RELEASES(step_object_orders_saving_registers)

}  // namespace kolv
