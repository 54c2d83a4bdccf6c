// The terrain of the map view: the DOS planar engine with its row and tile
// routines, and the Windows release's walk.
#pragma once

#include "layout/layout.h"

namespace kolv {

// DOS only.
void draw_terrain_view_planar(CpuState& c);
void draw_top_clipped_row(CpuState& c);
void draw_bottom_clipped_rows(CpuState& c);
void draw_full_row_tile(CpuState& c);
void draw_full_row_first_tile(CpuState& c);
void draw_full_row_last_tile(CpuState& c);
void draw_clipped_row_tile(CpuState& c);
void draw_clipped_row_first_tile(CpuState& c);
void draw_clipped_row_last_tile(CpuState& c);
template <u32 N> void draw_tile_run(CpuState& c);  // N = 2..10

// Windows only.
void draw_terrain_view_win(CpuState& c);
void draw_terrain_cell_win(CpuState& c);

}  // namespace kolv
