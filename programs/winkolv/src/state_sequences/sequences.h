// The second family of state handlers and the terrain step tests, both
// releases. Every routine takes EBP = the object's record unless its
// comment says otherwise.
#pragma once

#include "layout/layout.h"

namespace kolv {

// Terrain passing.
// Swaps the object's base pass table for its facing variant; CF as the
// facing and the match decide.
template <class L>
void select_facing_pass_table(CpuState& c);
// Chooses the level and pass tables by side, mode and kind; keeps EAX.
template <class L>
void select_terrain_tables(CpuState& c);
// DL, DH = signs of the step from the step point: CF = 1 when blocked.
template <class L>
void test_terrain_step(CpuState& c);

// Frame loops.
template <class L>
void run_state_loop_from_frame_3(CpuState& c);
template <class L>
void run_state_loop_4_frames(CpuState& c);
template <class L>
void run_state_loop_2_frames(CpuState& c);
template <class L>
void run_state_loop_2_frames_b(CpuState& c);
template <class L>
void run_state_loop_by_direction(CpuState& c);

// Holds, counts and random ends.
template <class L>
void run_state_hold_frame_2(CpuState& c);
template <class L>
void run_state_hold_frame_3(CpuState& c);
template <class L>
void run_state_slide_down(CpuState& c);
template <class L>
void run_state_show_param_frame(CpuState& c);
template <class L>
void run_state_hold_direction_frame(CpuState& c);
template <class L>
void run_state_hold_frame_1(CpuState& c);
template <class L>
void run_state_into_state_38(CpuState& c);
template <class L>
void run_state_random_end(CpuState& c);

// Terrain-set tests and state starters (CF = 0: started).
template <class L>
void test_object_terrain_set(CpuState& c);
template <class L>
void test_terrain_code_outside_set(CpuState& c);
template <class L>
void find_idle_group_member(CpuState& c);
template <class L>
void update_object_state_marker(CpuState& c);
template <class L>
void queue_state_33_or_36(CpuState& c);
template <class L>
void queue_state_45(CpuState& c);
template <class L>
void queue_state_35(CpuState& c);
template <class L>
void queue_state_39(CpuState& c);
template <class L>
void queue_state_32(CpuState& c);
template <class L>
void queue_state_26(CpuState& c);
template <class L>
void queue_state_27(CpuState& c);
template <class L>
void test_terrain_column_in_set(CpuState& c);
template <class L>
void init_object_state_from_level_a(CpuState& c);
template <class L>
void init_object_state_from_level_b(CpuState& c);
template <class L>
void init_object_state_from_level_c(CpuState& c);
template <class L>
void start_state_70(CpuState& c);
template <class L>
void queue_state_29(CpuState& c);
template <class L>
void start_state_31(CpuState& c);
template <class L>
void queue_state_34(CpuState& c);
template <class L>
void queue_state_37(CpuState& c);
template <class L>
void queue_state_38(CpuState& c);
template <class L>
void queue_state_40(CpuState& c);
template <class L>
void queue_state_41(CpuState& c);
template <class L>
void start_object_state_43(CpuState& c);
template <class L>
void queue_state_44(CpuState& c);
// The Windows level-c set-up entered behind its cell computation.
void init_object_state_from_level_c_cell(CpuState& c);

// Chance tests, scaling, scatter and searches.
template <class L>
void test_skill_chance(CpuState& c);
template <class L>
void test_boosted_skill_chance(CpuState& c);
template <class L>
void test_chance_byte62(CpuState& c);
template <class L>
void scale_product_down_1024(CpuState& c);
template <class L>
void coarse_cell_of_point(CpuState& c);
template <class L>
void scatter_target_point(CpuState& c);
template <class L>
void find_nearest_group_member(CpuState& c);
template <class L>
void offset_point_by_direction(CpuState& c);
template <class L>
void build_cell_object_lists(CpuState& c);

// Rings, the fire cycle and the rectangle searches.
template <class L>
void set_ring_byte_field(CpuState& c);
template <class L>
void set_ring_word_field(CpuState& c);
template <class L>
void test_ring_in_state_25(CpuState& c);
template <class L>
void check_ring_ready(CpuState& c);
template <class L>
void detach_ring_part(CpuState& c);
template <class L>
void set_ring_base_frames(CpuState& c);
template <class L>
void set_ring_idle(CpuState& c);
template <class L>
void add_ring_frame_offset(CpuState& c);
template <class L>
void add_ring_sprite(CpuState& c);
template <class L>
void show_ring_end_effect(CpuState& c);
template <class L>
void fire_at_target_reference(CpuState& c);
template <class L>
void run_state_fire_cycle(CpuState& c);
template <class L>
void run_state_count_to_2(CpuState& c);
template <class L>
void collect_objects_in_rectangle(CpuState& c);
template <class L>
void collect_cell_objects_in_rectangle(CpuState& c);
template <class L>
void mark_impact_targets_in_rectangle(CpuState& c);
// The DOS release's dword setter of a ring.
void set_ring_dword_field(CpuState& c);

// Blocked steps.
template <class L>
void order_object_at_blocking_cell(CpuState& c);
template <class L>
void find_terrain_66_near_cell(CpuState& c);
template <class L>
void turn_towards_step_point(CpuState& c);
template <class L>
void wait_at_blocked_step(CpuState& c);

}  // namespace kolv
