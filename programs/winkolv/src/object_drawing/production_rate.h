// The production rate of a structure: its owner side's pool fill in percent,
// scaled by a factor of 1 to 26 from the side's share of the territories.
#pragma once

#include "layout/layout.h"

namespace kolv {

inline constexpr u32 SIDE_COUNT = 4;

// The per-side pool pairs and overlay lists lie in the order side 1, side 0,
// side 2, side 3: the place of a side 0-3 among them.
constexpr u32 side_pair_index(u8 side) {
  constexpr u8 place_of_side[] = {1, 0, 2, 3};
  return place_of_side[side & 3];
}

// The address of the (current, full) pool pair of a side 0-3.
template <class L>
constexpr u32 side_pool_pair(u8 side) {
  return L::side_pool + 4u * side_pair_index(side);
}

template <class L> void side_territory_factor(CpuState& c);
template <class L> void fill_side_territory_factors(CpuState& c);
template <class L> void copy_side_pool_to_structure(CpuState& c);
template <class L> void percent_of_capacity(CpuState& c);
template <class L> void percent_of_capacity_alt(CpuState& c);

}  // namespace kolv
