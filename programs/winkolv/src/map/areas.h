// The map area table: its set-up against the level's map and the lookups by
// map point.
#pragma once

#include "layout/layout.h"

namespace kolv {

template <class L>
void measure_area_block(CpuState &c);
template <class L>
void build_map_areas(CpuState &c);
template <class L>
void find_area_slot(CpuState &c);
template <class L>
void revalidate_map_areas(CpuState &c);
template <class L>
void find_area_at_point(CpuState &c);
template <class L>
void find_flagged_area_at_point(CpuState &c);

}  // namespace kolv
