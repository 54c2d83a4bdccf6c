// The map tile view of the banked 640-wide SVGA screen, its two video pages
// and the view layouts.
#pragma once

#include "layout/layout.h"

namespace kolv {

void draw_map_view_svga(CpuState& c);
void draw_full_tile_rows_svga(CpuState& c);

// The tile-row routines: o = the view's offset into its leftmost tile.
void draw_tile_row_full_x0(CpuState& c);
void draw_tile_row_top_x0(CpuState& c);
void draw_tile_row_bottom_x0(CpuState& c);
void draw_tile_row_split_x0(CpuState& c);
void draw_tile_row_full_x4(CpuState& c);
void draw_tile_row_top_x4(CpuState& c);
void draw_tile_row_bottom_x4(CpuState& c);
void draw_tile_row_split_x4(CpuState& c);
void draw_tile_row_full_x8(CpuState& c);
void draw_tile_row_top_x8(CpuState& c);
void draw_tile_row_bottom_x8(CpuState& c);
void draw_tile_row_split_x8(CpuState& c);
void draw_tile_row_full_x12(CpuState& c);
void draw_tile_row_top_x12(CpuState& c);
void draw_tile_row_bottom_x12(CpuState& c);
void draw_tile_row_split_x12(CpuState& c);

void flip_svga_pages(CpuState& c);
void clear_svga_page(CpuState& c);
void init_svga_pages(CpuState& c);
void set_bordered_view_svga(CpuState& c);
void set_full_screen_view_svga(CpuState& c);

}  // namespace kolv
