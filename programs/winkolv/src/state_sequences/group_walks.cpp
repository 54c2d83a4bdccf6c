// What lies at the group point, and the walks over a group's 21 member
// slots: the parked tests, the reset of the park state, the order steps of
// the parked members and the drop of the members' item approach.
#include "cpu/instructions.h"
#include "state_sequences/object_fields.h"
#include "state_sequences/sequences.h"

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
namespace F = ObjectField;

namespace G = GroupField;
constexpr u8 parked = 0x20;         // flags135
// Covers the dropping bit and bit 3 but not parked, so clearing these marks leaves a parked member
// parked.
constexpr u8 approach_marks = 0x18;  // flags135
constexpr u8 dropping = 0x10;       // flags135
constexpr u32 group_point_x = 44;
constexpr u32 group_point_y = 46;
constexpr u32 group_point_test = 58;
constexpr u32 item_claim = 91;
constexpr u32 map_item_size = 40;
constexpr u32 descriptor_size = 25;

// The two tests stop at the first member that contradicts them; the clearing walk goes through all
// the slots.
enum class Walk { no_member_parked, clear_park_state, all_members_parked };

// The walk over the group record at ESI. CF as the routine answers.
template <class L>
void walk_group_record(CpuState& c, recomp::Routine self, Walk walk) {
  recomp::function_entry(c, self);
  // ESI must hold the group record on entry. It is not restored: after an early stop it points at
  // the slot of the member that decided the answer.
  c.esi += G::member_slots;
  recomp::set_cl(c, G::slot_count);
  for (;;) {
    const u8 b = rd8(c, c.esi);
    // Empty slots are passed over, so a group without members satisfies both the no-member and the
    // all-members test.
    if (b != G::empty_slot) {
      c.eax = F::record_size * b;
      const u32 m = L::object_table + c.eax;
      const u8 flags = rd8(c, m + F::flags135);
      if ((walk == Walk::no_member_parked && (flags & parked)) ||
          (walk == Walk::all_members_parked && !(flags & parked))) {
        c.cf = 0;
        return recomp::guest_return(c);
      }
      if (walk == Walk::clear_park_state) {
        wr8(c, m + F::flags135, flags & ~approach_marks);
        wr8(c, m + F::item_link, 255);
        // The 16-bit write clears slot_index together with the byte behind it.
        wr16(c, m + F::slot_index, 0);
      }
    }
    c.esi += 1;
    recomp::set_cl(c, recomp::cl(c) - 1);
    if (recomp::cl(c) == 0) break;
    recomp::service_check(c);
  }
  // Reaching the end means no member contradicted the test, so both tests answer CF = 1; the
  // clearing walk answers 0.
  c.cf = walk != Walk::clear_park_state;
  recomp::guest_return(c);
}

// Visits the members of the group of the object at EBP in slot order, ESI
// on the slot and CL counting down; `visit` answers false when a call came
// back elsewhere. An object without a group (255) has no members to visit.
template <class L, class Visit>
[[nodiscard]] bool for_each_member(CpuState& c, Visit visit) {
  // The group is read once, before the first visit, so a visitor may change EBP. ESI and CL carry
  // the walk itself and have to be intact when the visitor returns true.
  const u8 group = rd8(c, c.ebp + F::group_index);
  if (group == G::no_group) return true;
  c.esi = L::group_table + G::member_slots + G::record_size * group;
  recomp::set_cl(c, G::slot_count);
  for (;;) {
    const u8 b = rd8(c, c.esi);
    if (b != G::empty_slot && !visit(L::object_table + F::record_size * b)) return false;
    c.esi += 1;
    recomp::set_cl(c, recomp::cl(c) - 1);
    if (recomp::cl(c) == 0) return true;
    recomp::service_check(c);
  }
}

}  // namespace

// Answers CF = 1 with EAX holding either a map item's index or the negated number of a region
// marker, and CF = 0 when neither is found. The other general registers except ESP are restored on
// each exit through finish.
template <class L>
void find_target_at_group_point(CpuState& c) {
  constexpr recomp::Routine self = L::find_target_at_group_point;
  recomp::function_entry(c, self);
  for (u32 r : {c.ebx, c.ecx, c.edx, c.esi, c.edi, c.ebp}) push32(c, r);
  auto finish = [&](bool carry) {
    c.ebp = pop32(c);
    c.edi = pop32(c);
    c.esi = pop32(c);
    c.edx = pop32(c);
    c.ecx = pop32(c);
    c.ebx = pop32(c);
    c.cf = carry;
    recomp::guest_return(c);
  };
  // The end-of-table test comes first, so no group link is read through an EBP that lies past the
  // last object.
  if (c.ebp == L::object_table_end || rd8(c, c.ebp + F::group_link) != ObjectField::stands_for_group) {
    return finish(false);
  }
  const u32 g = get(c, L::current_group_record);
  c.esi = g;
  if (rd8(c, g + group_point_test) != 1) return finish(false);
  recomp::set_ax(c, rd16(c, g + group_point_x));
  recomp::set_bx(c, rd16(c, g + group_point_y));
  push32(c, c.esi);
  push32(c, c.ebp);
  // The flag is raised for this one call and lowered straight after it, so that later box tests
  // see it as 0.
  put(c, L::item_box_alt_size_flag, 1);
  GUEST_CALL(c, L::test_point_in_map_item_box, return_point(self, 1));
  put(c, L::item_box_alt_size_flag, 0);
  // The found item's address comes back in ESI and has to be kept here, because the pops below put
  // the group record back into ESI.
  const u32 item = c.esi;
  c.eax = item;
  c.ebp = pop32(c);
  c.esi = pop32(c);
  if (c.cf) {
    // The distance into the table divided by the entry size gives the index: 75 bytes is
    // descriptor 3. Taking AL alone afterwards drops the remainder that the division leaves in AH.
    c.eax = (c.edi - L::map_item_descriptor_table) & 0xFFFF;
    recomp::divide_u8(c, descriptor_size);
    c.eax = recomp::al(c);
    // An item whose descriptor is not flagged counts as no find, and the search goes on with the
    // region markers.
    if (rd8(c, L::group_point_item_flags + c.eax) != 0) {
      c.eax = (item - L::map_item_records) & 0xFFFF;
      recomp::divide_u8(c, map_item_size);
      c.eax &= 0xFF;
      return finish(true);
    }
  }
  c.eax = rd16(c, g + group_point_x);
  c.ebx = rd16(c, g + group_point_y);
  GUEST_CALL(c, L::find_region_marker_near_point, return_point(self, 2));
  if (!c.cf) return finish(false);
  // Negation sets markers apart from item indexes, which stay within 0 to 255: marker 2 becomes
  // 0xFFFFFFFE.
  c.eax = 0u - recomp::al(c);
  finish(true);
}

template <class L>
void test_no_member_parked(CpuState& c) {
  walk_group_record<L>(c, L::test_no_member_parked, Walk::no_member_parked);
}
template <class L>
void clear_member_park_state(CpuState& c) {
  walk_group_record<L>(c, L::clear_member_park_state, Walk::clear_park_state);
}
template <class L>
void test_all_members_parked(CpuState& c) {
  walk_group_record<L>(c, L::test_all_members_parked, Walk::all_members_parked);
}

template <class L>
void step_parked_member_orders(CpuState& c) {
  constexpr recomp::Routine self = L::step_parked_member_orders;
  recomp::function_entry(c, self);
  recomp::push_all_registers(c);
  const bool done = for_each_member<L>(c, [&](u32 m) {
    if (!(rd8(c, m + F::flags135) & parked)) return true;
    // The walk's ESI and CL, and the caller's EBP, are saved around each member's step, since EBP
    // has to name the member during the call.
    recomp::push_all_registers(c);
    c.ebp = m;
    GUEST_CALL_OR(c, L::step_object_orders_saving_registers, return_point(self, 1), false);
    recomp::pop_all_registers(c);
    return true;
  });
  // The walk was cut short by a call that came back elsewhere, so the saved registers must not be
  // popped here.
  if (!done) return;
  recomp::pop_all_registers(c);
  c.cf = 0;
  recomp::guest_return(c);
}

template <class L>
void for_each_group_member_object(CpuState& c) {
  constexpr recomp::Routine self = L::for_each_group_member_object;
  recomp::function_entry(c, self);
  recomp::push_all_registers(c);
  const bool done = for_each_member<L>(c, [&](u32 m) {
    // Only the walk's own slot pointer and counter need saving per member; EBP is overwritten
    // freely and comes back with the final pop of all registers.
    push32(c, c.esi);
    push32(c, c.ecx);
    c.ebp = m;
    GUEST_CALL_OR(c, L::drop_member_item_approach, return_point(self, 1), false);
    c.ecx = pop32(c);
    c.esi = pop32(c);
    return true;
  });
  if (!done) return;
  recomp::pop_all_registers(c);
  recomp::guest_return(c);
}

template <class L>
void drop_member_item_approach(CpuState& c) {
  constexpr recomp::Routine self = L::drop_member_item_approach;
  recomp::function_entry(c, self);
  const u32 m = c.ebp;
  // Members without the dropping bit are left untouched, paths included.
  if (!(rd8(c, m + F::flags135) & dropping)) return recomp::guest_return(c);
  if (rd8(c, m + F::group_link) & 0x80) {
    recomp::set_dh(c, rd8(c, m + F::slot_index));
    GUEST_CALL(c, L::find_target_at_group_point, return_point(self, 1));
    // The item is looked at further only if something was found at the group point, the member's
    // claim byte is set and the low byte of the answer equals its slot_index.
    if (c.cf && rd8(c, m + item_claim) != 0) {
      recomp::set_dh(c, rd8(c, m + F::slot_index));
      if (recomp::al(c) == recomp::dh(c)) {
        // Slot index 3 leads to the record 120 bytes into the table; the pointer at +4 of that
        // record gives the descriptor, whose first word is the id compared below.
        c.esi = L::map_item_records + map_item_size * recomp::dh(c);
        c.edi = rd32(c, c.esi + 4);
        constexpr u16 reset_item_id = L::is_dos ? 5173 : 5192;
        if (rd16(c, c.edi) == reset_item_id) {
          GUEST_CALL(c, L::set_map_item_byte34_if_kind31, return_point(self, 2));
        }
      }
    }
  }
  // The paths are released for each dropping member, whether or not an item matched above.
  GUEST_CALL(c, L::release_object_paths, return_point(self, 3));
  // The flags are read again, so changes made by the calls above are kept. With the dropping bit
  // gone, a second call returns at the first test.
  wr8(c, m + F::flags135, rd8(c, m + F::flags135) & ~approach_marks);
  recomp::guest_return(c);
}

KOLV_FOR_BOTH_RELEASES(find_target_at_group_point)
KOLV_FOR_BOTH_RELEASES(test_no_member_parked)
KOLV_FOR_BOTH_RELEASES(clear_member_park_state)
KOLV_FOR_BOTH_RELEASES(test_all_members_parked)
KOLV_FOR_BOTH_RELEASES(step_parked_member_orders)
KOLV_FOR_BOTH_RELEASES(for_each_group_member_object)
KOLV_FOR_BOTH_RELEASES(drop_member_item_approach)

}  // namespace kolv
