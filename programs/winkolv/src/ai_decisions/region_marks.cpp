// Two steps of the computer player's tick over its territories. A group
// whose delay has run out and whose unit stands within 128 pixels of its
// territory's target tile is sent onto the tile. The territories within a
// circle around side 1's structures of type 8 (in the slots the walk
// reaches) are marked, the circle growing with the structure's capacity.
#include "ai_decisions/region_marks.h"

#include "ai_decisions/ai_records.h"
#include "core_services/object_record.h"
#include "cpu/instructions.h"
#include "object_geometry/structure_record.h"

namespace kolv {

using recomp::get;
using recomp::put;
using recomp::rd16;
using recomp::rd32;
using recomp::rd8;
using recomp::wr32;
using recomp::wr8;

namespace {

// Either bit keeps units from being sent to the territory, and makes mark_regions_in_radius mark
// it at any distance.
constexpr u8 region_flag_bits = 0x03;  // flags24 bits 0 and 1
constexpr u8 side_one = 1;
constexpr u8 kind_not_moved = 4;
constexpr u8 mode_held = 2;
// Compared with a squared distance, which saves a square root. The test is strict: 127 pixels
// along one axis gives 16129 and passes, 128 gives 16384 and does not.
constexpr u32 near_limit_squared = 128 * 128;
// Set after an order. The next 100 calls count it down to 0, and the call after that may order the
// group again.
constexpr u8 move_delay = 100;

constexpr u32 structure_walk_step = 30;  // the walk steps by 30 bytes, not by the record size
constexpr u8 marking_structure_type = 8;
constexpr u8 highest_capacity_step = 25;
constexpr u32 view_rect_x = 0;
constexpr u32 view_rect_y = 4;
constexpr u32 view_rect_radius_squared = 12;

// The differences are read as signed 16-bit values, so 0xFFF0 is -16 and adds 256. The squares are
// summed unsigned because two of 2^30 would not fit a signed 32-bit value.
u32 squared_distance(u16 dx, u16 dy) {
  const i32 x = static_cast<i16>(dx);
  const i32 y = static_cast<i16>(dy);
  return static_cast<u32>(x * x) + static_cast<u32>(y * y);
}

}  // namespace

// Walks the group records with ESI as the record and ECX as the count, both of which must survive
// the calls in the body.
template <class L>
void move_near_units_onto_region_targets(CpuState& c) {
  constexpr recomp::Routine self = L::move_near_units_onto_region_targets;
  recomp::function_entry(c, self);
  c.esi = L::ai_group_table;
  for (c.ecx = AI_GROUP_COUNT; c.ecx != 0; --c.ecx, c.esi += AI_GROUP_RECORD_SIZE) {
    recomp::service_check(c);
    const u32 record = c.esi;
    if (rd8(c, record + AiGroupRecord::active) == 0) continue;
    const u8 counted = static_cast<u8>(rd8(c, record + AiGroupRecord::countdown) - 1u);
    wr8(c, record + AiGroupRecord::countdown, counted);
    if ((counted & 0x80) == 0) continue;
    // Puts back the value before the decrement, so an expired countdown rests at 0 instead of
    // wrapping. The group then stays eligible on each call until an order restarts the delay.
    wr8(c, record + AiGroupRecord::countdown, counted + 1u);
    const u32 region = rd32(c, record + AiGroupRecord::region);
    // Outside the DOS release, a zero or negative region value, such as 0xFFFFFFFF, is skipped
    // before it is used as a pointer.
    if constexpr (!L::is_dos) {
      if (static_cast<i32>(region) <= 0) continue;
    }
    if (rd8(c, region + Region::owner) == side_one) continue;
    if ((rd8(c, region + Region::flags24) & region_flag_bits) != 0) continue;
    c.edi = region;
    c.eax = record;
    GUEST_CALL(c, L::ai_record_unit_on_side_one, recomp::return_point(self, 1));
    if (c.cf) continue;
    c.ebp = c.eax;
    const u32 unit = c.ebp;
    if (rd8(c, unit + ObjectRecord::kind) == kind_not_moved || rd8(c, unit + ObjectRecord::mode) == mode_held)
      continue;
    // The point is the centre of the 16-pixel tile: tile 10 gives 10 * 16 + 8 = 168.
    const u16 tx = static_cast<u16>(rd8(c, region + Region::target_tile_x) * 16u + 8u);
    const u16 ty = static_cast<u16>(rd8(c, region + Region::target_tile_y) * 16u + 8u);
    put(c, L::ai_target_point_x, tx);
    put(c, L::ai_target_point_y, ty);
    // Taking off 8 again compares the tile's corner with the unit's stored position. For tile 10,
    // a unit at x 160 has a difference of 0.
    const u16 dx = static_cast<u16>(tx - rd16(c, unit + ObjectRecord::x) - 8u);
    const u16 dy = static_cast<u16>(ty - rd16(c, unit + ObjectRecord::y) - 8u);
    c.edx = squared_distance(dx, dy);
    if (c.edx >= near_limit_squared) continue;
    // The move goes to the tile's corner, not the centre stored above; only the low words of EAX
    // and EBX are set.
    recomp::set_ax(c, tx - 8u);
    recomp::set_bx(c, ty - 8u);
    recomp::push32(c, c.esi);
    recomp::push32(c, c.ecx);
    GUEST_CALL(c, L::start_move_to_point, recomp::return_point(self, 2));
    c.ecx = recomp::pop32(c);
    c.esi = recomp::pop32(c);
    // ESI has to be restored first, since the delay is written through it.
    wr8(c, c.esi + AiGroupRecord::countdown, move_delay);
  }
  recomp::guest_return(c);
}

// Old marks are cleared once at the start. Each qualifying structure then adds its own circle, so
// the result is the union of the circles.
template <class L>
void mark_regions_near_structures(CpuState& c) {
  constexpr recomp::Routine self = L::mark_regions_near_structures;
  recomp::function_entry(c, self);
  GUEST_CALL(c, L::clear_region_marks, recomp::return_point(self, 1));
  c.ebp = L::structure_table;
  for (c.ecx = STRUCTURE_COUNT; c.ecx != 0; --c.ecx, c.ebp += structure_walk_step) {
    recomp::service_check(c);
    const u32 structure = c.ebp;
    if (structure != L::structure_table) {
      // An 8-bit division of the offset's low word by 80: only whole records pass.
      c.eax = static_cast<u16>(structure - L::structure_table);
      // The remainder lands in AH. As the walk steps by 30, offsets 0, 240 and 480 pass, which are
      // records 0, 3 and 6; the step and this test belong together.
      c.edx = STRUCTURE_RECORD_SIZE;
      recomp::divide_u8(c, c.edx);
      if (recomp::ah(c) != 0) continue;
    }
    // A set top bit in x rules the slot out before its type and region pointer are read.
    if ((rd16(c, structure + StructureRecord::x) & 0x8000) != 0) continue;
    if (rd8(c, structure + StructureRecord::type_index) != marking_structure_type) continue;
    c.edx = rd32(c, structure + StructureRecord::region);
    if (rd8(c, c.edx + Region::owner) != side_one) continue;
    recomp::push32(c, c.ebp);
    recomp::push32(c, c.ecx);
    GUEST_CALL(c, L::percent_of_capacity, recomp::return_point(self, 2));
    // The cap bounds the circle: AL above 25 counts as 25.
    if (recomp::al(c) > highest_capacity_step) recomp::set_al(c, highest_capacity_step);
    c.ecx = recomp::pop32(c);
    c.ebp = recomp::pop32(c);
    const u32 step = recomp::al(c);
    // 6400 is 80 squared, so the radius is 80 pixels per step. Step 10 gives 640000, a radius of
    // 800 pixels, and the cap of 25 gives 2000 pixels.
    wr32(c, L::view_rect + view_rect_radius_squared, step * step * 6400u);
    // The view rectangle serves as the parameter block for mark_regions_in_radius, so the centre
    // and squared radius must be written before that call. The coordinates are zero-extended from
    // 16 bits.
    wr32(c, L::view_rect + view_rect_x, rd16(c, c.ebp + StructureRecord::x));
    wr32(c, L::view_rect + view_rect_y, rd16(c, c.ebp + StructureRecord::y));
    recomp::push32(c, c.ebp);
    recomp::push32(c, c.ecx);
    GUEST_CALL(c, L::mark_regions_in_radius, recomp::return_point(self, 3));
    c.ecx = recomp::pop32(c);
    c.ebp = recomp::pop32(c);
  }
  recomp::guest_return(c);
}

// Takes its circle from the view rectangle, not from registers, and reads it once before the walk.
// It only ever adds marks, so earlier circles are kept.
template <class L>
void mark_regions_in_radius(CpuState& c) {
  recomp::function_entry(c, L::mark_regions_in_radius);
  const u32 centre_x = rd32(c, L::view_rect + view_rect_x);
  const u32 centre_y = rd32(c, L::view_rect + view_rect_y);
  const u32 limit = rd32(c, L::view_rect + view_rect_radius_squared);
  c.esi = L::region_table;
  for (c.ecx = REGION_COUNT; c.ecx != 0; --c.ecx, c.esi += REGION_RECORD_SIZE) {
    recomp::service_check(c);
    const u32 region = c.esi;
    // A left edge with its top bit set excludes the record, even if its flag bits are set.
    if ((rd16(c, region + Region::left) & 0x8000) != 0) continue;
    bool mark = (rd8(c, region + Region::flags24) & region_flag_bits) != 0;
    if (!mark) {
      // The distance runs from the structure's position to the corner of the target tile, with no
      // half-tile added.
      const u16 dx = static_cast<u16>(rd8(c, region + Region::target_tile_x) * 16u - centre_x);
      const u16 dy = static_cast<u16>(rd8(c, region + Region::target_tile_y) * 16u - centre_y);
      c.eax = squared_distance(dx, dy);
      // The limit is inclusive: at step 0 a territory whose target corner lies exactly on the
      // structure is still marked.
      mark = c.eax <= limit;
    }
    if (mark) wr8(c, region + Region::mark, rd8(c, region + Region::mark) | 1u);
  }
  recomp::guest_return(c);
}

template <class L>
void clear_region_marks(CpuState& c) {
  recomp::function_entry(c, L::clear_region_marks);
  c.esi = L::region_table;
  for (c.ecx = REGION_COUNT; c.ecx != 0; --c.ecx, c.esi += REGION_RECORD_SIZE) {
    recomp::service_check(c);
    // Only bit 0 is cleared and the other bits of the byte are kept. Unlike the marking walk, this
    // one skips no record.
    wr8(c, c.esi + Region::mark, rd8(c, c.esi + Region::mark) & ~1u);
  }
  recomp::guest_return(c);
}

KOLV_FOR_BOTH_RELEASES(move_near_units_onto_region_targets)
KOLV_FOR_BOTH_RELEASES(mark_regions_near_structures)
KOLV_FOR_BOTH_RELEASES(mark_regions_in_radius)
KOLV_FOR_BOTH_RELEASES(clear_region_marks)

}  // namespace kolv
