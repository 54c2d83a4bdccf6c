// Raised ground: up to 20 areas of 32 x 32 map cells whose marked cells
// stand raised above the map, each a destructible piece with a strength;
// and the world tile set and settings of a level.
#pragma once

#include "layout/layout.h"

namespace kolv {

// A RaisedAreaRecord: 138 bytes.
inline constexpr u32 raised_area_size = 138;
inline constexpr u32 raised_area_count = 20;
namespace raised_field {
inline constexpr u32 x = 0, y = 2, rise = 4, strength = 5, cell_slice = 6, cell_bits = 10;
}
// The cell list: 5000 entries of 8 bytes; the slices end at byte 39992.
inline constexpr u32 raised_cell_entries = 5000;
inline constexpr u32 raised_slices_end = 39992;

// Level-start pass and the cell list.
template <class L> void draw_all_raised_areas(CpuState& c);
template <class L> void compute_raised_cell_slices(CpuState& c);
template <class L> void test_raised_cell_bit(CpuState& c);
void set_raised_cell_bit(CpuState& c);  // DOS only
template <class L> void clear_raised_cell_bit(CpuState& c);
template <class L> void begin_raised_cells(CpuState& c);
template <class L> void record_raised_cell(CpuState& c);

// Drawing.
template <class L> void draw_raised_area(CpuState& c);
template <class L> void draw_raised_top_cell(CpuState& c);
template <class L> void draw_right_edge_column(CpuState& c);
template <class L> void pick_right_edge_word(CpuState& c);
template <class L> void check_right_cell_covered(CpuState& c);

// Damage, collapse and effects.
template <class L> void damage_raised_cell(CpuState& c);
template <class L> void check_right_cell_covered_here(CpuState& c);
template <class L> void fill_rubble_column(CpuState& c);
void fill_rubble_column_alt(CpuState& c);  // DOS only
template <class L> void spawn_collapse_effects(CpuState& c);
template <class L> void spawn_collapse_effect(CpuState& c);
template <class L> void spawn_cell_burst(CpuState& c);

// The world tile set and settings.
template <class L> void set_up_world_tile_words(CpuState& c);
template <class L> void apply_world_type_settings(CpuState& c);
void fill_map_border_frame(CpuState& c);  // DOS only

}  // namespace kolv
