// The world block of a level and the level's map items.
#pragma once

#include "layout/layout.h"

namespace kolv {

template <class L> void select_level_string(CpuState& c);
template <class L> void place_level_map_items(CpuState& c);

}  // namespace kolv
