// The structure hit tests walk the 35 structure records from the first and
// take the first whose footprint holds the point; points are map pixels
// compared as signed words, both ends of a range inclusive.
#include "object_geometry/structure_hits.h"

#include "object_geometry/structure_record.h"

namespace kolv {

using recomp::rd16;
using recomp::rd32;
using recomp::rd8;
using recomp::return_point;

namespace {

// Chooses which records a scan accepts and how it measures them. `active` drops type 2 unless
// structure_search_all_types is set, `all_types` keeps it, `inactive` wants a condition of 0, and
// `by_height` takes the bottom edge from the record's body_height instead of the type's tile rows.
enum class Scan { active, all_types, inactive, by_height };

constexpr u8 front_type = 0;
constexpr u8 raised_type = 2;  // lies one tile higher in the Windows release
constexpr u16 tile = 16;
constexpr u16 front_band = 32;

constexpr bool above(u16 a, u16 b) { return static_cast<i16>(a) > static_cast<i16>(b); }

// Takes the point in AX, BX. A hit sets CF and returns the anchor point in AX, BX, the footprint's
// corner in SI, DI and the record in found_record; a miss clears CF, gives back the point and
// leaves found_record as it was.
template <class L, Scan kind>
void scan_structures(CpuState& c, recomp::Routine self) {
  recomp::function_entry(c, self);
  const u16 px = recomp::ax(c);
  const u16 py = recomp::bx(c);
  put(c, L::working_point_x, px);
  put(c, L::working_point_y, py);
  for (u32 i = 0; i < STRUCTURE_COUNT; ++i, recomp::service_check(c)) {
    const u32 r = structure_record<L>(i);
    const u8 type = rd8(c, r + StructureRecord::type_index);
    if (type == free_structure) continue;
    const bool inactive = rd16(c, r + StructureRecord::active) == 0;
    if (kind == Scan::inactive ? !inactive : inactive) continue;
    const u16 x0 = rd16(c, r + StructureRecord::x);
    u16 y0 = rd16(c, r + StructureRecord::y);
    // Top, bottom and anchor all come from y0, so they move up together: a type-2 structure at y
    // 160 is tested from 144.
    if (!L::is_dos && kind != Scan::by_height && type == raised_type) y0 -= tile;
    // Set before the range test, so after a miss SI and DI hold the corner of the last structure
    // that passed the type and condition checks, if there was one.
    recomp::set_si(c, x0);
    recomp::set_di(c, y0);
    if (above(x0, px) || above(y0, py)) continue;
    if (kind == Scan::active && get(c, L::structure_search_all_types) == 0 && type == raised_type) continue;
    const u32 t = structure_type_record<L>(type);
    // The right edge itself counts: x0 = 100 and width 3 give 148, and a point at 148 still hits.
    const u16 right = x0 + tile * rd8(c, t + StructureTypeRecord::width);
    u16 bottom;
    if constexpr (kind == Scan::by_height) {
      const u8 height = rd8(c, r + StructureRecord::body_height);
      put(c, L::structure_height_scratch, height);
      bottom = y0 + height;
    } else {
      u8 rows = rd8(c, t + StructureTypeRecord::height);
      // A type 5 tiles high without full_body keeps 3 rows, so its bottom is y0 + 48 and a point
      // further down in the front misses.
      if (rd8(c, t + StructureTypeRecord::full_body) == 0) rows -= 2;
      bottom = y0 + tile * rows;
    }
    if (above(px, right) || above(py, bottom)) continue;
    recomp::set_ax(c, x0 + rd8(c, t + StructureTypeRecord::anchor_dx));
    recomp::set_bx(c, y0 + rd8(c, t + StructureTypeRecord::anchor_dy));
    // Runs from 35 for the first record to 1 for the last, so ECX is nonzero on a hit and 0 on a
    // miss.
    c.ecx = STRUCTURE_COUNT - i;
    put(c, L::found_record, r);
    c.cf = 1;
    return recomp::guest_return(c);
  }
  recomp::set_ax(c, get(c, L::working_point_x));
  recomp::set_bx(c, get(c, L::working_point_y));
  c.ecx = 0;
  c.cf = 0;
  recomp::guest_return(c);
}

// The front test's hit on structure `r`: its owner side in CX, and in AX, BX
// the middle of its footprint less half a tile.
template <class L>
void front_hit(CpuState& c, u32 r) {
  put(c, L::found_record, r);
  u8 side = rd8(c, rd32(c, r + StructureRecord::region) + Region::owner);
  if constexpr (L::is_dos) side &= 7;
  put(c, L::working_point_z, side);
  c.ecx = side;
  const u32 t = structure_type_record<L>(rd8(c, r + StructureRecord::type_index));
  // 8 pixels per tile is half the width: x 100 and width 4 give 100 + 32 - 8 = 124.
  recomp::set_ax(c, rd16(c, r + StructureRecord::x) + 8u * rd8(c, t + StructureTypeRecord::width) - 8u);
  recomp::set_bx(c, rd16(c, r + StructureRecord::y) + 8u * rd8(c, t + StructureTypeRecord::height) - 8u);
  c.cf = 1;
  recomp::guest_return(c);
}

}  // namespace

// The point is in ESI, EDI, the low corner in EAX, EBX and the high corner in ECX, EDX. Full
// signed 32-bit registers are compared, and CF is set when the point is inside; a rectangle with
// its corners swapped holds nothing.
template <class L>
void point_in_rectangle(CpuState& c) {
  recomp::function_entry(c, L::point_in_rectangle);
  const auto s = [](u32 v) { return static_cast<i32>(v); };
  c.cf = !(s(c.esi) < s(c.eax) || s(c.esi) > s(c.ecx) || s(c.edi) < s(c.ebx) || s(c.edi) > s(c.edx));
  recomp::guest_return(c);
}

template <class L>
void find_structure_at_point(CpuState& c) {
  scan_structures<L, Scan::active>(c, L::find_structure_at_point);
}
template <class L>
void find_structure_at_point_all_types(CpuState& c) {
  scan_structures<L, Scan::all_types>(c, L::find_structure_at_point_all_types);
}
template <class L>
void find_inactive_structure_at_point(CpuState& c) {
  scan_structures<L, Scan::inactive>(c, L::find_inactive_structure_at_point);
}
template <class L>
void find_structure_at_point_by_height(CpuState& c) {
  scan_structures<L, Scan::by_height>(c, L::find_structure_at_point_by_height);
}

// The 32-pixel band below the body of a finished type-0 structure. With bit
// 0 of the pointer mode the Windows release takes the whole body instead,
// unless a Shift key is held.
template <class L>
void find_type0_structure_front_at_point(CpuState& c) {
  constexpr recomp::Routine self = L::find_type0_structure_front_at_point;
  recomp::function_entry(c, self);
  if constexpr (!L::is_dos) {
    if ((get(c, L::pointer_mode_flags) & 1) != 0) {
      // The key test answers in EAX, so its result is read before the pop restores the caller's
      // point for the tests that follow.
      recomp::push_all_registers(c);
      GUEST_CALL(c, L::is_shift_down, return_point(self, 1));
      const bool shift = c.eax != 0;
      recomp::pop_all_registers(c);
      if (!shift) {
        GUEST_CALL(c, L::is_type_zero_structure_at_point, return_point(self, 2));
        // A miss ends the search here: in this mode the band below the body isn't tried.
        if (!c.cf) return recomp::guest_return(c);
        return front_hit<L>(c, get(c, L::found_record));
      }
    }
  }
  const u16 px = recomp::ax(c);
  const u16 py = recomp::bx(c);
  put(c, L::working_point_x, px);
  put(c, L::working_point_y, py);
  const u16 width = tile * rd8(c, structure_type_record<L>(front_type) + StructureTypeRecord::width);
  for (u32 i = 0; i < STRUCTURE_COUNT; ++i, recomp::service_check(c)) {
    const u32 r = structure_record<L>(i);
    if (rd8(c, r + StructureRecord::type_index) != front_type) continue;
    if (rd16(c, r + StructureRecord::active) == 0) continue;
    if (rd32(c, r + StructureRecord::work_left) != 0) continue;
    const u16 z = rd8(c, r + StructureRecord::body_height);
    put(c, L::working_point_z, z);
    const u16 x0 = rd16(c, r + StructureRecord::x);
    // With y 200 and body_height 48 the band runs from 248 to 280, both included.
    const u16 top = rd16(c, r + StructureRecord::y) + z;
    if (above(x0, px) || above(top, py)) continue;
    if (above(px, x0 + width) || above(py, top + front_band)) continue;
    return front_hit<L>(c, r);
  }
  recomp::set_ax(c, get(c, L::working_point_x));
  recomp::set_bx(c, get(c, L::working_point_y));
  c.cf = 0;
  recomp::guest_return(c);
}

template <class L>
void is_type_zero_structure_at_point(CpuState& c) {
  constexpr recomp::Routine self = L::is_type_zero_structure_at_point;
  recomp::function_entry(c, self);
  recomp::push_all_registers(c);
  GUEST_CALL(c, L::find_structure_at_point, return_point(self, 1));
  // CF is tested first because a miss leaves an older record in found_record. The scan stops at
  // its first hit, so a type-0 structure that shares the point with an earlier accepted record of
  // another type gives no.
  const bool zero = c.cf && rd8(c, get(c, L::found_record) + StructureRecord::type_index) == front_type;
  recomp::pop_all_registers(c);
  c.cf = zero;
  recomp::guest_return(c);
}

KOLV_FOR_BOTH_RELEASES(point_in_rectangle)
KOLV_FOR_BOTH_RELEASES(find_structure_at_point)
KOLV_FOR_BOTH_RELEASES(find_structure_at_point_all_types)
KOLV_FOR_BOTH_RELEASES(find_inactive_structure_at_point)
KOLV_FOR_BOTH_RELEASES(find_structure_at_point_by_height)
KOLV_FOR_BOTH_RELEASES(find_type0_structure_front_at_point)
KOLV_FOR_BOTH_RELEASES(is_type_zero_structure_at_point)

}  // namespace kolv
