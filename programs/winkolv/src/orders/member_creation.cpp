// The members of an object type: each placed, made, put into its group and
// set up by class; members of classes 10 and 14 after the first are parked
// off the map.
#include "core_services/object_record.h"
#include "object_actions/group_record.h"
#include "orders/creation.h"

namespace kolv {

using recomp::rd16;
using recomp::rd32;
using recomp::rd8;
using recomp::return_point;
using recomp::wr16;
using recomp::wr32;
using recomp::wr8;

namespace {

// Makes the members of the type in creation_type_record one at a time. create_type_members walks
// the 16-bit member list; for each entry a point is computed, create_member_object makes the
// object and joins it to a group, and apply_member_class finishes it. creation_member_index is
// shared state: the loop advances it, while the grid offset and the group choice read it.
// creation_request_flag switches between filling a creation slot and serving a request. CF = 1
// means failure and ends the walk.
constexpr u8 KIND_UNIT = 4;
constexpr u32 GROUP_CLASS_MARK = 63;
constexpr u32 GROUP_DEFAULT_TYPE = 4;
constexpr u16 PARKED_POSITION = 10000;
constexpr u8 PARKED_STATE = 62;
constexpr u32 DEFAULT_TYPE_SEARCH = 32;

// The 0-based index of a record of the object table, by the game's byte
// division.
template <class L>
u8 object_index(CpuState& c, u32 object) {
  // create_member_object relies on the side effect: the quotient stays in AL as an argument for
  // add_object_to_group, and the returned value is ignored there.
  recomp::set_ax(c, object - L::object_table);
  recomp::divide_u8(c, OBJECT_RECORD_SIZE);
  return recomp::al(c);
}

// The class code of a type: that of member 0, by the low byte of its
// template index.
template <class L>
u8 type_class_code(CpuState& c, u32 type) {
  // Three lookups: member 0 gives a template, byte 34 of the template a descriptor index, and byte
  // 1 of that descriptor the class code.
  const u32 block = get(c, L::object_data_block);
  const u8 member0 = rd8(c, type + TYPE_MEMBERS_OFFSET);
  const u8 descriptor = rd8(c, block + MEMBER_TEMPLATE_SIZE * member0 + 34);
  return rd8(c, block + CLASS_DESCRIPTORS_OFFSET + CLASS_DESCRIPTOR_SIZE * descriptor + 1);
}

// The grid of four columns that spreads the members of a slot.
template <class L>
void add_grid_offset(CpuState& c) {
  if (get(c, L::creation_request_flag) != 0) return;
  const u8 k = get(c, L::creation_member_index);
  // Columns and rows are 4 apart: member 6 gets x + 8 and y + 4.
  recomp::set_ax(c, recomp::ax(c) + 4u * (k % 4));
  recomp::set_bx(c, recomp::bx(c) + (k - k % 4u));
}

}  // namespace

// Leaves the object in EBP. create_type_members also takes the group record from EDI afterwards,
// so a call added here must keep EDI.
template <class L>
void create_member_object(CpuState& c) {
  constexpr recomp::Routine self = L::create_member_object;
  recomp::function_entry(c, self);
  GUEST_CALL(c, L::create_object_record, return_point(self, 1));
  if (c.cf) return recomp::guest_return(c);
  const u32 object = c.ebp;
  wr8(c, object + ObjectRecord::kind, KIND_UNIT);

  if (get(c, L::creation_request_flag) == 0) {
    object_index<L>(c, object);
    recomp::set_bl(c, creation_slot<L>(c));
    GUEST_CALL(c, L::add_object_to_group, return_point(self, 2));
    wr8(c, c.esi + GROUP_CLASS_MARK, 4);
    put(c, L::member_group_record, c.edi);
  } else if (get(c, L::creation_member_index) == 0) {
    c.ebp = object;
    GUEST_CALL(c, L::update_object_group, return_point(self, 3));
  } else {
    // Later members of a request join the group in member_group_record; its index is the distance
    // from the table start divided by the record size. It goes to BL before object_index reuses
    // AX.
    recomp::set_ax(c, get(c, L::member_group_record) - L::group_table);
    recomp::divide_u8(c, GROUP_RECORD_SIZE);
    recomp::set_bl(c, recomp::al(c));
    object_index<L>(c, object);
    c.ebp = object;
    GUEST_CALL(c, L::add_object_to_group, return_point(self, 4));
    wr8(c, c.esi + GROUP_CLASS_MARK, 4);
  }
  c.ebp = object;
  GUEST_CALL(c, L::count_side_object, return_point(self, 5));
  c.ebp = object;
  const u32 flags = object + CreatedObject::flags111;
  wr8(c, flags, rd8(c, flags) & ~0x10u);
  c.cf = 0;
  if (get(c, L::creation_side) == 0) {
    wr8(c, object + CreatedObject::direction, 0);
    wr8(c, flags, rd8(c, flags) & ~0x10u);
    return recomp::guest_return(c);
  }
  // Bit 0x10 comes back only outside link play, with a non-zero low routing byte and an object of
  // side 1.
  if (get(c, L::link_play_flag) != 0 || (get(c, L::task_routing_word) & 0xFF) == 0) return recomp::guest_return(c);
  if ((rd8(c, object + ObjectRecord::side_flags) & side_mask) == 1) wr8(c, flags, rd8(c, flags) | 0x10);
  recomp::guest_return(c);
}

// The CF of apply_member_class is passed through, so the caller's single test covers both creation
// and class set-up.
template <class L>
void place_and_create_member(CpuState& c) {
  constexpr recomp::Routine self = L::place_and_create_member;
  recomp::function_entry(c, self);
  GUEST_CALL(c, L::compute_placement_point, return_point(self, 1));
  add_grid_offset<L>(c);
  GUEST_CALL(c, L::create_member_object, return_point(self, 2));
  if (c.cf) return recomp::guest_return(c);
  GUEST_CALL(c, L::apply_member_class, return_point(self, 3));
  recomp::guest_return(c);
}

// Returns in EAX the first of the 32 leading types whose class code is 0, or the very first type
// when none has it, so EAX always points to a type.
template <class L>
void find_default_member_type(CpuState& c) {
  recomp::function_entry(c, L::find_default_member_type);
  const u32 types = get(c, L::object_data_block) + OBJECT_TYPES_OFFSET;
  c.esi = types;
  for (c.ecx = DEFAULT_TYPE_SEARCH; c.ecx != 0; c.esi += OBJECT_TYPE_SIZE, --c.ecx, recomp::service_check(c)) {
    c.ebx = type_class_code<L>(c, c.esi);
    if (c.ebx == 0) {
      c.eax = c.esi;
      return recomp::guest_return(c);
    }
  }
  c.eax = types;
  recomp::guest_return(c);
}

template <class L>
void create_type_members(CpuState& c) {
  constexpr recomp::Routine self = L::create_type_members;
  recomp::function_entry(c, self);
  const u32 type = get(c, L::creation_type_record);
  const bool request = get(c, L::creation_request_flag) != 0;
  const auto fail = [&c] {
    c.cf = 1;
    recomp::guest_return(c);
  };
  for (;;) {
    // The walk starts at the index found in shared state and does not reset it, so the caller has
    // to set it.
    const u8 k = get(c, L::creation_member_index);
    if (k >= TYPE_MEMBER_COUNT || rd16(c, type + TYPE_MEMBERS_OFFSET + 2 * k) == TYPE_MEMBERS_END) break;
    // The name check: "Flamer..." reads "Pyros" from then on.
    const u32 p = type + 2 * k;
    // The constants are little-endian text: 0x6D616C46 is the bytes of "Flam" and 0x7265 those of
    // "er".
    if (rd32(c, p + 2) == 0x6D616C46 && rd16(c, p + 6) == 0x7265) {
      recomp::wr32(c, p + 2, 0x6F727950);
      wr8(c, p + 6, 's');
      wr8(c, p + 7, 0);
    }
    if (k == 0) {
      put(c, L::placement_list_cursor, get(c, L::placement_list_cursor) + 4);
      GUEST_CALL(c, L::compute_placement_point, return_point(self, 1));
      GUEST_CALL(c, L::create_member_object, return_point(self, 2));
      if (c.cf) return fail();
      const u32 group = c.edi;
      wr8(c, group + 8, rd8(c, type + 1));
      wr8(c, group + 60, rd8(c, type + 1));
      // A request keeps the type's byte at +60, but has the one at +8 replaced by 0xFF.
      if (request) wr8(c, group + 8, 0xFF);
      wr8(c, group + 65, rd8(c, type + 72));
      GUEST_CALL(c, L::apply_member_class, return_point(self, 3));
      if (c.cf) return fail();
    } else if (const u8 code = type_class_code<L>(c, type); code == 10 || code == 14) {
      GUEST_CALL(c, L::place_and_create_member, return_point(self, 4));
      if (c.cf) return fail();
      const u32 object = c.ebp;
      // Parking comes after place_and_create_member, so it overrides the state and position the
      // object got there.
      wr8(c, object + ObjectRecord::state, PARKED_STATE);
      wr8(c, object + ObjectRecord::flags135, rd8(c, object + ObjectRecord::flags135) | 0x20);
      wr16(c, object + ObjectRecord::x, PARKED_POSITION);
      wr16(c, object + ObjectRecord::y, PARKED_POSITION);
      wr8(c, object + ObjectRecord::kind, KIND_UNIT);
      wr8(c, object + ObjectRecord::mode, 0);
      GUEST_CALL(c, L::find_default_member_type, return_point(self, 5));
      // An object without a group has no group record to take the type.
      const u8 group = rd8(c, object + ObjectRecord::group_index);
      if (group != no_group) wr32(c, group_record<L>(group) + GROUP_DEFAULT_TYPE, c.eax);
      c.ebp = object;
    } else {
      GUEST_CALL(c, L::compute_placement_point, return_point(self, 6));
      add_grid_offset<L>(c);
      GUEST_CALL(c, L::create_member_object, return_point(self, 7));
      if (c.cf) return fail();
      GUEST_CALL(c, L::apply_member_class, return_point(self, 8));
      if (c.cf) return fail();
    }
    // Advanced last, because the calls above read the index for the grid and the group choice.
    put(c, L::creation_member_index, k + 1u);
    recomp::service_check(c);
  }
  if (!request) {
    // The slot is emptied only after the whole list has succeeded; a failure returns earlier and
    // leaves its entry alone, and a request does not touch it here.
    const u8 slot = creation_slot<L>(c);
    put(c, L::creation_position_code, 1);
    wr8(c, L::slot_type_table + slot, EMPTY_SLOT);
    c.esi = slot;
  }
  c.cf = 0;
  recomp::guest_return(c);
}

KOLV_FOR_BOTH_RELEASES(create_member_object)
KOLV_FOR_BOTH_RELEASES(place_and_create_member)
KOLV_FOR_BOTH_RELEASES(find_default_member_type)
KOLV_FOR_BOTH_RELEASES(create_type_members)

}  // namespace kolv
