// Jobs for the computer player's work units: the free units of kind 36 and
// 38 sent to the point near map point 0, and the free units of kind 36 sent
// to the nearest inactive structure or map area of side 1.
#include "ai_decisions/ai_records.h"
#include "ai_shared/unit_job_orders.h"
#include "ai_shared/unit_jobs.h"
#include "core_services/object_record.h"
#include "map/map_area.h"
#include "map/region_record.h"
#include "object_actions/group_record.h"
#include "object_geometry/structure_record.h"

namespace kolv {

using recomp::pop32;
using recomp::push32;
using recomp::rd16;
using recomp::rd32;
using recomp::rd8;
using recomp::return_point;
using recomp::wr16;
using recomp::wr32;
using recomp::wr8;
using namespace unit_jobs;

namespace {

// The point near map point 0 that units are sent to.
template <class L>
u16 map_point0_target_x(CpuState& c) {
  return static_cast<u16>(rd16(c, L::map_point_table) + map_point0_offset_x);
}
template <class L>
u16 map_point0_target_y(CpuState& c) {
  return static_cast<u16>(rd16(c, L::map_point_table + 2) + map_point0_offset_y);
}

}  // namespace

template <class L>
void send_kind36_38_units_to_map_point(CpuState& c) {
  constexpr recomp::Routine self = L::send_kind36_38_units_to_map_point;
  recomp::function_entry(c, self);
  recomp::set_cl(c, AI_GROUP_COUNT);
  c.ebp = ai_group_address<L>(0);
  c.esi = L::group_table;
  do {
    push32(c, c.ebp);
    push32(c, c.esi);
    const u32 record = c.ebp;
    const u32 group = c.esi;
    // The bound region's flags are read through its pointer as it stands:
    // -1 reads the byte at guest address 23.
    if (rd8(c, record + AiGroupRecord::active) != 0 && rd8(c, group + GroupRecord::member_count) != 0 &&
        rd8(c, group + GroupRecord::first_member) != empty_member &&
        rd8(c, record + AiGroupRecord::state) == AiGroupState::idle &&
        (rd8(c, rd32(c, record + AiGroupRecord::region) + Region::flags24) & 1) == 0) {
      c.eax = record;
      GUEST_CALL(c, L::ai_record_unit_on_side_one, return_point(self, 1));
      const u32 unit = c.eax;
      const u8 kind = rd8(c, unit + ObjectRecord::kind);
      if (!c.cf && (kind == unit_job_kind_36 || kind == unit_job_kind_38)) {
        wr8(c, record + AiGroupRecord::state, unit_job_sent_to_map_point);
        if (!submit_point_order<L>(c, unit, map_point0_target_x<L>(c), map_point0_target_y<L>(c), return_point(self, 2)))
          return;
      }
    }
    c.esi = pop32(c) + GROUP_RECORD_SIZE;
    c.ebp = pop32(c) + AI_GROUP_RECORD_SIZE;
    recomp::set_cl(c, recomp::cl(c) - 1);
    recomp::service_check(c);
  } while (recomp::cl(c) != 0);
  recomp::guest_return(c);
}

template <class L>
void list_free_kind36_units(CpuState& c) {
  constexpr recomp::Routine self = L::list_free_kind36_units;
  recomp::function_entry(c, self);
  recomp::push_all_registers(c);
  for (u32 i = 0; i < 16; ++i) wr32(c, L::free_unit_list + 4 * i, 0);
  put(c, L::free_unit_count, 0);
  c.edi = L::free_unit_list;
  c.ebp = ai_group_address<L>(0);
  recomp::set_cl(c, AI_GROUP_COUNT);
  do {
    const u32 record = c.ebp;
    if (rd8(c, record + AiGroupRecord::active) != 0 && (rd8(c, record + AiGroupRecord::flags) & ai_group_bound) != 0 &&
        rd8(c, record + AiGroupRecord::state) != unit_job_working) {
      c.eax = record;
      GUEST_CALL(c, L::ai_record_unit_on_side_one, return_point(self, 1));
      const u32 unit = c.eax;
      if (!c.cf && rd8(c, unit + ObjectRecord::kind) == unit_job_kind_36 &&
          (rd8(c, unit + object_list_flags) & object_unlisted) == 0) {
        // The list has room for 16 units; those beyond are not listed.
        if (get(c, L::free_unit_count) >= FREE_UNIT_ROOM) break;
        wr32(c, c.edi + FreeUnitEntry::ai_record, record);
        wr16(c, c.edi + FreeUnitEntry::x, rd16(c, unit + ObjectRecord::x));
        wr16(c, c.edi + FreeUnitEntry::y, rd16(c, unit + ObjectRecord::y));
        c.edi += FREE_UNIT_ENTRY_SIZE;
        put(c, L::free_unit_count, get(c, L::free_unit_count) + 1);
      }
    }
    c.ebp += AI_GROUP_RECORD_SIZE;
    recomp::set_cl(c, recomp::cl(c) - 1);
    recomp::service_check(c);
  } while (recomp::cl(c) != 0);
  recomp::pop_all_registers(c);
  recomp::guest_return(c);
}

namespace {

// The entry of the free unit list that a step works on next, or 0 when the
// count says none is left (0, or negative as a signed byte) or the walk has
// reached the end of the list's room.
template <class L>
u32 next_free_unit(CpuState& c, u32 entry) {
  const i8 count = static_cast<i8>(get(c, L::free_unit_count));
  if (count <= 0) return 0;
  if (entry >= L::free_unit_list + FREE_UNIT_ROOM * FREE_UNIT_ENTRY_SIZE) return 0;
  return entry;
}

// A new scan from the listed unit's position.
template <class L>
void start_scan(CpuState& c, u32 entry) {
  put(c, L::scan_point_x, rd16(c, entry + FreeUnitEntry::x));
  put(c, L::scan_point_y, rd16(c, entry + FreeUnitEntry::y));
  put(c, L::nearest_candidate, 0xFFFFFFFFu);
  put(c, L::nearest_distance, -1);
}

}  // namespace

template <class L>
void send_units_to_inactive_structures(CpuState& c) {
  constexpr recomp::Routine self = L::send_units_to_inactive_structures;
  recomp::function_entry(c, self);
  GUEST_CALL(c, L::list_free_kind36_units, return_point(self, 1));
  for (u32 entry = L::free_unit_list; (entry = next_free_unit<L>(c, entry)) != 0; entry += FREE_UNIT_ENTRY_SIZE) {
    start_scan<L>(c, entry);
    for (u32 slot = 0; slot < INACTIVE_STRUCTURE_SLOTS; ++slot) {
      recomp::service_check(c);
      const u32 structure = rd32(c, L::inactive_structure_list + 4 * slot);
      if (structure == 0xFFFFFFFFu || rd8(c, structure + structure_claim) != 0) continue;
      c.esi = structure;
      load_structure_centre<L>(c, structure, structure_type_record<L>(rd8(c, structure + StructureRecord::type_index)));
      if (!distance_from<L>(c, get(c, L::scan_point_x), get(c, L::scan_point_y), return_point(self, 2))) return;
      keep_if_nearest<L>(c, structure, c.eax);
    }
    if (get(c, L::nearest_candidate) == 0xFFFFFFFFu) break;
    c.ebp = rd32(c, entry + FreeUnitEntry::ai_record);
    c.esi = get(c, L::nearest_candidate);
    GUEST_CALL(c, L::order_unit_to_structure, return_point(self, 3));
    put(c, L::free_unit_count, get(c, L::free_unit_count) - 1);
  }
  recomp::guest_return(c);
}

template <class L>
void order_unit_to_structure(CpuState& c) {
  constexpr recomp::Routine self = L::order_unit_to_structure;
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
  const u32 structure = c.esi;
  // The work count: the structure's missing value over the unit's work
  // rate, an eighth of it. A unit without a queued record works at rate 1
  // (the Windows copy reads the game's empty record instead).
  const u32 queued = rd32(c, unit + ObjectRecord::queued_record);
  u32 rate = 1;
  if (queued != 0 && queued != 0xFFFFFFFFu) {
    rate = rd8(c, queued + queued_work_rate) >> 4;
  } else if constexpr (!L::is_dos) {
    rate = rd8(c, L::empty_queued_record + queued_work_rate) >> 4;
  }
  if (rate == 0) rate = 1;
  c.eax = static_cast<u16>(rd16(c, structure + StructureRecord::full_condition) - rd16(c, structure + StructureRecord::active));
  c.edx = 0;
  recomp::divide_u16(c, rate);
  const u8 work = static_cast<u8>(static_cast<u16>(c.eax) >> 3);
  wr8(c, unit + ObjectRecord::time_estimate_b, work);
  wr8(c, unit + ObjectRecord::time_estimate_a, work);
  wr8(c, unit + ObjectRecord::flags135, rd8(c, unit + ObjectRecord::flags135) & ~object_works_on_area);
  wr32(c, unit + ObjectRecord::structure_ptr, structure);
  wr8(c, unit + ObjectRecord::target_hold, no_link);
  wr8(c, structure + StructureRecord::flags6, rd8(c, structure + StructureRecord::flags6) | structure_unit_sent);
  wr8(c, structure + structure_claim, 255);
  const u32 type = structure_type_record<L>(rd8(c, structure + StructureRecord::type_index));
  const u16 x = static_cast<u16>(rd16(c, structure + StructureRecord::x) +
                                 static_cast<i8>(rd8(c, type + StructureTypeRecord::entrance_x)));
  const u16 y = static_cast<u16>(rd16(c, structure + StructureRecord::y) +
                                 static_cast<i8>(rd8(c, type + StructureTypeRecord::entrance_y)));
  if (!submit_point_order<L>(c, unit, x, y, return_point(self, 2))) return;
  wr8(c, c.ebp + AiGroupRecord::state, unit_job_working);
  recomp::pop_all_registers(c);
  c.cf = false;
  recomp::guest_return(c);
}

namespace {

// The point of an area that distances are ranked by: its centre, 8 pixels
// up, and 8 pixels right for an area whose layout word is 0.
u32 area_rank_x(CpuState& c, u32 area) {
  const u16 x = static_cast<u16>(rd16(c, area + MapArea::x) + (rd16(c, area + MapArea::width) >> 1));
  return rd16(c, area + MapArea::axis) == 0 ? static_cast<u16>(x + 8) : x;
}
u32 area_rank_y(CpuState& c, u32 area) {
  return static_cast<u16>(rd16(c, area + MapArea::y) + (rd16(c, area + MapArea::height) >> 1) - 8);
}

// The squared distance of an area's ranking point from (x, y). Returns
// whether the caller goes on.
template <class L>
[[nodiscard]] bool area_distance(CpuState& c, u32 area, u32 x, u32 y, u32 return_address) {
  c.eax = area_rank_x(c, area);
  c.ebx = area_rank_y(c, area);
  return distance_from<L>(c, x, y, return_address);
}

}  // namespace

template <class L>
void send_units_to_map_areas(CpuState& c) {
  constexpr recomp::Routine self = L::send_units_to_map_areas;
  recomp::function_entry(c, self);
  GUEST_CALL(c, L::list_free_kind36_units, return_point(self, 1));
  for (u32 entry = L::free_unit_list; (entry = next_free_unit<L>(c, entry)) != 0; entry += FREE_UNIT_ENTRY_SIZE) {
    start_scan<L>(c, entry);
    const u32 scan_x = get(c, L::scan_point_x);
    const u32 scan_y = get(c, L::scan_point_y);
    for (u32 slot = 0; slot < L::map_area_count; ++slot) {
      recomp::service_check(c);
      const u32 area = rd32(c, L::side_one_area_list + 4 * slot);
      if (area == 0xFFFFFFFFu) continue;
      const u8 flags = rd8(c, area + MapArea::flags);
      if ((flags & area_closed) != 0) continue;
      if ((flags & area_held) != 0) {
        // A held area goes to the listed unit when its holder is not nearer.
        if (!area_distance<L>(c, area, scan_x, scan_y, return_point(self, 2))) return;
        put(c, L::claimant_distance, c.eax);
        const u32 holder = object_record<L>(rd8(c, area + area_holder));
        if (!area_distance<L>(c, area, rd16(c, holder + ObjectRecord::x), rd16(c, holder + ObjectRecord::y),
                              return_point(self, 3)))
          return;
        if (static_cast<i32>(c.eax) < static_cast<i32>(get(c, L::claimant_distance))) continue;
      } else if (rd8(c, area + MapArea::state_byte) != 0) {
        continue;
      }
      if (!area_distance<L>(c, area, scan_x, scan_y, return_point(self, 4))) return;
      keep_if_nearest<L>(c, area, c.eax);
    }
    if (get(c, L::nearest_candidate) == 0xFFFFFFFFu) break;
    const u32 area = get(c, L::nearest_candidate);
    if ((rd8(c, area + MapArea::flags) & area_held) != 0) {
      // The holder gives the area up and goes to the point near map point 0.
      recomp::push_all_registers(c);
      const u32 holder = object_record<L>(rd8(c, area + area_holder));
      c.ebp = holder;
      GUEST_CALL(c, L::get_ai_unit_record, return_point(self, 5));
      if (!c.cf) wr8(c, c.eax + AiGroupRecord::state, unit_job_sent_to_map_point);
      put(c, L::order_object, holder);
      put(c, L::order_target_kind, 1);
      put(c, L::order_args_x, map_point0_target_x<L>(c));
      put(c, L::order_args_y, map_point0_target_y<L>(c));
      put(c, L::order_args_z, 0);
      GUEST_CALL(c, L::submit_order, return_point(self, 6));
      recomp::pop_all_registers(c);
    }
    c.ebp = rd32(c, entry + FreeUnitEntry::ai_record);
    c.esi = area;
    GUEST_CALL(c, L::order_unit_to_map_area, return_point(self, 7));
    put(c, L::free_unit_count, get(c, L::free_unit_count) - 1);
  }
  recomp::guest_return(c);
}

template <class L>
void order_unit_to_map_area(CpuState& c) {
  constexpr recomp::Routine self = L::order_unit_to_map_area;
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
  const u32 area = c.esi;
  wr32(c, unit + ObjectRecord::structure_ptr, area);
  wr8(c, unit + ObjectRecord::flags135, rd8(c, unit + ObjectRecord::flags135) | object_works_on_area);
  wr8(c, unit + ObjectRecord::target_hold, no_link);
  wr8(c, area + MapArea::flags, rd8(c, area + MapArea::flags) | area_held);
  c.eax = unit - L::object_table;
  c.edx = 0;
  recomp::divide_u32(c, OBJECT_RECORD_SIZE);
  wr8(c, area + area_holder, c.eax);
  wr8(c, area + MapArea::state_byte, 255);
  // The approach point: the centre, one pixel left and 8 up for an area
  // whose layout word is set, 8 left and one up otherwise.
  const u16 centre_x = static_cast<u16>(rd16(c, area + MapArea::x) + (rd16(c, area + MapArea::width) >> 1));
  const u16 centre_y = static_cast<u16>(rd16(c, area + MapArea::y) + (rd16(c, area + MapArea::height) >> 1));
  const bool set = rd16(c, area + MapArea::axis) != 0;
  const u16 x = static_cast<u16>(centre_x - (set ? 1 : 8));
  const u16 y = static_cast<u16>(centre_y - (set ? 8 : 1));
  if (!submit_point_order<L>(c, unit, x, y, return_point(self, 2))) return;
  wr8(c, c.ebp + AiGroupRecord::state, unit_job_working);
  recomp::pop_all_registers(c);
  c.cf = false;
  recomp::guest_return(c);
}

KOLV_FOR_BOTH_RELEASES(send_kind36_38_units_to_map_point)
KOLV_FOR_BOTH_RELEASES(list_free_kind36_units)
KOLV_FOR_BOTH_RELEASES(send_units_to_inactive_structures)
KOLV_FOR_BOTH_RELEASES(order_unit_to_structure)
KOLV_FOR_BOTH_RELEASES(send_units_to_map_areas)
KOLV_FOR_BOTH_RELEASES(order_unit_to_map_area)

}  // namespace kolv
