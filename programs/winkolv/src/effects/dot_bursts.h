// Dot bursts: records filled directly with random velocities, the spread
// pieces spawned through spawn_effects, and the common freeing end routine.
#pragma once

#include "layout/layout.h"

namespace kolv {

template <class L> void spawn_dot_burst_by_detail(CpuState& c);
template <class L> void spawn_dot_burst(CpuState& c);
template <class L> void free_effect_record(CpuState& c);
template <class L> void spawn_terrain_dots(CpuState& c);
template <class L> void spawn_spread_pieces(CpuState& c);
template <class L> void init_spread_piece(CpuState& c);

}  // namespace kolv
