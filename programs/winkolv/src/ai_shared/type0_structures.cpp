// The units of side 1 that are short of half their value, and the step that
// sends each to the nearest working type-0 structure of side 1 in reach.
#include <algorithm>

#include "ai_decisions/ai_records.h"
#include "ai_shared/unit_job_orders.h"
#include "ai_shared/unit_jobs.h"
#include "core_services/object_record.h"
#include "object_geometry/structure_record.h"

namespace kolv {

using recomp::rd16;
using recomp::rd32;
using recomp::rd8;
using recomp::return_point;
using recomp::wr16;
using recomp::wr32;
using recomp::wr8;
using namespace unit_jobs;

// Sends weakened units of side 1 to nearby type-0 structures. Each run rebuilds two global lists,
// the units below half their limit and the usable structures, and stops if either is empty. It
// then walks the units, measures the squared distance to every listed structure, and orders the
// unit to the nearest one within reach. The order step looks the unit up again from its AI record
// and changes that record's state once the order is accepted. The unit count doubles as the number
// of units still to be handled, so it has to be read before the walk if the full number is wanted.
inline constexpr u32 type0_structure_reach = 65536;  // squared pixels: 256 pixels

// Keeps the caller's registers; the result is only in the global list and count. A record
// qualifies when it is active, bound, not committed and idle, and its unit is in mode 1 and not
// flagged as unlisted.
template <class L>
void list_below_half_units(CpuState& c) {
  constexpr recomp::Routine self = L::list_below_half_units;
  recomp::function_entry(c, self);
  recomp::push_all_registers(c);
  for (u32 i = 0; i < 32; ++i) wr32(c, L::below_half_unit_list + 4 * i, 0);
  put(c, L::below_half_unit_count, 0);
  c.edi = L::below_half_unit_list;
  c.ebp = ai_group_address<L>(0);
  recomp::set_cl(c, AI_GROUP_COUNT);
  do {
    const u32 record = c.ebp;
    const u8 flags = rd8(c, record + AiGroupRecord::flags);
    if (rd8(c, record + AiGroupRecord::active) != 0 && (flags & ai_group_bound) != 0 &&
        (flags & ai_group_committed) == 0 && rd8(c, record + AiGroupRecord::state) == AiGroupState::idle) {
      c.eax = record;
      GUEST_CALL(c, L::ai_record_unit_on_side_one, return_point(self, 1));
      const u32 unit = c.eax;
      if (!c.cf && rd8(c, unit + ObjectRecord::mode) == 1 && (rd8(c, unit + object_list_flags) & object_unlisted) == 0) {
        u32 queued = rd32(c, unit + ObjectRecord::queued_record);
        // Outside the DOS release, a missing queued record is replaced by a fixed empty one, so
        // the two reads below have a valid address.
        if constexpr (!L::is_dos) {
          if (queued == 0 || queued == 0xFFFFFFFFu) queued = L::empty_queued_record;
        }
        const i16 value = static_cast<i16>(rd16(c, queued + queued_value));
        // The halving rounds down and the comparison is strict: with a limit of 25 the half is 12,
        // so a value of 11 is listed and 12 is not.
        const u16 half = rd16(c, queued + queued_limit) >> 1;
        if (value < static_cast<i16>(half)) {
          // The list has room for 32 units; those beyond are not listed.
          if (get(c, L::below_half_unit_count) >= BELOW_HALF_UNIT_ROOM) break;
          wr32(c, c.edi + FreeUnitEntry::ai_record, record);
          wr16(c, c.edi + FreeUnitEntry::x, rd16(c, unit + ObjectRecord::x));
          wr16(c, c.edi + FreeUnitEntry::y, rd16(c, unit + ObjectRecord::y));
          c.edi += FREE_UNIT_ENTRY_SIZE;
          put(c, L::below_half_unit_count, get(c, L::below_half_unit_count) + 1);
        }
      }
    }
    c.ebp += AI_GROUP_RECORD_SIZE;
    recomp::set_cl(c, recomp::cl(c) - 1);
    recomp::service_check(c);
  } while (recomp::cl(c) != 0);
  recomp::pop_all_registers(c);
  recomp::guest_return(c);
}

// Fills entries of 8 bytes: the structure's address, then its x and y as words. Registers are not
// preserved.
template <class L>
void list_type0_structures(CpuState& c) {
  constexpr recomp::Routine self = L::list_type0_structures;
  recomp::function_entry(c, self);
  put(c, L::type0_structure_count, 0);
  c.ebp = L::type0_structure_list;
  c.esi = L::structure_records;
  c.ecx = STRUCTURE_COUNT;
  do {
    c.eax = rd32(c, c.esi + StructureRecord::region);
    // The owner is tested last, so the region pointer is followed only for active type-0 records.
    if (rd8(c, c.esi + StructureRecord::type_index) == 0 && rd16(c, c.esi + StructureRecord::active) != 0 &&
        rd8(c, c.eax + Region::owner) == 1) {
      // The list has room for 33 structures; those beyond are not listed.
      if (get(c, L::type0_structure_count) >= TYPE0_STRUCTURE_ROOM) break;
      wr32(c, c.ebp + 0, c.esi);
      wr16(c, c.ebp + 4, rd16(c, c.esi + StructureRecord::x));
      wr16(c, c.ebp + 6, rd16(c, c.esi + StructureRecord::y));
      c.ebp += 8;
      put(c, L::type0_structure_count, get(c, L::type0_structure_count) + 1);
    }
    c.esi += STRUCTURE_RECORD_SIZE;
    --c.ecx;
    recomp::service_check(c);
  } while (c.ecx != 0);
  recomp::guest_return(c);
}

template <class L>
void send_units_to_type0_structures(CpuState& c) {
  constexpr recomp::Routine self = L::send_units_to_type0_structures;
  recomp::function_entry(c, self);
  GUEST_CALL(c, L::list_below_half_units, return_point(self, 1));
  GUEST_CALL(c, L::list_type0_structures, return_point(self, 2));
  if (get(c, L::below_half_unit_count) == 0 || get(c, L::type0_structure_count) == 0) {
    recomp::guest_return(c);
    return;
  }
  // The entries are walked no further than the list's room.
  for (u32 entry = L::below_half_unit_list; entry < L::below_half_unit_list + BELOW_HALF_UNIT_ROOM * FREE_UNIT_ENTRY_SIZE;
       entry += FREE_UNIT_ENTRY_SIZE) {
    // The count goes down by one per ordered unit, which ends the walk after the last filled
    // entry.
    if (static_cast<i32>(get(c, L::below_half_unit_count)) <= 0) break;
    const u16 unit_x = rd16(c, entry + FreeUnitEntry::x);
    const u16 unit_y = rd16(c, entry + FreeUnitEntry::y);
    put(c, L::scan_point_x, unit_x);
    put(c, L::scan_point_y, unit_y);
    // The nearest-structure globals are reset for each unit; otherwise one unit's result would
    // carry over to the next.
    put(c, L::nearest_candidate, 0xFFFFFFFFu);
    put(c, L::nearest_distance, -1);
    const u32 structures = std::min<u32>(get(c, L::type0_structure_count), TYPE0_STRUCTURE_ROOM);
    for (u32 k = 0; k < structures; ++k) {
      recomp::service_check(c);
      const u32 structure = rd32(c, L::type0_structure_list + 8 * k);
      if (structure == 0xFFFFFFFFu || structure == 0) continue;
      c.esi = structure;
      load_structure_centre<L>(c, structure, structure_type_record<L>(rd8(c, structure + StructureRecord::type_index)));
      if (!distance_from<L>(c, unit_x, unit_y, return_point(self, 3))) return;
      const u32 distance = c.eax;
      // Compared as squares, without a root: offsets of 150 and 200 give 62500 and are in reach,
      // while 160 and 200 give 65600 and are not.
      if (static_cast<i32>(distance) >= static_cast<i32>(type0_structure_reach)) continue;
      keep_if_nearest<L>(c, structure, distance);
    }
    // A unit with no structure in reach ends the walk, so the entries after it get no order in
    // this call.
    if (get(c, L::nearest_candidate) == 0xFFFFFFFFu) break;
    c.ebp = rd32(c, entry + FreeUnitEntry::ai_record);
    c.esi = get(c, L::nearest_candidate);
    // Takes the AI record in EBP and the structure in ESI. The carry it returns is not tested
    // here: a unit whose order fails still uses up its entry.
    GUEST_CALL(c, L::order_unit_to_structure_point, return_point(self, 4));
    put(c, L::below_half_unit_count, get(c, L::below_half_unit_count) - 1);
    recomp::service_check(c);
  }
  recomp::guest_return(c);
}

// Carry set means that the record no longer yields a unit on side 1, and then neither an order nor
// a state change is made.
template <class L>
void order_unit_to_structure_point(CpuState& c) {
  constexpr recomp::Routine self = L::order_unit_to_structure_point;
  recomp::function_entry(c, self);
  recomp::push_all_registers(c);
  c.eax = c.ebp;
  GUEST_CALL(c, L::ai_record_unit_on_side_one, return_point(self, 1));
  if (c.cf) {
    recomp::pop_all_registers(c);
    c.cf = true;
    recomp::guest_return(c);
    return;
  }
  const u32 unit = c.eax;
  const u32 type = structure_type_record<L>(rd8(c, c.esi + StructureRecord::type_index));
  // The entrance offsets are signed bytes, widened so that the 16-bit sum can go left or up: 0xF8
  // is -8, and with a structure at x 100 the target is 92.
  recomp::set_ax(c, static_cast<u16>(static_cast<i8>(rd8(c, type + StructureTypeRecord::entrance_x))));
  recomp::set_bx(c, static_cast<u16>(static_cast<i8>(rd8(c, type + StructureTypeRecord::entrance_y))));
  recomp::set_ax(c, c.eax + rd16(c, c.esi + StructureRecord::x));
  recomp::set_bx(c, c.ebx + rd16(c, c.esi + StructureRecord::y));
  if (!submit_point_order<L>(c, unit, static_cast<u16>(c.eax), static_cast<u16>(c.ebx), return_point(self, 2))) return;
  // Written only after the order went through. EBP must still hold the AI record here. The listing
  // above reads this same field and takes idle records alone.
  wr8(c, c.ebp + AiGroupRecord::state, unit_job_type0_structure);
  recomp::pop_all_registers(c);
  c.cf = false;
  recomp::guest_return(c);
}

KOLV_FOR_BOTH_RELEASES(list_below_half_units)
KOLV_FOR_BOTH_RELEASES(list_type0_structures)
KOLV_FOR_BOTH_RELEASES(send_units_to_type0_structures)
KOLV_FOR_BOTH_RELEASES(order_unit_to_structure_point)

}  // namespace kolv
