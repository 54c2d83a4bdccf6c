// The pointer's position in the view and on the map.
#pragma once

#include "layout/layout.h"

namespace kolv {

template <class L> void pointer_view_position(CpuState& c);
template <class L> void pointer_world_position(CpuState& c);
void kept_pointer_view_position(CpuState& c);  // Windows only
void kept_pointer_map_position(CpuState& c);   // Windows only

}  // namespace kolv
