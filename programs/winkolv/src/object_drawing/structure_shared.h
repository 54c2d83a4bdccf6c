// Routines the structure handlers share: whether a structure's territory
// belongs to a side, the minutes:seconds countdown drawn over a structure,
// and the whole seconds of production work left.
#pragma once

#include "layout/layout.h"

namespace kolv {

template <class L> void structure_region_is_owned(CpuState& c);
template <class L> void draw_countdown_text(CpuState& c);
template <class L> void production_seconds_left(CpuState& c);

}  // namespace kolv
