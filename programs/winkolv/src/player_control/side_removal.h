// The side turns, a side's removal from play and the hand-over of its
// regions.
#pragma once

#include "layout/layout.h"

namespace kolv {

template <class L> void check_sides_for_defeat(CpuState& c);
template <class L> void transfer_side_regions(CpuState& c);
template <class L> void release_region_structures(CpuState& c);
template <class L> void release_region_type2_structures(CpuState& c);
void remove_side(CpuState& c);               // DOS
void eliminate_side(CpuState& c);            // Windows
void clear_side_marker_table(CpuState& c);   // Windows

}  // namespace kolv
