// A new object's record: the first free record of the object table, filled
// from the member template and the values every new object starts with, and
// counted for its side.
#include "core_services/object_record.h"
#include "orders/creation.h"

namespace kolv {

using recomp::rd16;
using recomp::rd8;
using recomp::return_point;
using recomp::wr16;
using recomp::wr32;
using recomp::wr8;

// Returns the record's address in ebp with carry clear, or carry set when all OBJECT_COUNT records
// have present_on_map. The record isn't reserved: until the caller sets that bit, another search
// finds the same one.
template <class L>
void find_free_object_record(CpuState& c) {
  recomp::function_entry(c, L::find_free_object_record);
  c.ebp = L::object_table;
  for (c.ecx = OBJECT_COUNT; c.ecx != 0; c.ebp += OBJECT_RECORD_SIZE, --c.ecx, recomp::service_check(c)) {
    if ((rd8(c, c.ebp + ObjectRecord::side_flags) & present_on_map) == 0) {
      c.cf = 0;
      return recomp::guest_return(c);
    }
  }
  c.cf = 1;
  recomp::guest_return(c);
}

// Takes the map point in ax and bx. On success ebp holds the new record and carry is clear; with a
// full table it returns with carry still set and no record written.
template <class L>
void create_object_record(CpuState& c) {
  constexpr recomp::Routine self = L::create_object_record;
  recomp::function_entry(c, self);
  const u16 x = recomp::ax(c);
  const u16 y = recomp::bx(c);
  GUEST_CALL(c, L::find_free_object_record, return_point(self, 1));
  if (c.cf) return recomp::guest_return(c);
  const u32 object = c.ebp;
  // Clearing also drops present_on_map, so the record counts as free until side_flags is written
  // near the end.
  recomp::fill_guest(c, object, 0, OBJECT_RECORD_SIZE);

  const u8 member = get(c, L::creation_member_index);
  // Member entries are words: member 3 is read 6 bytes past the start of the list.
  const u16 template_index = rd16(c, get(c, L::creation_type_record) + TYPE_MEMBERS_OFFSET + 2 * member);
  wr8(c, object + CreatedObject::template_index, template_index);
  // The product is cut to 16 bits before the block's address is added.
  const u32 t = get(c, L::object_data_block) + static_cast<u16>(template_index * MEMBER_TEMPLATE_SIZE);
  // Several record bytes start from one template byte; here byte 29 fills four of them.
  for (const u32 to : {3, 2, 63, 62}) wr8(c, object + to, rd8(c, t + 29));
  for (const u32 to : {7, 6}) wr8(c, object + to, rd8(c, t + 31));
  wr16(c, object + CreatedObject::type_code, rd16(c, t + 2));
  for (const u32 to : {59, 58}) wr8(c, object + to, rd8(c, t + 32));
  for (const u32 to : {1, 0}) wr8(c, object + to, rd8(c, t + 28));
  for (const u32 to : {5, 4}) wr8(c, object + to, rd8(c, t + 30));
  wr8(c, object + 119, rd8(c, t + 36));
  for (const u32 to : {52u, ObjectRecord::kind, ObjectRecord::group_index, 109u, 173u, 175u}) wr8(c, object + to, 0xFF);

  // The random number comes back in eax, so the old eax is kept on the stack; the low four bits
  // give a start value of 0 to 15.
  recomp::push32(c, c.eax);
  GUEST_CALL(c, L::random_next, return_point(self, 2));
  wr8(c, object + 176, c.eax & 15);
  c.eax = recomp::pop32(c);

  wr32(c, object + ObjectRecord::queued_record, 0xFFFFFFFFu);
  wr32(c, object + 24, L::new_object_table_24);
  wr32(c, object + 28, L::new_object_table_28);
  for (const u32 to : {136, 153, 158}) wr8(c, object + to, 0xFF);
  wr8(c, object + 148, 7);
  c.ebp = object;
  GUEST_CALL(c, L::set_group_standard_sprite, return_point(self, 3));

  wr8(c, object + 131, 0xFF);
  for (const u32 to : {32, 166, 178}) wr32(c, object + to, L::new_object_table_32);
  wr32(c, object + 36, L::new_object_marker);
  wr16(c, object + ObjectRecord::x, x);
  wr16(c, object + ObjectRecord::y, y);
  c.ebp = object;
  GUEST_CALL(c, L::update_object_coarse_cell, return_point(self, 4));

  wr8(c, object + ObjectRecord::state, 0);
  wr8(c, object + ObjectRecord::side_flags, get(c, L::creation_side) | present_on_map);
  c.ebp = object;
  GUEST_CALL(c, L::take_placement_side, return_point(self, 5));
  // The side is read back from the record, not from creation_side, so a change made by
  // take_placement_side also decides the colour.
  const u8 side = rd8(c, object + ObjectRecord::side_flags) & side_mask;
  wr8(c, object + ObjectRecord::flags98, rd8(c, L::side_colour_table + side) | 0x10);
  wr8(c, object + CreatedObject::direction, 4);
  c.ebp = object;
  GUEST_CALL(c, L::refresh_object_byte97, return_point(self, 6));
  c.ebp = object;
  c.cf = 0;
  recomp::guest_return(c);
}

// Expects the record in ebp and leaves its side in eax. create_object_record doesn't call this, so
// counting is a separate step for its caller. The count is one byte: 255 wraps to 0.
template <class L>
void count_side_object(CpuState& c) {
  recomp::function_entry(c, L::count_side_object);
  c.eax = rd8(c, c.ebp + ObjectRecord::side_flags) & side_mask;
  wr8(c, L::side_object_count + c.eax, rd8(c, L::side_object_count + c.eax) + 1u);
  recomp::guest_return(c);
}

KOLV_FOR_BOTH_RELEASES(find_free_object_record)
KOLV_FOR_BOTH_RELEASES(create_object_record)
KOLV_FOR_BOTH_RELEASES(count_side_object)

}  // namespace kolv
