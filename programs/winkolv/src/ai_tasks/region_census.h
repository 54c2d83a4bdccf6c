// The computer player's census of the sides' strengths per territory and
// over the map, the worth of each territory, the reinforcement of
// undermanned territories and the searches for a unit to recruit.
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

template <class L> void find_undermanned_region(CpuState& c);
template <class L> void send_region_reinforcement(CpuState& c);
void find_nearest_mode_2_unit(CpuState& c);  // DOS only
template <class L> void find_least_valuable_region_task(CpuState& c);
template <class L> void recheck_start_zone_region_units(CpuState& c);
template <class L> void unit_bound_for_start_zone(CpuState& c);

}  // namespace kolv
