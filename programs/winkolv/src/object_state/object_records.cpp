// Small services on object records: the sum of a value over a group's
// members, the per-side object counts, the coarse cell of a position, and
// the DOS release's free-record search and new object at the pointer.
#include "core_services/object_record.h"
#include "object_actions/group_record.h"
#include "object_state/object_state.h"

namespace kolv {

using recomp::rd16;
using recomp::rd8;
using recomp::return_point;
using recomp::wr16;
using recomp::wr32;
using recomp::wr8;

// Keeps the bookkeeping that ties objects to their groups, sides and map cells. Arguments and
// results travel in guest registers: EBP points at an object's record, EAX brings a side in or a
// sum out, and the carry flag tells of failure. Placing a new object joins the pieces: the slot
// search leaves EBP on a record whose `present_on_map` bit is clear, the record is filled, its
// cell is worked out from the new position, and the side's counter goes up.
template <class L>
void sum_group_member_values(CpuState& c) {
  recomp::function_entry(c, L::sum_group_member_values);
  const u8 group_index = rd8(c, c.ebp + ObjectRecord::group_index);
  u32 sum = 0;
  // An object without a group sums to 0: the walk stays inside the tables.
  if (group_index < GROUP_COUNT) {
    const u32 group = group_record<L>(group_index);
    for (u32 slot = 0; slot < GROUP_MEMBER_SLOTS; ++slot) {
      // A slot holds an object number; one at or above OBJECT_COUNT names no object and adds
      // nothing, so gaps between members do no harm.
      const u8 member = rd8(c, group + GroupRecord::first_member + slot);
      if (member < OBJECT_COUNT) sum += rd8(c, object_record<L>(member) + ObjectRecord::group_value);
    }
  }
  c.eax = sum;
  recomp::guest_return(c);
}

template <class L>
void decrement_side_count(CpuState& c) {
  recomp::function_entry(c, L::decrement_side_count);
  const u32 counter = L::side_counters + (c.eax & side_mask);
  // Stopping at 0 keeps a surplus decrement from wrapping the byte to 255.
  const u8 count = rd8(c, counter);
  wr8(c, counter, count == 0 ? 0 : count - 1);
  recomp::guest_return(c);
}

template <class L>
void update_object_coarse_cell(CpuState& c) {
  recomp::function_entry(c, L::update_object_coarse_cell);
  // Cells are 128 units square and numbered row * 16 + column: x 300, y 520 gives 4 * 16 + 2 = 66.
  // The low byte alone is stored, so cells are distinct while x and y stay below 2048.
  recomp::set_bx(c, rd16(c, c.ebp + ObjectRecord::y) >> 7);
  c.ebx <<= 4;
  recomp::set_ax(c, (rd16(c, c.ebp + ObjectRecord::x) >> 7) + recomp::bx(c));
  wr8(c, c.ebp + ObjectRecord::coarse_cell, c.eax);
  recomp::guest_return(c);
}

namespace {

inline constexpr u32 LIMITED_SLOT_SEARCH = 100;

}  // namespace

void find_free_object_slot(CpuState& c) {
  using L = Dos;
  recomp::function_entry(c, L::find_free_object_slot);
  c.ebp = L::object_table;
  u32 count = OBJECT_COUNT;
  // The start is a byte offset, so it must be a multiple of OBJECT_RECORD_SIZE to land on a
  // record. A start of 0 means the whole table.
  if (const u32 start = get(c, L::free_slot_start_offset); start != 0) {
    c.ebp += start;
    count = LIMITED_SLOT_SEARCH;
  }
  for (; count != 0; --count, c.ebp += OBJECT_RECORD_SIZE, recomp::service_check(c)) {
    if ((rd8(c, c.ebp + ObjectRecord::side_flags) & present_on_map) == 0) {
      c.cf = 0;
      return recomp::guest_return(c);
    }
  }
  c.cf = 1;
  recomp::guest_return(c);
}

void place_object_at_pointer(CpuState& c) {
  using L = Dos;
  constexpr recomp::Routine self = L::place_object_at_pointer;
  recomp::function_entry(c, self);
  GUEST_CALL(c, L::find_free_object_slot, return_point(self, 1));
  // With no free record the carry goes on to the caller and nothing has been written.
  if (c.cf) return recomp::guest_return(c);
  const u32 o = c.ebp;
  for (const u32 at : {0, 1, 2, 3, 4, 5, 58, 59, 62, 63, 6, 7}) wr8(c, o + at, 40);
  for (const u32 at : {52u, ObjectRecord::kind, ObjectRecord::group_index}) wr8(c, o + at, 0xFF);
  for (const u32 at : {64, 65, 91}) wr8(c, o + at, c.ecx);
  for (const u32 at : {66, 68, 70, 72, 74, 76, 78}) wr16(c, o + at, c.ecx);
  for (const u32 at : {80, 82, 84}) wr16(c, o + at, 0);
  for (const u32 at : {90, 50, 92, 115, 116, 177}) wr8(c, o + at, 0);
  wr16(c, o + ObjectRecord::slot_index, 0);
  for (const u32 at : {60, 61}) wr8(c, o + at, 0);
  for (const u32 at : {20, 12}) wr32(c, o + at, 0);
  wr32(c, o + ObjectRecord::queued_record, 0xFFFFFFFFu);
  wr8(c, o + ObjectRecord::follow_point_routine, 0xFF);
  wr32(c, o + ObjectRecord::terrain_table, L::new_object_table_24);
  wr32(c, o + ObjectRecord::step_table, L::new_object_table_28);
  wr8(c, o + 148, 7);
  wr16(c, o + ObjectRecord::x, get(c, L::mouse_x) + get(c, L::camera_x));
  wr16(c, o + ObjectRecord::y, get(c, L::mouse_y) + get(c, L::camera_y));
  c.ebp = o;
  // Reads x and y back from the record, so both must be stored before this call.
  GUEST_CALL(c, L::update_object_coarse_cell, return_point(self, 2));
  c.ebp = o;
  GUEST_CALL(c, L::refresh_object_byte97, return_point(self, 3));
  const u8 side = get(c, L::placement_side);
  wr8(c, o + ObjectRecord::state, 0);
  wr8(c, o + ObjectRecord::flags98, side);
  // This bit takes the slot: until it is set, a new search would return the same record.
  wr8(c, o + ObjectRecord::side_flags, side | present_on_map);
  wr8(c, o + ObjectRecord::direction, 4);
  // The same byte that `decrement_side_count` lowers; here the side is not masked, so it must be a
  // bare side number.
  const u32 counter = L::side_counters + side;
  wr8(c, counter, rd8(c, counter) + 1);
  if (side != 0) wr8(c, o + ObjectRecord::direction, 0);
  c.ebp = o;
  c.cf = 0;
  recomp::guest_return(c);
}

// Reached through a table of code addresses: drops the dword on top of the
// stack into EBX and returns through the one below it.
void pop_ebx_and_return(CpuState& c) {
  recomp::function_entry(c, Dos::pop_ebx_and_return);
  c.ebx = recomp::pop32(c);
  recomp::guest_return(c);
}

KOLV_FOR_BOTH_RELEASES(sum_group_member_values)
KOLV_FOR_BOTH_RELEASES(decrement_side_count)
KOLV_FOR_BOTH_RELEASES(update_object_coarse_cell)

}  // namespace kolv
