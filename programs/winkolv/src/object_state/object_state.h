// Object state services: point queries, object record services and the
// candidate gatherers, the sector scans and searches, and the idle state.
#pragma once

#include "layout/layout.h"

namespace kolv {

template <class L> void find_object_at_point(CpuState& c);
template <class L> void find_object_at_point_in_view(CpuState& c);
template <class L> void find_object_under_pointer(CpuState& c);
template <class L> void adjust_hit_box_for_kind(CpuState& c);
void act_on_pointer_object(CpuState& c);

template <class L> void sum_group_member_values(CpuState& c);
template <class L> void decrement_side_count(CpuState& c);
template <class L> void update_object_coarse_cell(CpuState& c);
void find_free_object_slot(CpuState& c);
void place_object_at_pointer(CpuState& c);
void pop_ebx_and_return(CpuState& c);

template <class L> void gather_cell_objects(CpuState& c);
template <class L> void gather_objects_around_cell(CpuState& c);
template <class L> void gather_cell_map_items(CpuState& c);
template <class L> void gather_cell_movers(CpuState& c);
void gather_cell_objects_of_object(CpuState& c);
template <class L> void scan_candidates_for_enemy(CpuState& c);
template <class L> void scan_candidates_for_map_item(CpuState& c);
template <class L> void scan_candidates_for_mover(CpuState& c);
template <class L> void find_mover_in_sector(CpuState& c);
template <class L> void find_enemy_in_sector(CpuState& c);
template <class L> void find_map_item_in_sector(CpuState& c);
template <class L> void accept_found_map_item(CpuState& c);
template <class L> void set_object_idle(CpuState& c);
template <class L> void idle_state_handler(CpuState& c);
template <class L> void resume_path_handler(CpuState& c);

}  // namespace kolv
