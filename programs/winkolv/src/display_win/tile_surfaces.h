// Tile surfaces: the map's 16 x 16 tiles cut from the two tile pictures into
// off-screen surfaces, stored doubled as 32 x 32 in low resolution.
#pragma once

#include "layout/layout.h"

namespace kolv {

void release_tile_surfaces(CpuState& c);
void release_tile_surfaces_loop(CpuState& c);
void build_tile_surfaces(CpuState& c);

}  // namespace kolv
