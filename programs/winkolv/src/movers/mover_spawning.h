// Movers that appear by themselves: at a level's start, now and then on a
// spawn tile, and as the follow-up of a removed map item or an ending mover.
#pragma once

#include "layout/layout.h"

namespace kolv {

template <class L>
void spawn_movers_at_level_start(CpuState& c);
template <class L>
void spawn_mover_each_frame(CpuState& c);
template <class L>
void mover_near_point(CpuState& c);
template <class L>
void set_cell_terrain_17(CpuState& c);
template <class L>
void find_spawn_item_id(CpuState& c);
template <class L>
void spawn_world3_sprite(CpuState& c);
template <class L>
void spawn_follow_up_mover(CpuState& c);

}  // namespace kolv
