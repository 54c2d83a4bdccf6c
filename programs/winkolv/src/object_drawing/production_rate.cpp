// A side's territory factor is its percentage of the used territories (in
// the Windows release lifted by a floor) over 4, plus 1. A structure's rate
// is its pool fill in percent times its owner's factor over 100: 26 with a
// full pool and the whole map, 0 with an empty pool.
#include "object_drawing/production_rate.h"

#include "object_drawing/structure_fields.h"

namespace kolv {

using recomp::get;
using recomp::rd16;
using recomp::rd8;
using recomp::wr16;
using recomp::wr8;

namespace {


// The lift of the Windows release: p x 100 in 16 bits, times (100 - w) in
// 32 bits, over 10,000 (DX the remainder), plus w, at most 100.
u16 lifted_percentage(CpuState& c, u16 p, u16 floor) {
  const u32 product = u32{static_cast<u16>(p * 100u)} * static_cast<u16>(100u - floor);
  recomp::set_dx(c, product % 10000u);
  const u16 lifted = static_cast<u16>(product / 10000u + floor);
  return lifted > 100 ? 100 : lifted;
}

}  // namespace

template <class L>
void side_territory_factor(CpuState& c) {
  recomp::function_entry(c, L::side_territory_factor);
  const u8 side = recomp::al(c);
  u8 used = 0;
  u8 owned = 0;
  for (u32 i = 0; i < REGION_COUNT; ++i) {
    const u32 region = L::region_table + i * REGION_RECORD_SIZE;
    if ((rd16(c, region) & 0x8000) != 0) continue;
    ++used;
    if (rd8(c, region + Region::owner) == side) ++owned;
  }
  // With no territory in use the share is 0 (the game would divide by 0).
  const u16 scaled = static_cast<u16>(owned * 100u);
  u8 percentage = used == 0 ? 0 : static_cast<u8>(scaled / used);
  const u8 remainder = used == 0 ? 0 : static_cast<u8>(scaled % used);
  if constexpr (L::is_dos) {
    c.ebx = u32{owned} << 8 | used;
    recomp::set_ah(c, remainder);
  } else {
    const u16 floor = get(c, L::territory_floor_percent);
    if (get(c, L::territory_floor_enabled) != 0 && floor != 0)
      percentage = static_cast<u8>(lifted_percentage(c, percentage, floor));
    c.ebx = side & 3u;
    wr8(c, L::side_territory_percent_table.address + c.ebx, percentage);
    c.eax = 0;
  }
  recomp::set_al(c, (percentage >> 2) + 1u);
  recomp::guest_return(c);
}

template <class L>
void fill_side_territory_factors(CpuState& c) {
  constexpr recomp::Routine self = L::fill_side_territory_factors;
  recomp::function_entry(c, self);
  for (u8 side = 0; side < SIDE_COUNT; ++side) {
    recomp::set_al(c, side);
    GUEST_CALL(c, L::side_territory_factor, recomp::return_point(self, side + 1u));
    wr8(c, L::side_territory_factors + side, recomp::al(c));
  }
  recomp::guest_return(c);
}

template <class L>
void copy_side_pool_to_structure(CpuState& c) {
  recomp::function_entry(c, L::copy_side_pool_to_structure);
  c.ecx = structure_side(c, c.ebp) & 3u;
  const u32 pair = side_pool_pair<L>(static_cast<u8>(c.ecx));
  wr16(c, c.ebp + StructureRecord::pool_current, rd16(c, pair));
  recomp::set_ax(c, rd16(c, pair + 2));
  wr16(c, c.ebp + StructureRecord::pool_full, recomp::ax(c));
  recomp::guest_return(c);
}

// Shared by both entries, which hold the same code.
template <class L>
void percent_of_capacity_body(CpuState& c) {
  const u16 full = rd16(c, c.ebp + StructureRecord::pool_full);
  c.ecx = rd8(c, L::side_territory_factors + (structure_side(c, c.ebp) & 3u));
  recomp::set_bl(c, 100);
  if (full == 0) {
    // An empty capacity works at rate 0 (the game would divide by 0).
    recomp::set_dx(c, 0);
    c.eax = 0;
  } else {
    const u32 product = 100u * rd16(c, c.ebp + StructureRecord::pool_current);
    c.eax = product & 0xFFFFu;
    recomp::set_dx(c, product >> 16);
    recomp::divide_u16(c, full);
    recomp::set_ax(c, u32{recomp::al(c)} * recomp::cl(c));
    recomp::divide_u8(c, 100);
    c.eax &= 0xFFu;
  }
  recomp::set_logic_flags(c, c.eax, 4);
  recomp::guest_return(c);
}

template <class L>
void percent_of_capacity(CpuState& c) {
  recomp::function_entry(c, L::percent_of_capacity);
  percent_of_capacity_body<L>(c);
}

template <class L>
void percent_of_capacity_alt(CpuState& c) {
  recomp::function_entry(c, L::percent_of_capacity_alt);
  percent_of_capacity_body<L>(c);
}

KOLV_FOR_BOTH_RELEASES(side_territory_factor)
KOLV_FOR_BOTH_RELEASES(fill_side_territory_factors)
KOLV_FOR_BOTH_RELEASES(copy_side_pool_to_structure)
KOLV_FOR_BOTH_RELEASES(percent_of_capacity)
KOLV_FOR_BOTH_RELEASES(percent_of_capacity_alt)

}  // namespace kolv
