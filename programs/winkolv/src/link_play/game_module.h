// The routines of the game module that are not link play: the tile class
// table of both releases; the Windows release's drawing-driver routines and
// texture spans, its title sequence and its one-time game start-up.
#pragma once

#include "layout/layout.h"

namespace kolv {

// Tile image numbers run 0..495; the table has room for 512.
constexpr u32 tile_class_entries = 512;
constexpr u8 tile_class_none = 255;
constexpr u16 tile_class_list_end = 0xFFFF;
// A class list that goes on this long without its end marker ends here.
constexpr u32 tile_class_list_limit = 0x10000;

template <class L> void build_tile_class_table(CpuState& c);

// The drawing-driver routines (Windows).
void draw_map_tiles(CpuState& c);
void draw_map_cell(CpuState& c);
void set_full_screen_view(CpuState& c);
void regroup_image_planes(CpuState& c);
void draw_image_win(CpuState& c);
void draw_image_win_jump_1(CpuState& c);
void draw_image_win_jump_2(CpuState& c);
void draw_image_win_jump_3(CpuState& c);
void fill_rectangle_win(CpuState& c);
void plot_clipped_point_win(CpuState& c);
void plot_point_win(CpuState& c);
void draw_clipped_hline(CpuState& c);
void draw_clipped_vline(CpuState& c);
// Both releases: the build's image drawer with the one-shot mode flag set.
template <class L> void draw_image_with_mode_flag(CpuState& c);

// The texture of the texture-mapped drawing: 64 rows of 256 texels.
constexpr u32 texture_row_bytes = 256;
constexpr u32 texture_rows = 64;
constexpr u32 texture_bytes = texture_row_bytes * texture_rows;
void load_image_into_texture(CpuState& c);
void draw_texture_span(CpuState& c);

// The title sequence and the start-up.
void run_title_sequence(CpuState& c);
void play_intro_part(CpuState& c);
void init_game(CpuState& c);

}  // namespace kolv
