// The territories' markers.
#pragma once

#include "layout/layout.h"

namespace kolv {

// Declares the routines that build, add, mask and find territory markers, with register arguments
// and results carried in CpuState.
template <class L>
void build_region_markers(CpuState& c);
template <class L>
void add_region_marker(CpuState& c);
template <class L>
void make_region_marker_item(CpuState& c);
template <class L>
void update_flag_item_masks(CpuState& c);
template <class L>
void find_region_marker_near_point(CpuState& c);

}  // namespace kolv
