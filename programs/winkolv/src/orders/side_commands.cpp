// Commands to a side's objects: every live object of the side steps its own
// orders or gets game command 248 with its table index, as the defeat walk
// asks every 18 frames.
#include "core_services/object_record.h"
#include "orders/order_submission.h"
#include "orders/sides.h"

namespace kolv {

using recomp::pop32;
using recomp::push32;
using recomp::rd8;
using recomp::return_point;

namespace {

// Walks the object table once for the side whose index is in AL. A live object of that side with
// bit 0x80 in flags103 steps its own orders; the others are submitted as command 248 with their
// table index in order_object. side_orders_busy_flag stays 1 for the length of the walk and is
// back at 0 on return. The side, the record pointer and the remaining count live in EAX, EBP and
// ECX, so both kinds of call save and restore them.
constexpr u8 COMMAND_OF_AN_OBJECT = 248;

}  // namespace

template <class L>
void command_side_objects(CpuState& c) {
  constexpr recomp::Routine self = L::command_side_objects;
  recomp::function_entry(c, self);
  if constexpr (L::is_dos) {
    if (rd8(c, L::side_present + c.eax) == 0) {
      put(c, L::side_orders_busy_flag, 0);
      return recomp::guest_return(c);
    }
  }
  put(c, L::side_orders_busy_flag, 1);
  c.ebp = L::object_table;
  // The service check sits in the loop step, so it also runs for skipped objects.
  for (c.ecx = OBJECT_COUNT; c.ecx != 0; c.ebp += OBJECT_RECORD_SIZE, --c.ecx, recomp::service_check(c)) {
    recomp::set_ah(c, rd8(c, c.ebp + ObjectRecord::side_flags));
    if ((recomp::ah(c) & present_on_map) == 0) continue;
    // Removes the other flag bits, so that the compare with AL sees the side number alone.
    recomp::set_ah(c, recomp::ah(c) & side_mask);
    if (recomp::ah(c) != recomp::al(c)) continue;
    if (rd8(c, c.ebp + ObjectRecord::flags103) & 0x80) {
      push32(c, c.eax);
      push32(c, c.ebp);
      push32(c, c.ecx);
      GUEST_CALL(c, L::step_object_orders_saving_registers, return_point(self, 1));
      c.ecx = pop32(c);
      c.ebp = pop32(c);
      c.eax = pop32(c);
      continue;
    }
    // Windows tests the side's presence here, after the 0x80 branch, so objects with that bit step
    // their orders even for an absent side. DOS tests once at the top and reaches no object at
    // all.
    if constexpr (!L::is_dos)
      if (rd8(c, L::side_present + recomp::al(c)) == 0) continue;
    put(c, L::order_code, COMMAND_OF_AN_OBJECT);
    recomp::push_all_registers(c);
    // Turns the record address into a table index: a record two sizes into the table gives
    // quotient 2 in AL, and clearing AH drops the remainder. This overwrites the side in AL, hence
    // the full register save before it.
    recomp::set_ax(c, c.ebp - L::object_table);
    recomp::divide_u8(c, OBJECT_RECORD_SIZE);
    recomp::set_ah(c, 0);
    put(c, L::order_object, (get(c, L::order_object) & 0xFFFF0000u) | recomp::ax(c));
    // Both flags are raised only around submit_order and must drop again before the next object.
    put(c, L::local_order_flag, 1);
    put(c, L::internal_order_flag, 1);
    GUEST_CALL(c, L::submit_order, return_point(self, 2));
    put(c, L::local_order_flag, 0);
    put(c, L::internal_order_flag, 0);
    recomp::pop_all_registers(c);
  }
  put(c, L::side_orders_busy_flag, 0);
  recomp::guest_return(c);
}

KOLV_FOR_BOTH_RELEASES(command_side_objects)

}  // namespace kolv
