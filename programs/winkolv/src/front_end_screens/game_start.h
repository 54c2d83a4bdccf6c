// What a game start runs: the sides' start records and the slot variants
// (Windows), the side a placed object takes from its placement record, and
// the half-size terrain map.
#pragma once

#include "layout/layout.h"

namespace kolv {

// Windows release only: the side start records, then the slot variants.
void init_side_state(CpuState& c);
void init_side_state_side_loop(CpuState& c);

template <class L>
void apply_placement_side(CpuState& c);

template <class L>
void build_half_size_terrain_map(CpuState& c);
void build_half_size_terrain_map_inside_frame(CpuState& c);  // Windows only

// The code that stands for a 2 x 2 block of terrain codes: p upper left, q
// upper right, r lower left, t lower right (flag bits already cleared).
u8 half_map_block_code(u8 p, u8 q, u8 r, u8 t);

}  // namespace kolv
