// A captured region changes owner. When the waiting units of its structures
// push the new side over its unit limit, the head waiting unit of its
// structures is dropped (one per structure, as many as the side is over, or
// from each when the side was at its limit already); then its idle
// producing structures start the default type of their kind.
#include "object_types/region_handover.h"

#include "object_geometry/structure_record.h"

namespace kolv {

using recomp::get;
using recomp::rd16;
using recomp::rd32;
using recomp::rd8;
using recomp::return_point;
using recomp::wr32;
using recomp::wr8;

namespace {

constexpr u8 empty_slot = 255;
constexpr u8 no_production = 255;
constexpr u8 linked_unit_limit = 99;
constexpr u8 drop_from_all = 255;

// A structure of region `region` in use, active, with the region's owner
// byte equal to `side`.
bool structure_of_region(CpuState& c, u32 s, u32 region, u8 side) {
  return rd8(c, s + StructureRecord::type_index) != free_structure && rd16(c, s + StructureRecord::active) != 0 &&
         rd32(c, s + StructureRecord::region) == region && rd8(c, region + Region::owner) == side;
}

// The head waiting unit dropped: the others move up one slot.
void drop_head_waiting_unit(CpuState& c, u32 s) {
  for (u32 k = 0; k < 3; ++k)
    wr8(c, s + StructureRecord::waiting + k, rd8(c, s + StructureRecord::waiting + k + 1));
  wr8(c, s + StructureRecord::waiting + 3, empty_slot);
}

template <class L>
u8 drop_count(CpuState& c, u8 side, u32 before, u32 after) {
  const u8 units = rd8(c, L::side_unit_counts + side);
  const u8 limit = get(c, L::linked_game_flag) == 0 ? get(c, L::side_unit_limit) : linked_unit_limit;
  if (static_cast<u8>(units + before) >= limit) return drop_from_all;
  const i8 over = static_cast<i8>(static_cast<u8>(units + after - limit));
  return over > 0 ? static_cast<u8>(over) : 0;
}

}  // namespace

template <class L>
void transfer_region_to_side(CpuState& c) {
  constexpr recomp::Routine self = L::transfer_region_to_side;
  recomp::function_entry(c, self);
  recomp::push_all_registers(c);
  const u8 side = recomp::al(c);
  const u32 region = c.esi;
  c.eax = side;
  GUEST_CALL(c, L::count_side_waiting_units, return_point(self, 1));
  const u32 before = c.eax;
  wr8(c, region + Region::owner, side);
  c.eax = side;
  GUEST_CALL(c, L::count_side_waiting_units, return_point(self, 2));
  const u32 after = c.eax;
  if (after != before) {
    u8 drops = drop_count<L>(c, side, before, after);
    for (u32 i = 0; i < STRUCTURE_COUNT && drops != 0; ++i, recomp::service_check(c)) {
      const u32 s = structure_record<L>(i);
      if (!structure_of_region(c, s, region, side) || rd8(c, s + StructureRecord::waiting) == empty_slot) continue;
      drop_head_waiting_unit(c, s);
      --drops;
    }
  }
  // The owner test compares with the last default type written, as the
  // game's code does: usually only the first idle structure starts.
  u32 owner_value = side;
  for (u32 i = 0; i < STRUCTURE_COUNT; ++i, recomp::service_check(c)) {
    const u32 s = structure_record<L>(i);
    if (!structure_of_region(c, s, region, static_cast<u8>(owner_value))) continue;
    if (rd8(c, s + StructureRecord::waiting) != empty_slot) continue;
    if (rd8(c, s + StructureRecord::producing) != no_production) continue;
    const u8 kind = rd8(c, s + StructureRecord::type_index);
    c.ebp = s;
    if (kind == 1) {
      owner_value = get(c, L::default_production_type_1);
      wr8(c, s + StructureRecord::producing, owner_value);
      GUEST_CALL(c, L::compute_record_timer_a, return_point(self, 3));
    } else if (kind == 2 || kind == 4) {
      owner_value = get(c, L::default_production_type_2_4);
      wr8(c, s + StructureRecord::producing, owner_value);
      GUEST_CALL(c, L::compute_record_timer_b, return_point(self, 4));
    } else {
      continue;
    }
    wr32(c, s + StructureRecord::progress, 0);
  }
  recomp::pop_all_registers(c);
  recomp::guest_return(c);
}

KOLV_FOR_BOTH_RELEASES(transfer_region_to_side)

}  // namespace kolv
