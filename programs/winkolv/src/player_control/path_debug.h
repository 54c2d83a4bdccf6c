// The waypoint overlay of the selected object's path and the map point of a
// tile-map cell.
#pragma once

#include "layout/layout.h"

namespace kolv {

template <class L> void draw_object_path_debug(CpuState& c);
template <class L> void tile_address_to_point(CpuState& c);

}  // namespace kolv
