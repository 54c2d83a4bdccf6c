// A level start empties the 35 overlay lists and resets every used
// structure record: a full pool, no product, no hold, a fresh event
// countdown and an overlay list of its own; then its type sets it up and
// it takes the region under its corner.
#include "object_drawing/structure_setup.h"

#include "object_drawing/structure_fields.h"

namespace kolv {

using recomp::pop32;
using recomp::push32;
using recomp::rd16;
using recomp::rd32;
using recomp::rd8;
using recomp::wr16;
using recomp::wr32;
using recomp::wr8;

namespace {

namespace SR = StructureRecord;

// The calls of the whole reset are numbered in one sequence, because reset_record has no guest
// entry of its own and returns into reset_structures.
enum Site : u32 { clear_list = 1, allocate_list, type_setup, assign_region };

template <class L>
constexpr u32 at(Site site) {
  return recomp::return_point(L::reset_structures, site);
}

// The run-time fields of a used record, in the order the game writes them.
void reset_fields(CpuState& c, u32 record, u32 type_record) {
  // Must come before the region search, which leaves this field alone when it finds nothing.
  wr32(c, record + SR::region, no_region);
  wr16(c, record + SR::pool_current, rd16(c, record + SR::pool_full));
  wr16(c, record + SR::held_object, 0xFFFF);
  wr8(c, record + SR::type_parameter, rd8(c, type_record + StructureTypeRecord::parameter));
  for (u32 field : {SR::cycle_frame, SR::busy_frame, SR::light_pattern, SR::work_frame, SR::smoke_countdown})
    wr8(c, record + field, 0);
  wr8(c, record + SR::cycle_counter, 0);
  wr8(c, record + 51, 2);
  wr8(c, record + SR::product_type, 255);
  wr16(c, record + 57, 0);
  wr16(c, record + SR::hold_counter, 0);
  wr32(c, record + SR::product_history, 0xFFFFFFFF);
  wr8(c, record + 79, 255);
  // Keeps the top three flag bits and clears the low five: 0xA7 becomes 0xA0.
  wr8(c, record + SR::flags, rd8(c, record + SR::flags) & 0xE0u);
  wr32(c, record + SR::product_time, 0);
  wr32(c, record + SR::work_credit, 0);
  wr8(c, record + SR::door_state, 0);
  wr8(c, record + 55, 0);
  wr32(c, record + SR::countdown, countdown_of_period(rd16(c, record + SR::period)));
}

// Resets the record at EBP. False means a guest call did not come back normally; the caller must
// then return at once, without its own guest return.
template <class L>
[[nodiscard]] bool reset_record(CpuState& c, u32 record) {
  push32(c, c.ebp);
  push32(c, c.ecx);
  // ESI stays on the type record up to the indirect call, since set-up routines read the
  // footprint's width and height through it.
  c.esi = structure_type_record<L>(rd8(c, record + SR::type_index));
  reset_fields(c, record, c.esi);
  push32(c, c.edi);
  GUEST_CALL_OR(c, L::allocate_overlay_list, at<L>(allocate_list), false);
  // Both pointers start at the same list and must be set before the type's set-up, which builds
  // its overlays at extra_pointer.
  wr32(c, record + SR::extra_pointer, c.edi);
  wr32(c, record + SR::second_overlay_list, c.edi);
  c.edi = pop32(c);
  c.ebp = record;
  GUEST_GO_ON_OR(recomp::call_guest_indirect(c, rd32(c, c.esi + StructureTypeRecord::setup_routine),
                                             at<L>(type_setup)),
                 false);
  c.ecx = pop32(c);
  c.ebp = pop32(c);
  // The pops above have put the record back in EBP, where this call expects it, whatever the
  // set-up routine left there.
  GUEST_CALL_OR(c, L::assign_structure_region, at<L>(assign_region), false);
  return true;
}

}  // namespace

template <class L>
void reset_structures(CpuState& c) {
  recomp::function_entry(c, L::reset_structures);
  c.edi = L::structure_overlay_lists;
  // Rewinds the allocator, so that this reset hands out the lists from the first one again.
  recomp::put(c, L::overlay_list_next, c.edi);
  for (c.ecx = STRUCTURE_COUNT; c.ecx != 0; --c.ecx) {
    // EDI isn't stepped in this loop; moving on to the next list is left to the called routine.
    push32(c, c.ecx);
    GUEST_CALL(c, L::clear_impact_marks, at<L>(clear_list));
    c.ecx = pop32(c);
  }
  c.ebp = L::structure_records;
  for (c.ecx = STRUCTURE_COUNT; c.ecx != 0; --c.ecx, c.ebp += STRUCTURE_RECORD_SIZE) {
    // A free record takes no list: with records 0 and 2 used and 1 free, record 2 gets the second
    // list.
    if (rd8(c, c.ebp + SR::type_index) == free_structure) continue;
    if (!reset_record<L>(c, c.ebp)) return;
    recomp::service_check(c);
  }
  recomp::guest_return(c);
}

template <class L>
void allocate_overlay_list(CpuState& c) {
  recomp::function_entry(c, L::allocate_overlay_list);
  c.edi = recomp::get(c, L::overlay_list_next);
  recomp::put(c, L::overlay_list_next, c.edi + OVERLAY_LIST_SIZE);
  recomp::guest_return(c);
}

template <class L>
void assign_structure_region(CpuState& c) {
  constexpr recomp::Routine self = L::assign_structure_region;
  recomp::function_entry(c, self);
  recomp::push_all_registers(c);
  const u32 record = c.ebp;
  recomp::set_ax(c, rd16(c, record + SR::x));
  recomp::set_bx(c, rd16(c, record + SR::y));
  GUEST_CALL(c, L::find_region_at_point, recomp::return_point(self, 1));
  // Carry set means no region was found, and the record keeps the one it had. ESI has to be stored
  // before the registers are restored.
  if (!c.cf) wr32(c, record + SR::region, c.esi);
  recomp::pop_all_registers(c);
  recomp::guest_return(c);
}

KOLV_FOR_BOTH_RELEASES(reset_structures)
KOLV_FOR_BOTH_RELEASES(allocate_overlay_list)
KOLV_FOR_BOTH_RELEASES(assign_structure_region)

}  // namespace kolv
