// The computer player's census of the sides' strengths per territory and
// over the map, and the worth of each territory.
#pragma once

#include "layout/layout.h"

namespace kolv {

template <class L> void clear_region_strengths(CpuState& c);
template <class L> void scan_side_units_by_kind(CpuState& c);
template <class L> void run_ai_region_steps(CpuState& c);
template <class L> void start_region_worth(CpuState& c);
template <class L> void add_region_bonus_worth(CpuState& c);
template <class L> void add_map_item_worth(CpuState& c);
template <class L> void add_structure_worth(CpuState& c);
template <class L> void compute_map_item_strength(CpuState& c);

}  // namespace kolv
