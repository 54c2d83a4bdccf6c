// The level map set-up with the start positions, the start-of-level reset
// with its fills, the animated cell list, and the Windows release's scaled
// divisor and offset tables.
#pragma once

#include "layout/layout.h"

namespace kolv {

// Start markers and start positions.
template <class L>
void set_up_level_map(CpuState& c);
template <class L>
void place_start_structure(CpuState& c);
template <class L>
void classify_start_marker(CpuState& c);
template <class L>
void claim_start_slot(CpuState& c);
template <class L>
void find_marker_top_left(CpuState& c);
template <class L>
void cell_pointer_to_pixels(CpuState& c);
// Windows: labels of the map set-up's body.
void set_up_level_map_scan_head(CpuState& c);
void set_up_level_map_last_slot_1_rewrite(CpuState& c);
void set_up_level_map_first_hit(CpuState& c);
void set_up_level_map_store_slot_1(CpuState& c);
void set_up_level_map_second_start(CpuState& c);

// The start-of-level reset and its fills.
template <class L>
void reset_level_tables(CpuState& c);
void reset_level_tables_from_object_table(CpuState& c);  // Windows
template <class L>
void mark_map_border(CpuState& c);
template <class L>
void mark_border_line(CpuState& c);
template <class L>
void reset_ai_group_records(CpuState& c);
template <class L>
void clear_structure_records(CpuState& c);
template <class L>
void fill_word_table_1500(CpuState& c);
template <class L>
void clear_map_marks(CpuState& c);
template <class L>
void zero_word_table_150(CpuState& c);
template <class L>
void clear_tile_animation_records(CpuState& c);
void fill_word_table_100(CpuState& c);  // DOS
template <class L>
void zero_pointed_block_400(CpuState& c);
template <class L>
void zero_dword_table_12(CpuState& c);
template <class L>
void clear_object_table(CpuState& c);
void fill_path_node_table(CpuState& c);  // DOS

// The list of the map's animated cells.
template <class L>
void build_animated_cell_list(CpuState& c);

// Windows: the divisor scaled by the rate setting, and the offset tables.
void select_mode_value(CpuState& c);
void fill_offset_tables(CpuState& c);

}  // namespace kolv
