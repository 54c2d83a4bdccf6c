// Idle group circles: an idle group member and one to three others are sent
// to four points around a spot near the group's first member and linked into
// a ring that the ring handler then serves.
#include "core_services/object_record.h"
#include "object_actions/group_record.h"
#include "state_handlers/idle_actions.h"

namespace kolv {
namespace {

using recomp::pop32;
using recomp::push32;
using recomp::rd16;
using recomp::rd32;
using recomp::rd8;
using recomp::return_point;
using recomp::wr16;
using recomp::wr32;
using recomp::wr8;

// The list holds the initiator and up to three others, so the fifth entry keeps its 0xFFFFFFFF and
// ends the walk in reset_participants.
constexpr u32 participants = 5;
// Must stay a power of two, because slot numbers wrap with member_slots - 1 as a mask.
constexpr u32 member_slots = 16;
constexpr u32 ring_open_end = 0x87654321u;
constexpr u32 ring_next = 36, claim_kind = 91, circle_flags = 123, phase = 124, position = 127, turns = 132;
constexpr u8 idle = 1, in_circle = 25;

// Terrain codes on which no circle starts.
constexpr bool special_terrain(u8 code) { return code == 42 || code == 9 || code == 38 || code == 39; }
// Terrain codes a standing object may take.
constexpr bool standing_terrain(u8 code) { return code == 0 || code == 22; }

// Everyone listed so far goes back to idle with an open ring end.
template <class L>
void reset_participants(CpuState& c) {
  // Entries are filled from the front without gaps, so the first 0xFFFFFFFF ends the list. A reset
  // before the initiator is listed changes no object.
  for (u32 i = 0; i < participants; ++i) {
    const u32 object = rd32(c, L::circle_participants + 4 * i);
    if (object == 0xFFFFFFFFu) break;
    wr8(c, object + ObjectRecord::state, idle);
    wr16(c, object + ObjectRecord::slot_index, 0);
    wr8(c, object + claim_kind, 0);
    wr32(c, object + ring_next, ring_open_end);
    wr8(c, object + circle_flags, 0);
  }
}

// AX, BX = circle point p (16-bit sums with the spot).
template <class L>
void load_circle_point(CpuState& c, u32 p) {
  // A table entry is two words, x then y; the mask keeps the point number within the first four
  // entries.
  const u32 offset = L::circle_position_offsets + 4 * (p & 3);
  recomp::set_ax(c, get(c, L::circle_spot_x) + rd16(c, offset));
  recomp::set_bx(c, get(c, L::circle_spot_y) + rd16(c, offset + 2));
}

}  // namespace

// One call in four goes to approach_group_circle_member instead. Otherwise the routine chooses a
// spot and walks from the initiator along the newly picked members, sending the current one to its
// point before stepping to the next. The last one picked has no successor, so it is sent after the
// loop and linked back to the initiator. A failed pick, a taken point or a refused move puts
// everyone listed back to idle.
template <class L>
void form_idle_group_circle(CpuState& c) {
  constexpr recomp::Routine self = L::form_idle_group_circle;
  recomp::function_entry(c, self);
  GUEST_CALL(c, L::random_next, return_point(self, 1));
  recomp::set_ax(c, recomp::ax(c) & 3);
  if (recomp::ax(c) == 0) {
    GUEST_CALL(c, L::approach_group_circle_member, return_point(self, 2));
    return recomp::guest_return(c);
  }
  // From here on the ends of the routine go through leave, which takes these registers off the
  // guest stack again.
  recomp::push_all_registers(c);
  const auto leave = [&c] {
    recomp::pop_all_registers(c);
    recomp::guest_return(c);
  };
  const auto reset = [&c, &leave] {
    reset_participants<L>(c);
    leave();
  };
  // Cleared before the first possible reset, which would otherwise walk the entries of an earlier
  // circle.
  for (u32 i = 0; i < participants; ++i) wr32(c, L::circle_participants + 4 * i, 0xFFFFFFFFu);

  const u32 initiator = c.ebp;
  c.esi = rd32(c, initiator + ObjectRecord::action_pointer);
  recomp::set_dl(c, rd8(c, c.esi) & 0x7F);
  if (special_terrain(recomp::dl(c))) return reset();
  if (rd8(c, initiator + ObjectRecord::group_link) == no_group) return reset();
  // The caller's group member keeps slot 0 filled; an empty one starts no
  // circle rather than reading past the object table.
  const u8 first = rd8(c, group_record<L>(rd8(c, initiator + ObjectRecord::group_index)) + GroupRecord::first_member);
  if (first == empty_member) return reset();
  c.esi = object_record<L>(first);
  // The spot is the first member's position rounded down to 16, then shifted by -64 to +63 on each
  // axis. For x = 1000 and a draw of 100: 992 + 100 - 64 = 1028.
  put(c, L::circle_spot_x, rd16(c, c.esi + ObjectRecord::x) & 0xFFF0);
  put(c, L::circle_spot_y, rd16(c, c.esi + ObjectRecord::y) & 0xFFF0);
  GUEST_CALL(c, L::random_next, return_point(self, 3));
  put(c, L::circle_spot_x, get(c, L::circle_spot_x) + (c.eax & 0x7F) - 64);
  GUEST_CALL(c, L::random_next, return_point(self, 4));
  put(c, L::circle_spot_y, get(c, L::circle_spot_y) + (c.eax & 0x7F) - 64);

  put(c, L::circle_initiator, initiator);
  // The count and the marks belong together and last for the whole circle, so a slot tried in one
  // pick is not tried again in the next.
  put(c, L::member_slots_left, member_slots);
  for (u32 s = 0; s < member_slots; ++s) wr8(c, L::member_slot_untried + s, 255);
  wr32(c, L::circle_participants, initiator);
  put(c, L::circle_participants_end, L::circle_participants + 4);

  recomp::set_bx(c, 1);
  recomp::set_cx(c, 3);
  GUEST_CALL(c, L::random_between, return_point(self, 5));
  // One to three, held twice: in bits 0-2 and in bits 3-5, with bit 6 set. A draw of 2 gives 18 |
  // 0x40 = 0x52. All participants get the same code.
  put(c, L::circle_turns_code, (recomp::al(c) * 9) | 0x40);
  recomp::set_bx(c, 1);
  recomp::set_cx(c, 3);
  GUEST_CALL(c, L::random_between, return_point(self, 6));
  recomp::set_cx(c, recomp::ax(c));
  // Counts the others only; the initiator comes on top.
  put(c, L::circle_member_count, recomp::ax(c));
  GUEST_CALL(c, L::random_next, return_point(self, 7));
  c.eax &= 3;

  // The count comes from random_between(1, 3); anything else forms no ring.
  if (recomp::cx(c) == 0 || recomp::cx(c) > 3) return reset();
  // On each pass EBP is the participant to send, AX the number of its point and CX the number of
  // members still to pick.
  while (recomp::cx(c) != 0) {
    const u32 participant = c.ebp;
    GUEST_CALL(c, L::pick_idle_group_member, return_point(self, 8));
    if (c.cf) return reset();
    // Leaving the idle state also keeps the initiator from being picked by a later participant,
    // since the pick accepts idle members only.
    wr8(c, participant + ObjectRecord::state, in_circle);
    wr8(c, c.esi + ObjectRecord::state, in_circle);
    wr32(c, participant + ring_next, c.esi);
    // Listed before anything else can fail, so a reset also frees the member just picked.
    const u32 end = get(c, L::circle_participants_end);
    wr32(c, end, c.esi);
    put(c, L::circle_participants_end, end + 4);
    wr8(c, participant + turns, get(c, L::circle_turns_code));

    // The point number in EAX and the loop count in ECX must outlive the calls below. ESI needs no
    // copy: the point check and the bracket around the move both give it back.
    const u32 saved_eax = c.eax, saved_ebx = c.ebx, saved_ecx = c.ecx, saved_edx = c.edx, saved_edi = c.edi;
    const auto restore = [&] {
      c.eax = saved_eax, c.ebx = saved_ebx, c.ecx = saved_ecx, c.edx = saved_edx, c.edi = saved_edi;
    };
    load_circle_point<L>(c, saved_eax);
    GUEST_CALL(c, L::check_standing_point_free, return_point(self, 9));
    if (c.cf) {
      restore();
      return reset();
    }
    wr8(c, participant + circle_flags, 15);
    wr8(c, participant + phase, 0);
    recomp::push_all_registers(c);
    GUEST_CALL(c, L::start_move_to_point, return_point(self, 10));
    // The carry is kept before the registers are popped; the reset waits until the guest stack is
    // level again.
    const bool refused = c.cf;
    wr8(c, participant + claim_kind, 1);
    wr16(c, participant + ObjectRecord::slot_index, 0xFFFF);
    recomp::pop_all_registers(c);
    restore();
    if (refused) return reset();

    wr16(c, participant + position, recomp::ax(c));
    c.ebp = c.esi;
    // Two participants stand at opposite points, three or four at successive ones. From point 3, a
    // pair takes 3 and 1, a group of three takes 3, 0 and 1.
    const u16 step = get(c, L::circle_member_count) == 1 ? 2 : 1;
    recomp::set_ax(c, (recomp::ax(c) + step) & 3);
    recomp::set_cx(c, recomp::cx(c) - 1);
  }

  const u32 last = c.ebp;
  wr16(c, last + position, recomp::ax(c));
  wr8(c, last + turns, get(c, L::circle_turns_code));
  push32(c, c.edi);
  load_circle_point<L>(c, c.eax);
  GUEST_CALL(c, L::check_standing_point_free, return_point(self, 11));
  c.edi = pop32(c);
  if (c.cf) return reset();
  wr8(c, last + circle_flags, 15);
  recomp::push_all_registers(c);
  GUEST_CALL(c, L::start_move_to_point, return_point(self, 12));
  const bool refused = c.cf;
  recomp::pop_all_registers(c);
  if (refused) return reset();
  wr8(c, last + claim_kind, 1);
  wr16(c, last + ObjectRecord::slot_index, 0xFFFF);

  // Closes the ring, as in A to B to C to A. Bit 4 is added on the initiator alone, once all the
  // moves have been accepted.
  wr32(c, last + ring_next, initiator);
  wr8(c, initiator + circle_flags, rd8(c, initiator + circle_flags) | 0x10);
  leave();
}

// EBP = the object that asks. CF = 0 returns the chosen member's record in ESI, CF = 1 means that
// none is left. EAX, ECX and EDI are given back, EBX is not.
template <class L>
void pick_idle_group_member(CpuState& c) {
  constexpr recomp::Routine self = L::pick_idle_group_member;
  recomp::function_entry(c, self);
  push32(c, c.edi);
  push32(c, c.eax);
  push32(c, c.ecx);
  const auto leave = [&c](bool none) {
    c.cf = none;
    c.ecx = pop32(c);
    c.eax = pop32(c);
    c.edi = pop32(c);
    recomp::guest_return(c);
  };
  c.eax = group_record<L>(rd8(c, c.ebp + ObjectRecord::group_index)) + GroupRecord::first_member;
  c.edi = L::member_slot_untried;
  put(c, L::circle_member_list, c.eax);

  // Every slot is tried at most once, so this runs at most 16 times.
  for (;;) {
    const u8 left = get(c, L::member_slots_left);
    if (static_cast<i8>(left) <= 0) return leave(true);
    GUEST_CALL(c, L::random_next, return_point(self, 1));
    // A random slot, then the next untried one with wrap-around: from 14, with 14 and 15 used, the
    // search reaches 0.
    u32 s = c.eax & (member_slots - 1);
    // The count of untried slots belongs to the caller: with none marked
    // untried the search ends rather than going round for ever.
    u32 probes = 0;
    while (rd8(c, c.edi + s) != 255 && probes < member_slots) {
      s = (s + 1) & (member_slots - 1);
      ++probes;
    }
    if (probes == member_slots) return leave(true);
    // Used up before the member is tested, so a rejected one does not come round again.
    wr8(c, c.edi + s, 0);
    put(c, L::member_slots_left, left - 1);

    const u32 list = get(c, L::circle_member_list);
    c.ebx = (list & 0xFFFF0000u) | ((list + s) & 0xFFFF);
    const u8 member = rd8(c, c.ebx);
    recomp::set_bx(c, member);
    if (member == empty_member) continue;
    // The asking object's own index, from its offset in the table divided by the record size; it
    // must not pick itself.
    recomp::set_ax(c, c.ebp - L::object_table);
    recomp::divide_u8(c, OBJECT_RECORD_SIZE);
    if (member == recomp::al(c)) continue;
    c.esi = object_record<L>(member);
    if (rd8(c, c.esi + ObjectRecord::state) != idle || rd8(c, c.esi + ObjectRecord::group_link) == no_group) continue;
    return leave(false);
  }
}

// AX, BX = the point; CF = 1 when it is taken, with the other registers unchanged. The terrain,
// the map items and the objects are tested in turn, and the first obstacle ends the check.
template <class L>
void check_standing_point_free(CpuState& c) {
  constexpr recomp::Routine self = L::check_standing_point_free;
  recomp::function_entry(c, self);
  recomp::push_all_registers(c);
  const auto leave = [&c](bool taken) {
    recomp::pop_all_registers(c);
    c.cf = taken;
    recomp::guest_return(c);
  };
  put(c, L::standing_point_x, recomp::ax(c));
  put(c, L::standing_point_y, recomp::bx(c));
  GUEST_CALL(c, L::map_cell_address, return_point(self, 1));
  c.esi += 0x4000;
  // Two neighbouring bytes and the two 128 bytes further on must all be standing terrain. Bit 7 is
  // ignored: 0x96 counts as 22.
  for (u32 offset : {0u, 1u, 128u, 129u})
    if (!standing_terrain(rd8(c, c.esi + offset) & 0x7F)) return leave(true);

  recomp::set_ax(c, get(c, L::standing_point_x));
  recomp::set_bx(c, get(c, L::standing_point_y));
  GUEST_CALL(c, L::find_map_item_at_point_filtered, return_point(self, 2));
  if (c.cf) return leave(true);

  put(c, L::hit_box_table_ptr, L::pointer_hit_boxes);
  if constexpr (!L::is_dos) put(c, L::object_probe_flag, 0);
  push32(c, c.eax);
  push32(c, c.ebx);
  push32(c, c.ecx);
  push32(c, c.ebp);
  c.ebp = L::object_table;
  GUEST_CALL(c, L::find_object_at_point, return_point(self, 3));
  c.ebp = pop32(c);
  c.ecx = pop32(c);
  c.ebx = pop32(c);
  c.eax = pop32(c);
  // The carry has the opposite sense to the item search above: here a clear carry means that an
  // object was found.
  leave(!c.cf);
}

KOLV_FOR_BOTH_RELEASES(form_idle_group_circle)
KOLV_FOR_BOTH_RELEASES(pick_idle_group_member)
KOLV_FOR_BOTH_RELEASES(check_standing_point_free)

}  // namespace kolv
