// The attack order: on the enemy object under the pointer (or its group),
// or on a point; the strength comparison that chooses its announcement; and
// the Windows release's submission that adds the Shift modifier.
#include "core_services/object_record.h"
#include "object_actions/group_record.h"
#include "object_orders/pointer_orders.h"
#include "object_orders/target_references.h"

namespace kolv {

using recomp::pop32;
using recomp::push32;
using recomp::rd16;
using recomp::rd32;
using recomp::rd8;
using recomp::return_point;

namespace {

// Gives the attack order for the current object, on an enemy object when the pointer pick finds
// one and otherwise on a map point that passes one of several tests. Both order forms fill the
// shared order fields, submit them from the pointer, then record a marker and end the selection.
// The object form must store the order's own and target records first, because the strength
// comparison reads them from memory, not from registers. To the caller, carry set means that
// nothing here took an order, while carry clear also covers a pick on the object's own side.
enum Site : u32 {
  pick_point = 1,
  pick_object,
  current_record,
  object_image,
  object_submit,
  object_marker = object_submit + 1,
  comparison,
  acknowledgement,
  object_end,
  point_record = object_end + 2,
  member_values,
  pointer_point,
  structure_3d,
  tile_class,
  structure,
  map_item,
  snap,
  point_image,
  point_submit,
  point_marker,
  point_announcement,
  point_end,
};

constexpr u16 order_code_attack = 5;
// Stored as 64536. Only the x word gets it after an object order, so the y word still holds its
// older value then.
constexpr u16 no_point = static_cast<u16>(-1000);
constexpr u8 kind_with_override = 38;
constexpr u8 idle_modes[] = {0, 16};

// The attack order on the object at ESI by the current object at EBP.
template <class L>
void order_attack_on_object(CpuState& c, recomp::Routine self) {
  // A target with a group link is named by its group: index 0 gives tag 0xFFFF and index 4 gives
  // 0xFFFB. Without a link the tag is the record's index in the object table, and clearing AH
  // drops the division's remainder.
  if (rd8(c, c.esi + ObjectRecord::group_link) != 0) {
    recomp::set_ax(c, static_cast<u16>(-static_cast<u8>(rd8(c, c.esi + ObjectRecord::group_index) + 1)));
  } else {
    c.eax = c.esi - L::object_table;
    recomp::divide_u8(c, OBJECT_RECORD_SIZE);
    recomp::set_ah(c, 0);
  }
  put(c, L::order_object_record, c.ebp);
  if (!put_order_image<L>(c, self, object_image, order_image<L>(attack_order_image))) return;
  put(c, L::order_code, order_code_attack);
  put(c, L::order_target_tag, recomp::ax(c));
  put(c, L::order_target_y, 0);
  // The target record and its tag are needed again after the submission, for the marker and the
  // comparison. When the helper returns false the routine stops at once, without these pops and
  // without a guest return.
  push32(c, c.esi);
  push32(c, c.eax);
  if (!submit_from_pointer<L>(c, self, object_submit)) return;
  c.eax = pop32(c);
  c.esi = pop32(c);
  put(c, L::order_marker_countdown, order_marker_frames);
  GUEST_CALL(c, L::record_order_marker, return_point(self, object_marker));
  put(c, L::order_marker_target, c.esi);
  put(c, L::order_marker_flag, 0);
  put(c, L::order_marker_style, 0);
  // Must be set before the comparison below, which finds the target's group through this field.
  put(c, L::order_target_record, c.esi);
  put(c, L::last_ordered_object_id, get(c, L::current_object_id));
  put(c, L::last_order_point_x, no_point);
  recomp::push_all_registers(c);
  GUEST_CALL(c, L::compare_group_strengths, return_point(self, comparison));
  // Carry set means the comparison has already announced a stronger target, so the acknowledgement
  // is left out.
  if (!c.cf) GUEST_CALL(c, L::announce_order_acknowledged, return_point(self, acknowledgement));
  recomp::pop_all_registers(c);
  if (!end_selection<L>(c, self, object_end)) return;
  c.cf = 0;
  recomp::guest_return(c);
}

// The attack order on the point AX, BX, with the tile code in ESI.
template <class L>
void order_attack_on_point(CpuState& c, recomp::Routine self) {
  GUEST_CALL(c, L::snap_point_to_map_area, return_point(self, snap));
  put(c, L::order_object_record, c.ebp);
  put(c, L::order_code, order_code_attack);
  put(c, L::order_target_tag, no_target_object);
  // The override replaces the point after the snap, so its coordinates go into the order
  // unsnapped.
  if (get(c, L::order_point_override_flag) != 0) {
    recomp::set_ax(c, get(c, L::order_point_override_x));
    recomp::set_bx(c, get(c, L::order_point_override_y));
  }
  put(c, L::order_target_value, recomp::ax(c));
  put(c, L::order_target_y, recomp::bx(c));
  if (!put_order_image<L>(c, self, point_image, order_image<L>(attack_order_image))) return;
  // Keeps the point that was really ordered, override included, so that it can be stored as the
  // last order point after the submission.
  push32(c, c.eax);
  push32(c, c.ebx);
  if (!submit_from_pointer<L>(c, self, point_submit)) return;
  c.ebx = pop32(c);
  c.eax = pop32(c);
  put(c, L::order_marker_countdown, order_marker_frames);
  GUEST_CALL(c, L::record_order_marker, return_point(self, point_marker));
  put(c, L::order_marker_flag, 0);
  put(c, L::order_marker_style, 0);
  put(c, L::last_order_point_x, recomp::ax(c));
  put(c, L::last_order_point_y, recomp::bx(c));
  put(c, L::last_ordered_object_id, get(c, L::current_object_id));
  GUEST_CALL(c, L::announce_table_event, return_point(self, point_announcement));
  if (!end_selection<L>(c, self, point_end)) return;
  c.cf = 0;
  recomp::guest_return(c);
}

}  // namespace

template <class L>
void give_attack_order(CpuState& c) {
  constexpr recomp::Routine self = L::give_attack_order;
  recomp::function_entry(c, self);
  if (!pick_object_under_pointer<L>(c, self, pick_point)) return;
  if (!c.cf) {
    // CL counts down from the table's end: OBJECT_COUNT gives record 0, and 1 gives the last
    // record.
    c.esi = L::object_table + (OBJECT_COUNT - recomp::cl(c)) * OBJECT_RECORD_SIZE;
    GUEST_CALL(c, L::current_object_record, return_point(self, current_record));
    if (c.esi == c.ebp) {
      c.cf = 1;
      return recomp::guest_return(c);
    }
    // The exclusive or leaves the side bits that differ. None left means the same side, which ends
    // the call with carry clear and no order.
    if (((rd8(c, c.esi + ObjectRecord::side_flags) ^ rd8(c, c.ebp + ObjectRecord::side_flags)) & side_mask) == 0) {
      c.cf = 0;
      return recomp::guest_return(c);
    }
    return order_attack_on_object<L>(c, self);
  }

  GUEST_CALL(c, L::current_object_record, return_point(self, point_record));
  GUEST_CALL(c, L::sum_group_member_values, return_point(self, member_values));
  const u8 mode = rd8(c, c.ebp + ObjectRecord::mode);
  // A zero sum refuses the order only in modes 0 and 16; in another mode the object goes on to the
  // point tests.
  if (c.eax == 0 && (mode == idle_modes[0] || mode == idle_modes[1])) {
    c.cf = 1;
    return recomp::guest_return(c);
  }
  constexpr recomp::Routine pointer_point_routine = L::is_dos ? L::pointer_world_position : L::load_pointer_pick_point;
  GUEST_CALL(c, pointer_point_routine, return_point(self, pointer_point));
  GUEST_CALL(c, L::find_structure_at_point_3d, return_point(self, structure_3d));
  // A hit whose CL equals the local side does not end the search; it falls through to the tile
  // test.
  if (c.cf && recomp::cl(c) != get(c, L::local_player_side)) return order_attack_on_point<L>(c, self);

  push32(c, c.eax);
  push32(c, c.ebx);
  GUEST_CALL(c, L::tile_class_for_object, return_point(self, tile_class));
  // AL must be read before the pops, which put the point back into EAX and EBX.
  const u8 tile_class = recomp::al(c);
  c.esi = get(c, L::kept_tile_code);
  c.ebx = pop32(c);
  c.eax = pop32(c);
  if (tile_class != 0) return order_attack_on_point<L>(c, self);

  // From here the point is the mouse position plus the camera position, no longer the one the 3D
  // search used.
  recomp::set_ax(c, get(c, L::mouse_x) + get(c, L::camera_x));
  recomp::set_bx(c, get(c, L::mouse_y) + get(c, L::camera_y));
  // This kind, while it has no structure link, takes the override point and skips the structure
  // and map item searches.
  if (rd8(c, c.ebp + ObjectRecord::kind) == kind_with_override &&
      rd32(c, c.ebp + ObjectRecord::structure_ptr) == no_structure_link) {
    recomp::set_ax(c, get(c, L::order_point_override_x));
    recomp::set_bx(c, get(c, L::order_point_override_y));
    return order_attack_on_point<L>(c, self);
  }
  // The order routine expects the point in AX and BX, the tile code in ESI and the current object
  // in EBP, so all four are kept across the search.
  push32(c, c.eax);
  push32(c, c.ebx);
  push32(c, c.ebp);
  push32(c, c.esi);
  GUEST_CALL(c, L::find_structure_at_point, return_point(self, structure));
  const bool structure_found = c.cf;
  c.esi = pop32(c);
  c.ebp = pop32(c);
  c.ebx = pop32(c);
  c.eax = pop32(c);
  if (structure_found) return order_attack_on_point<L>(c, self);
  // No register is kept here: on a hit, the order uses the AX and BX that the search leaves.
  GUEST_CALL(c, L::find_map_item_at_point, return_point(self, map_item));
  if (c.cf) return order_attack_on_point<L>(c, self);
  c.cf = 1;
  recomp::guest_return(c);
}

// Announces a target group whose strength sum is more than twice that of the ordering group, and
// returns carry set only then. With an own sum of 30 the limit is 60, so 61 is announced and 60 is
// not.
template <class L>
void compare_group_strengths(CpuState& c) {
  constexpr recomp::Routine self = L::compare_group_strengths;
  recomp::function_entry(c, self);
  recomp::push_all_registers(c);
  c.ebp = get(c, L::order_object_record);
  const u8 own_group = rd8(c, c.ebp + ObjectRecord::group_index);
  recomp::set_al(c, own_group);
  push32(c, c.eax);
  GUEST_CALL(c, L::find_group_detail_record, return_point(self, 1));
  c.eax = pop32(c);
  // Carry set skips the membership test, and the strengths are compared directly.
  if (!c.cf) {
    // Only a group that stands alone in its set compares strengths.
    bool alone = rd8(c, c.esi) == own_group;
    // The first byte must already name the own group. The following GROUP_COUNT bytes may be empty
    // or repeat it, and the first other member ends the loop. The early return then has carry
    // clear, so the attack order is still acknowledged.
    for (u32 k = 1; alone && k <= GROUP_COUNT; ++k) {
      const u8 member = rd8(c, c.esi + k);
      alone = member == empty_member || member == own_group;
      recomp::service_check(c);
    }
    if (!alone) {
      recomp::pop_all_registers(c);
      c.cf = 0;
      return recomp::guest_return(c);
    }
  }
  c.eax = group_record<L>(own_group);
  GUEST_CALL(c, L::group_strength_sum, return_point(self, 2));
  // The doubled sum waits in memory because the second call returns its own sum in EAX.
  put(c, L::strength_scratch, 2 * c.eax);
  c.eax = group_record<L>(rd8(c, get(c, L::order_target_record) + ObjectRecord::group_index));
  GUEST_CALL(c, L::group_strength_sum, return_point(self, 3));
  const bool stronger = c.eax > get(c, L::strength_scratch);
  if (stronger) GUEST_CALL(c, L::announce_target_stronger, return_point(self, 4));
  recomp::pop_all_registers(c);
  // Set after the registers are restored, from the local copy, since EAX no longer holds the
  // target's sum.
  c.cf = stronger;
  recomp::guest_return(c);
}

void submit_pointer_order(CpuState& c) {
  constexpr recomp::Routine self = Win::submit_pointer_order;
  recomp::function_entry(c, self);
  // The modifier is added to the stored code itself, so attack code 5 becomes 37 and stays so
  // after the submission. The sum is cut to eight bits.
  if (get(c, Win::shift_order_flag) != 0) put(c, Win::order_code, static_cast<u8>(get(c, Win::order_code) + 32));
  GUEST_CALL(c, Win::submit_order, return_point(self, 1));
  recomp::guest_return(c);
}

// The submission routine is not listed because it is no template and uses the Windows addresses
// directly.
KOLV_FOR_BOTH_RELEASES(give_attack_order)
KOLV_FOR_BOTH_RELEASES(compare_group_strengths)

}  // namespace kolv
