// The structures' set-up when a level starts.
#pragma once

#include "layout/layout.h"

namespace kolv {

template <class L> void reset_structures(CpuState& c);
template <class L> void allocate_overlay_list(CpuState& c);
template <class L> void assign_structure_region(CpuState& c);

}  // namespace kolv
