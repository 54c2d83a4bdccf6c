// The map items: the table of 200 slots and its slot routines, creation,
// lookup and removal, the per-block index, and the marks on the map.
#pragma once

#include "layout/layout.h"

namespace kolv {

// The table and its slots.
template <class L> void find_free_map_item(CpuState& c);
template <class L> void clear_map_items(CpuState& c);
template <class L> void get_map_item_position(CpuState& c);
void count_used_map_items(CpuState& c);  // DOS only
template <class L> void start_closing_map_item(CpuState& c);
template <class L> void build_map_item_block_lists(CpuState& c);

// Creation.
template <class L> void create_map_item(CpuState& c);
template <class L> void init_map_item(CpuState& c);
template <class L> void apply_stats_record(CpuState& c);
template <class L> void flag_map_item_if_enclosed(CpuState& c);
template <class L> void spawn_lost_drop_effect(CpuState& c);

// Lookup and removal.
template <class L> void find_map_item_at_point(CpuState& c);
template <class L> void count_map_items_in_region(CpuState& c);
template <class L> void remove_map_items_in_rectangle(CpuState& c);
void find_map_item_near_pointer(CpuState& c);  // DOS only
void remove_map_item_at_pointer(CpuState& c);  // DOS only

// Marks on the map.
template <class L> void find_free_mark(CpuState& c);
template <class L> void draw_marks(CpuState& c);

}  // namespace kolv
