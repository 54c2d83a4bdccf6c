// The colour search, the shade table and shaded map pixels; tile cells and
// map points; the save of the draw colour table.
#pragma once

#include "layout/layout.h"

namespace kolv {

template <class L> void find_brightened_colour(CpuState& c);
void set_colour_search_weights(CpuState& c);  // DOS only
template <class L> void build_shade_table(CpuState& c);
template <class L> void shade_map_pixel(CpuState& c);
template <class L> void shade_map_pixel_thunk(CpuState& c);

template <class L> void tile_index_to_map_point(CpuState& c);
template <class L> void map_point_to_tile_cell(CpuState& c);
template <class L> void save_draw_colour_table(CpuState& c);
template <class L> void restore_draw_colour_table(CpuState& c);

}  // namespace kolv
