// The one object of a slot or a request of the special classes: made from
// member 0 of its type, with its kind and state by the class code.
#include "core_services/object_record.h"
#include "orders/creation.h"

namespace kolv {

using recomp::rd16;
using recomp::rd32;
using recomp::rd8;
using recomp::return_point;
using recomp::wr8;

// Creates one object from the member template that its type record names, then sets its mode,
// class code, kind and state by the slot's class code. The type record comes from
// creation_type_record, so select_creation_type has to run first. An object made from a slot joins
// a group under that slot, while one made for a request goes through update_object_group. Success
// returns carry clear with the object in EBP; a failed record creation returns early with carry
// set.
template <class L>
void create_special_object(CpuState& c) {
  constexpr recomp::Routine self = L::create_special_object;
  recomp::function_entry(c, self);
  c.esi = get(c, L::creation_type_record);
  const u32 block = get(c, L::object_data_block);
  // The product is cut to 16 bits before it is added to the block address.
  const u32 member_template = block + static_cast<u16>(rd16(c, c.esi + TYPE_MEMBERS_OFFSET) * MEMBER_TEMPLATE_SIZE);
  c.edi = member_template;
  put(c, L::current_class_descriptor,
      block + CLASS_DESCRIPTORS_OFFSET + CLASS_DESCRIPTOR_SIZE * rd8(c, member_template + 34));
  // Marks the slot as used up, so a later pass over the range skips it. The class code is still
  // read from its own table further down.
  wr8(c, L::slot_type_table + creation_slot<L>(c), EMPTY_SLOT);
  put(c, L::pointer_state_byte, 0);
  put(c, L::creation_word, 0);
  put(c, L::pointer_target_byte, 0xFF);
  if constexpr (!L::is_dos)
    if (get(c, L::fixed_placement_flag) != 0) put(c, L::placement_list_cursor, get(c, L::placement_list_cursor) + 4);

  GUEST_CALL(c, L::compute_placement_point, return_point(self, 1));
  GUEST_CALL(c, L::create_object_record, return_point(self, 2));
  // The slot has already been emptied at this point and stays so on failure.
  if (c.cf) return recomp::guest_return(c);
  const u32 object = c.ebp;
  GUEST_CALL(c, L::count_side_object, return_point(self, 3));

  const u8 slot = creation_slot<L>(c);
  const u8 code = rd8(c, L::slot_class_table + slot);
  wr8(c, object + ObjectRecord::mode, code);
  wr8(c, object + CreatedObject::class_code, code);
  switch (code) {
    // Code 2 sets the kind alone and leaves the state as create_object_record made it.
    case 2: wr8(c, object + ObjectRecord::kind, 5); break;
    case 4:
      wr8(c, object + ObjectRecord::kind, 21);
      wr8(c, object + ObjectRecord::state, 50);
      break;
    case 5:
      wr8(c, object + ObjectRecord::kind, 22);
      wr8(c, object + ObjectRecord::state, 51);
      break;
    // Takes code 6 and every code not named above.
    default:
      wr8(c, object + ObjectRecord::kind, 23);
      wr8(c, object + ObjectRecord::state, 52);
      break;
  }
  c.ebp = object;
  c.esi = member_template;
  GUEST_CALL(c, L::run_type_group_rule, return_point(self, 4));

  if (get(c, L::creation_request_flag) == 0) {
    // add_object_to_group is called with the object's table index in AL, from its offset divided
    // by the record size, and the slot in BL.
    recomp::set_ax(c, object - L::object_table);
    recomp::divide_u8(c, OBJECT_RECORD_SIZE);
    recomp::set_bl(c, creation_slot<L>(c));
    GUEST_CALL(c, L::add_object_to_group, return_point(self, 5));
    wr8(c, c.esi + 63, 4);
  } else {
    c.ebp = object;
    GUEST_CALL(c, L::update_object_group, return_point(self, 6));
  }
  put(c, L::object_pass_flag, 0);
  c.edi = rd32(c, object + ObjectRecord::queued_record);
  put(c, L::last_created_object, object);
  c.ebx = get(c, L::current_class_descriptor);
  // In Windows a null or all-ones record pointer is replaced by the default record before
  // fill_queued_record is called.
  if constexpr (!L::is_dos)
    if (c.edi == 0 || c.edi == 0xFFFFFFFFu) c.edi = L::default_queued_record;
  c.ebp = object;
  GUEST_CALL(c, L::fill_queued_record, return_point(self, 7));
  c.ebp = object;
  c.cf = 0;
  recomp::guest_return(c);
}

KOLV_FOR_BOTH_RELEASES(create_special_object)

}  // namespace kolv
