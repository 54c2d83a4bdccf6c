// Parking: members play a short animation and are parked off the map, or
// come back from it; a group whose members are all parked hands its first
// member the kind and place of the group's map item.
#include "core_services/object_record.h"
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
using recomp::wr32;
using recomp::wr8;
namespace F = ObjectField;

// Takes group members off the map and brings them back. The park and release animations share a
// frame stepper and act when the end frame for the object's direction is reached. Parking sets the
// parked bit, clears the map bit and moves the object away; release reverses both bits and sends
// the object to a scattered point. The waiting handler tests the group and, once its members are
// parked, runs the take-over with the first member in EBP.
constexpr u32 flags103 = 103;
constexpr u32 type_index = 7;
constexpr u32 byte_6 = 6;
constexpr u8 parked = 0x20;        // flags135
constexpr u8 on_the_map = 0x04;    // flags103
constexpr u16 parked_x = 10000;
constexpr u8 parked_state = 62;
constexpr u8 never_takes_over = 56;
namespace G = GroupField;
constexpr u32 map_item_size = 40;
constexpr u32 item_facing = 33;
constexpr u16 free_item = 0xFFFF;

// The frame step of both animations: answers whether the new frame is the
// end frame `end` (AL).
bool reaches_end_frame(CpuState& c, u32 o, u32 end_table, u8 past_end) {
  // The counter is reloaded with 1, so a frame lasts two calls: 1 becomes 0 and returns, then 0
  // becomes 0xFF, whose top bit lets the frame advance.
  const u8 count = rd8(c, o + ObjectRecord::step_counter) - 1;
  wr8(c, o + ObjectRecord::step_counter, count);
  if (!(count & 0x80)) return false;
  const u8 frame = rd8(c, o + F::frame_counter) + 1;
  wr8(c, o + F::frame_counter, frame);
  wr8(c, o + ObjectRecord::step_counter, 1);
  // The end is found by equality, so a frame counter already beyond it would run on until it
  // wraps. Release passes 1 and so ends one frame past its table value.
  recomp::set_al(c, rd8(c, end_table + rd8(c, o + F::direction)) + past_end);
  return recomp::al(c) == frame;
}

}  // namespace

template <class L>
void animate_then_park_object(CpuState& c) {
  recomp::function_entry(c, L::animate_then_park_object);
  const u32 o = c.ebp;
  if (reaches_end_frame(c, o, L::park_end_frame_table, 0)) {
    wr8(c, o + F::flags135, rd8(c, o + F::flags135) | parked);
    wr8(c, o + F::state, parked_state);
    wr8(c, o + flags103, rd8(c, o + flags103) & ~on_the_map);
    wr16(c, o + F::x, parked_x);
  }
  recomp::guest_return(c);
}

template <class L>
void animate_then_release_object(CpuState& c) {
  constexpr recomp::Routine self = L::animate_then_release_object;
  recomp::function_entry(c, self);
  const u32 o = c.ebp;
  if (!reaches_end_frame(c, o, L::release_end_frame_table, 1)) return recomp::guest_return(c);
  GUEST_CALL(c, L::release_object_paths, return_point(self, 1));
  wr8(c, o + F::flags135, rd8(c, o + F::flags135) & ~parked);
  wr8(c, o + flags103, rd8(c, o + flags103) | on_the_map);
  const u32 direction = rd8(c, o + F::direction);
  c.ecx = direction;
  GUEST_CALL(c, L::random_next, return_point(self, 2));
  // The low four bits minus 8 give -8 to 7. This first draw is added to y and the second to x, so
  // swapping the two calls would change the point that a given random sequence yields.
  c.ebx = (recomp::ax(c) & 15) - 8u;
  const u32 rx = c.ebx;
  GUEST_CALL(c, L::random_next, return_point(self, 3));
  c.eax = (recomp::ax(c) & 15) - 8u;
  const u32 ry = c.eax;
  wr8(c, o + ObjectRecord::step_counter, 1);
  wr16(c, o + F::frame_counter, 0);
  GUEST_CALL(c, L::select_terrain_tables, return_point(self, 4));
  const u32 g = get(c, L::current_group_record);
  // A non-zero second dword of the group record replaces the first and is then cleared, so the
  // same value is not moved twice.
  if (const u32 next = rd32(c, g + 4); next != 0) {
    wr32(c, g, next);
    wr32(c, g + 4, 0);
  }
  // Four bytes belong to each direction, an x word and then a y word; direction 3 reads at offset
  // 12.
  const u32 offset = L::release_offset_table + 4 * direction;
  recomp::set_ax(c, ry + rd16(c, o + F::x) + rd16(c, offset));
  recomp::set_bx(c, rx + rd16(c, o + F::y) + rd16(c, offset + 2));
  GUEST_CALL(c, L::start_move_to_point, return_point(self, 5));
  wr8(c, o + byte_6, rd8(c, o + type_index));
  // Without a group (255) there is no member list to test.
  const u8 group = rd8(c, o + F::group_index);
  if (group == G::no_group) return recomp::guest_return(c);
  c.esi = L::group_table + G::record_size * group;
  // ESI is kept across the test because the item pointer is read through it afterwards. Carry set
  // lets the routine go on.
  push32(c, c.esi);
  GUEST_CALL(c, L::test_no_member_parked, return_point(self, 6));
  c.esi = pop32(c);
  if (!c.cf) return recomp::guest_return(c);
  c.esi = rd32(c, c.esi + G::item_pointer);
  // A group without a map item (0 or -1) has nothing to reset.
  if (c.esi == 0 || c.esi == 0xFFFFFFFFu) return recomp::guest_return(c);
  GUEST_CALL(c, L::set_map_item_byte34_if_kind31, return_point(self, 7));
  recomp::guest_return(c);
}

template <class L>
void await_group_parked(CpuState& c) {
  constexpr recomp::Routine self = L::await_group_parked;
  recomp::function_entry(c, self);
  const u32 o = c.ebp;
  GUEST_CALL(c, L::find_other_group_object_on_item, return_point(self, 1));
  if (c.cf) {
    wr8(c, o + F::state, 1);
    return recomp::guest_return(c);
  }
  wr8(c, o + flags103, rd8(c, o + flags103) & ~on_the_map);
  c.esi = get(c, L::current_group_record);
  const u8 first = rd8(c, c.esi + G::member_slots);
  // An empty first slot names no member to take over.
  if (first == G::empty_slot) return recomp::guest_return(c);
  const u32 f = L::object_table + F::record_size * first;
  if (rd8(c, f + F::state) == never_takes_over) return recomp::guest_return(c);
  push32(c, c.esi);
  GUEST_CALL(c, L::test_all_members_parked, return_point(self, 2));
  c.esi = pop32(c);
  if (!c.cf) return recomp::guest_return(c);
  // The take-over works on the object in EBP, so the first member replaces the waiting object
  // there for the call; the pops run in the reverse order of the pushes.
  push32(c, c.ebp);
  push32(c, c.esi);
  c.ebp = f;
  GUEST_CALL(c, L::take_over_map_item, return_point(self, 3));
  c.esi = pop32(c);
  c.ebp = pop32(c);
  recomp::guest_return(c);
}

template <class L>
void take_over_map_item(CpuState& c) {
  constexpr recomp::Routine self = L::take_over_map_item;
  recomp::function_entry(c, self);
  const u32 o = c.ebp;
  const u32 item = L::map_item_records + map_item_size * rd8(c, o + F::slot_index);
  c.esi = item;
  auto descriptor_index = [&] {
    // Descriptors are 25 bytes apart, so a pointer 75 bytes into the table gives index 3 in AL. A
    // pointer to the start of a descriptor leaves no remainder in AH, which lets the first use
    // below take the whole of AX as the index.
    c.eax = (rd32(c, item + 4) - L::map_item_descriptor_table) & 0xFFFF;
    recomp::divide_u8(c, 25);
  };
  push32(c, c.ebx);
  descriptor_index();
  put(c, L::working_point_x, recomp::ax(c));
  c.ebx = pop32(c);
  // A free item returns before a field of the object is changed.
  if (rd16(c, item) == free_item) return recomp::guest_return(c);
  const u32 offset = L::item_placement_offsets + 4 * get(c, L::working_point_x);
  wr16(c, o + F::x, rd16(c, item) + rd16(c, offset));
  wr16(c, o + F::y, rd16(c, item + 2) + rd16(c, offset + 2));
  // Both updates come after x and y hold the new place, since they are to work from it.
  recomp::push_all_registers(c);
  GUEST_CALL(c, L::update_object_coarse_cell, return_point(self, 1));
  GUEST_CALL(c, L::update_linked_object_slots, return_point(self, 2));
  recomp::pop_all_registers(c);
  wr16(c, item, free_item);
  // The old kind must be saved before the descriptor index overwrites it below.
  wr8(c, o + F::saved_kind, rd8(c, o + F::kind));
  descriptor_index();
  wr8(c, o + F::kind, recomp::al(c));
  // The facing byte divided by 5 becomes the direction, so 30 gives 6. It is held on the stack and
  // written after the relocation, so this value stands whatever that call does to the direction.
  c.eax = rd8(c, item + item_facing);
  recomp::set_bl(c, 5);
  recomp::divide_u8(c, 5);
  push32(c, c.eax);
  GUEST_CALL(c, L::relocate_object_and_reset_actions, return_point(self, 3));
  c.eax = pop32(c);
  wr8(c, o + F::direction, recomp::al(c));
  c.esi = get(c, L::current_group_record);
  GUEST_CALL(c, L::clear_member_park_state, return_point(self, 4));
  recomp::guest_return(c);
}

KOLV_FOR_BOTH_RELEASES(animate_then_park_object)
KOLV_FOR_BOTH_RELEASES(animate_then_release_object)
KOLV_FOR_BOTH_RELEASES(await_group_parked)
KOLV_FOR_BOTH_RELEASES(take_over_map_item)

}  // namespace kolv
