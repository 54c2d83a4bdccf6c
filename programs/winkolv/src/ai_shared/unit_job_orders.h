// What the work-unit steps share: the move order to a point, the scan of a
// candidate's distance and the record offsets they read.
#pragma once

#include "layout/layout.h"
#include "object_geometry/structure_record.h"

namespace kolv::unit_jobs {

// Offsets that the shared record headers don't name.
inline constexpr u32 object_list_flags = 111;    // ObjectRecord u8: bit 0 keeps the unit out of the lists
inline constexpr u8 object_unlisted = 0x01;
inline constexpr u32 structure_claim = 55;       // StructureRecord u8: 255 = a unit has been sent
inline constexpr u8 structure_unit_sent = 0x04;  // StructureRecord +6
inline constexpr u32 area_holder = 17;           // MapAreaRecord u8: the holding unit's object index
inline constexpr u8 area_closed = 0x08;          // MapAreaRecord +15
inline constexpr u8 area_held = 0x04;
inline constexpr u32 queued_value = 8;           // u16 of the queued record
inline constexpr u32 queued_limit = 10;          // u16
inline constexpr u32 queued_work_rate = 6;       // u8, the rate in the high nibble
inline constexpr u8 object_works_on_area = 0x40;  // ObjectRecord +135
inline constexpr u8 no_link = 255;

// Orders `unit` to move to (x, y, 0): the order globals, then `submit_order`
// with every general register saved around it. Returns whether the caller
// goes on.
template <class L>
[[nodiscard]] bool submit_point_order(CpuState& c, u32 unit, u16 x, u16 y, u32 return_address) {
  put(c, L::order_object, unit);
  put(c, L::order_target_kind, 1);
  put(c, L::order_args_x, x);
  put(c, L::order_args_y, y);
  put(c, L::order_args_z, 0);
  recomp::push_all_registers(c);
  if (!recomp::call_guest(c, L::submit_order, return_address)) return false;
  recomp::pop_all_registers(c);
  return true;
}

// The squared distance of (EAX, EBX) from (ECX, EDX) by `distance_squared`;
// EAX holds it afterwards. Returns whether the caller goes on.
template <class L>
[[nodiscard]] bool distance_from(CpuState& c, u32 ecx, u32 edx, u32 return_address) {
  c.ecx = ecx;
  c.edx = edx;
  return recomp::call_guest(c, L::distance_squared, return_address);
}

// The scan's nearest candidate so far: `distance` replaces it when none is
// kept yet or when it is nearer (an equal distance keeps the earlier one).
template <class L>
void keep_if_nearest(CpuState& c, u32 candidate, u32 distance) {
  const i32 kept = get(c, L::nearest_distance);
  if (kept == -1 || static_cast<i32>(distance) < kept) {
    put(c, L::nearest_distance, distance);
    put(c, L::nearest_candidate, candidate);
  }
}

// The point near a structure's centre: 8 x width - 8 and 8 x height - 8,
// formed in 32 bits, with the corner added to their low words.
template <class L>
void load_structure_centre(CpuState& c, u32 structure, u32 type_record) {
  c.eax = 8u * recomp::rd8(c, type_record + StructureTypeRecord::width) - 8u;
  c.ebx = 8u * recomp::rd8(c, type_record + StructureTypeRecord::height) - 8u;
  recomp::set_ax(c, c.eax + recomp::rd16(c, structure + StructureRecord::x));
  recomp::set_bx(c, c.ebx + recomp::rd16(c, structure + StructureRecord::y));
}

}  // namespace kolv::unit_jobs
