// Impacts on the spots bound to map items, and the movers bound for them.
#pragma once

#include "layout/layout.h"

namespace kolv {

template <class L>
void hit_map_item_spot_at_point(CpuState& c);
template <class L>
void find_map_item_spot_near_point(CpuState& c);
template <class L>
void release_movers_bound_for_tile(CpuState& c);

}  // namespace kolv
