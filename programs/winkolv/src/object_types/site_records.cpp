// Site animation slots, impact marks and the structure reset.
#include "object_types/site_records.h"

#include "object_geometry/structure_record.h"

namespace kolv {

using recomp::rd16;
using recomp::rd32;
using recomp::rd8;
using recomp::return_point;
using recomp::wr16;
using recomp::wr32;
using recomp::wr8;

namespace {

constexpr u8 impact_mark_may_take = 2;
constexpr u8 impact_mark_marked = 4;
constexpr u16 impact_mark_waiting = 0xFFFE;
constexpr u16 impact_mark_free = 0xFFFF;
// Clears bits 0, 2 and 3 and keeps the others.
constexpr u8 reset_flags6_mask = 0xF2;

}  // namespace

// Gives the first free slot in ESI with carry clear, or sets carry after 64 taken slots, with ESI
// just past the table. Nothing is reserved: the slot stays free until the caller writes a nonzero
// descriptor into it.
template <class L>
void find_free_twentyfour_byte_slot(CpuState& c) {
  recomp::function_entry(c, L::find_free_twentyfour_byte_slot);
  c.esi = L::site_animation_slots;
  for (u32 n = SITE_SLOT_COUNT; n != 0; --n) {
    if (rd32(c, c.esi) == 0) {
      c.cf = false;
      return recomp::guest_return(c);
    }
    c.esi += SITE_SLOT_SIZE;
    recomp::service_check(c);
  }
  c.cf = true;
  recomp::guest_return(c);
}

// Searches from the record in EDI and marks at most one. A record with flags 2 in the waiting
// state becomes 6 and is skipped from then on, so the two calls in do_site_work mark two different
// records if there are two.
template <class L>
void mark_waiting_impact_mark(CpuState& c) {
  recomp::function_entry(c, L::mark_waiting_impact_mark);
  u32 mark = c.edi;
  for (u32 n = IMPACT_MARK_COUNT; n != 0; --n, mark += IMPACT_MARK_SIZE) {
    if (rd16(c, mark + ImpactMarkRecord::first_word) == impact_mark_free) break;
    const u8 flags = rd8(c, mark + ImpactMarkRecord::flags);
    if ((flags & impact_mark_marked) == 0 && (flags & impact_mark_may_take) != 0 &&
        rd16(c, mark + ImpactMarkRecord::state) == impact_mark_waiting) {
      wr8(c, mark + ImpactMarkRecord::flags, flags | impact_mark_marked);
      break;
    }
    recomp::service_check(c);
  }
  recomp::guest_return(c);
}

// Expects the structure in EBP and its type in AL. The registers are saved twice: the inner set
// gives link_structure_to_region the entry values again after the setup routine, the outer set
// restores the caller's.
template <class L>
void reset_structure_record(CpuState& c) {
  constexpr recomp::Routine self = L::reset_structure_record;
  recomp::function_entry(c, self);
  recomp::push_all_registers(c);
  recomp::push_all_registers(c);
  const u32 s = c.ebp;
  wr32(c, s + StructureRecord::region, 0xFFFFFFFFu);
  c.esi = structure_type_record<L>(recomp::al(c));
  // Makes the two values equal, the condition on which object_state_60_step halts its object.
  wr16(c, s + StructureRecord::active, rd16(c, s + StructureRecord::full_condition));
  wr16(c, s + StructureRecord::production_word, 0xFFFF);
  for (u32 k = 0; k < 5; ++k) wr8(c, s + StructureRecord::work_bytes17 + k, 0);
  wr8(c, s + StructureRecord::work_byte10, 0);
  wr8(c, s + StructureRecord::work_byte51, 2);
  wr16(c, s + StructureRecord::work_counter, 0);
  wr8(c, s + StructureRecord::producing, 255);
  wr16(c, s + StructureRecord::work_word52, 0);
  wr32(c, s + StructureRecord::waiting, 0xFFFFFFFFu);
  wr8(c, s + StructureRecord::flags6, rd8(c, s + StructureRecord::flags6) & reset_flags6_mask);
  recomp::push32(c, c.edi);
  c.edi = rd32(c, s + StructureRecord::impact_mark_list);
  // Back to the head of the list, where do_site_work starts its search for marks.
  wr32(c, s + StructureRecord::impact_marks, c.edi);
  GUEST_CALL(c, L::clear_impact_marks, return_point(self, 1));
  c.edi = recomp::pop32(c);
  // ESI must still hold the type record found above, so clear_impact_marks has to preserve it.
  GUEST_CALL_INDIRECT(c, rd32(c, c.esi + StructureTypeRecord::setup_routine), return_point(self, 2));
  recomp::pop_all_registers(c);
  GUEST_CALL(c, L::link_structure_to_region, return_point(self, 3));
  recomp::pop_all_registers(c);
  recomp::guest_return(c);
}

KOLV_FOR_BOTH_RELEASES(find_free_twentyfour_byte_slot)
KOLV_FOR_BOTH_RELEASES(mark_waiting_impact_mark)
KOLV_FOR_BOTH_RELEASES(reset_structure_record)

}  // namespace kolv
