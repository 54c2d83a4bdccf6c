// Terrain blocks stamped under structures, and the bay-door structure's
// set-up.
#pragma once

#include "layout/layout.h"

namespace kolv {

template <class L> void stamp_terrain_block(CpuState& c);
// The Windows entry at the masking step of the block's row loop.
void stamp_terrain_block_inside_loop(CpuState& c);
template <class L> void stamp_open_door_block(CpuState& c);
template <class L> void set_up_bay_door_structure(CpuState& c);

}  // namespace kolv
