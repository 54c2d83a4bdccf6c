// A product of a stacked category goes to the finished-product routine; any
// other is created as a group at the exit, 23 pixels right of and 32 below
// the structure's corner, and its first unit takes the delivery image and is
// ordered 8 pixels right and 56 down from there. A delivery to the local
// player's structure also starts the delivery message.
#include "object_drawing/fixed_exit_delivery.h"

#include "core_services/object_record.h"
#include "object_actions/group_record.h"
#include "object_drawing/structure_fields.h"
#include "object_types/type_records.h"

namespace kolv {

using recomp::get;
using recomp::pop32;
using recomp::push32;
using recomp::put;
using recomp::rd16;
using recomp::rd32;
using recomp::rd8;
using recomp::wr16;
using recomp::wr8;

namespace {

namespace SR = StructureRecord;

// Numbers the calls for return_point, counting from 1. Inserting a name in the middle renumbers
// the ones after it.
enum Site : u32 {
  finished_product = 1,
  create_group,
  delivery_message,
  delivery_image,
  order_out,
};

constexpr u16 exit_dx = 23;
constexpr u16 exit_dy = 32;
constexpr u16 target_dx = 8;
constexpr u16 target_dy = 56;
constexpr u16 target_third_word = 4;
constexpr u8 move_order = 1;
constexpr u8 side_may_receive = 255;
constexpr u8 side_slot_block = 120;
constexpr u8 delivered_unit = 0x10;
constexpr u8 no_member = 255;

template <class L>
constexpr u32 at(Site site) {
  return recomp::return_point(L::deliver_product_at_fixed_exit, site);
}

template <class L>
constexpr u16 delivery_image_number() {
  return L::is_dos ? 2747 : 2758;
}

// Carry set means the product was refused. The caller in exit_production.cpp does not read it; it
// looks at product_handover_flag instead.
template <class L>
void return_with_carry(CpuState& c, bool carry) {
  c.cf = carry;
  recomp::guest_return(c);
}

}  // namespace

// Takes the product type in AL, the side in AH and the structure in EBP. EBX and CL are
// overwritten, so the caller saves its registers around the call.
template <class L>
void deliver_product_at_fixed_exit(CpuState& c) {
  recomp::function_entry(c, L::deliver_product_at_fixed_exit);
  // Leaves before the handover flag is cleared, so that flag keeps its earlier value.
  if (get(c, L::activity_hold_word) != 0) return return_with_carry<L>(c, false);
  put(c, L::product_handover_flag, 0);
  const u32 type_record = type_record_address<L>(c, recomp::al(c));
  const u8 category = type_record_class<L>(c, type_record);
  c.ebx = type_record;
  recomp::set_cl(c, category);
  if (rd8(c, L::product_category_flags + category) != 0) {
    GUEST_CALL(c, L::note_finished_product, at<L>(finished_product));
    // The carry becomes the handover flag, which makes finish_product add the work credit to the
    // total and choose another product. This routine itself returns carry clear either way.
    if (c.cf) put(c, L::product_handover_flag, 1);
    return return_with_carry<L>(c, false);
  }
  const u8 side = recomp::ah(c);
  // Refuses before any creation field is written.
  if (rd8(c, L::side_state_table + side) != side_may_receive) return return_with_carry<L>(c, true);
  const u32 structure = c.ebp;
  recomp::set_cl(c, get(c, L::local_player_side));
  put(c, L::creation_point_x, static_cast<u16>(rd16(c, structure + SR::x) + exit_dx));
  put(c, L::creation_point_y, static_cast<u16>(rd16(c, structure + SR::y) + exit_dy));
  put(c, L::spawn_side, side);
  put(c, L::spawn_side_slot_base, static_cast<u8>(side * side_slot_block));
  put(c, L::spawn_from_structure_flag, 1);
  push32(c, c.ebp);
  GUEST_CALL(c, L::describe_object_name, at<L>(create_group));
  // The pop and the flag reset come before the carry test, so success and refusal both leave the
  // stack balanced and the flag clear.
  c.ebp = pop32(c);
  put(c, L::spawn_from_structure_flag, 0);
  if (c.cf) return return_with_carry<L>(c, true);
  // The group's first unit; a group created empty has none to send out.
  const u8 member = rd8(c, get(c, L::member_group_record) + GroupRecord::first_member);
  if (member == no_member) return return_with_carry<L>(c, false);
  const u32 unit = object_record<L>(member);
  if ((structure_side(c, structure) & 3u) == get(c, L::local_player_side)) {
    // The message call needs EBP and EAX for the unit and the structure, so the registers are
    // saved around it.
    recomp::push_all_registers(c);
    c.ebp = unit;
    c.eax = structure;
    GUEST_CALL(c, L::start_delivery_message, at<L>(delivery_message));
    recomp::pop_all_registers(c);
  }
  recomp::push_all_registers(c);
  c.ebp = unit;
  // Measured from the exit, not the corner: a corner at (100, 200) gives the exit (123, 232) and
  // the target (131, 288).
  const u16 x = static_cast<u16>(get(c, L::creation_point_x) + target_dx);
  const u16 y = static_cast<u16>(get(c, L::creation_point_y) + target_dy);
  recomp::set_ax(c, x);
  recomp::set_bx(c, y);
  put(c, L::direct_order_flag, 1);
  put(c, L::order_code, move_order);
  put(c, L::order_object, unit);
  wr16(c, L::order_point, x);
  wr16(c, L::order_point + 2, y);
  wr16(c, L::order_point + 4, target_third_word);
  // Replaces the x just put in AX; the target stays available in order_point.
  recomp::set_ax(c, delivery_image_number<L>());
  GUEST_CALL(c, L::set_group_sprite, at<L>(delivery_image));
  // EBP is kept across the order because the unit's flags are written through it afterwards.
  push32(c, c.ebp);
  GUEST_CALL(c, L::submit_order, at<L>(order_out));
  c.ebp = pop32(c);
  put(c, L::direct_order_flag, 0);
  // Sets one bit and leaves the others in the byte as they were.
  wr8(c, c.ebp + ObjectRecord::flags152, rd8(c, c.ebp + ObjectRecord::flags152) | delivered_unit);
  recomp::pop_all_registers(c);
  return_with_carry<L>(c, false);
}

KOLV_FOR_BOTH_RELEASES(deliver_product_at_fixed_exit)

}  // namespace kolv
