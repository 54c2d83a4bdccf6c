// Objects sunk into the ground: each drawn frame an object's depth follows
// the terrain under it by one step; a sunken object is drawn as a clipped
// composite picture, a deep one not at all.
#pragma once

#include "layout/layout.h"

namespace kolv {

template <class L> void step_object_terrain_depth(CpuState& c);
template <class L> void add_sunken_object_sprite(CpuState& c);
template <class L> void spawn_deep_terrain_mover(CpuState& c);
template <class L> void run_sinking_orders_in_world_3(CpuState& c);

}  // namespace kolv
