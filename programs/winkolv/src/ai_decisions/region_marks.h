// The computer player's region steps of the tick: moving near units onto
// their region's target tile, and marking the territories around side 1's
// structures.
#pragma once

#include "layout/layout.h"

namespace kolv {

template <class L> void move_near_units_onto_region_targets(CpuState& c);
template <class L> void mark_regions_near_structures(CpuState& c);
template <class L> void mark_regions_in_radius(CpuState& c);
template <class L> void clear_region_marks(CpuState& c);

}  // namespace kolv
