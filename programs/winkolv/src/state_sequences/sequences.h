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
// Looks to both sides and turns towards an object that comes into sight.
template <class L>
void run_state_look_around(CpuState& c);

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
// Queued records, the mode-2 start and the kind conversions.
template <class L>
void attach_new_queued_record(CpuState& c);
template <class L>
void attach_record_and_enter_mode_2(CpuState& c);
template <class L>
void convert_object_kind(CpuState& c);
template <class L>
void convert_to_kind_6(CpuState& c);
template <class L>
void convert_to_kind_25(CpuState& c);
template <class L>
void convert_to_kind_30(CpuState& c);
template <class L>
void convert_to_kind_32(CpuState& c);
template <class L>
void convert_to_kind_24(CpuState& c);
template <class L>
void convert_to_kind_34(CpuState& c);
template <class L>
void convert_to_kind_36(CpuState& c);

// Towards a partner, or towards an object the computer player names (DH).
template <class L>
void head_for_partner_object(CpuState& c);
template <class L>
void reassign_object_from_player_query(CpuState& c);

// Frame counts without the phase test.
template <class L>
void run_state_take_map_item(CpuState& c);
template <class L>
void run_state_4_frames_then_state_17(CpuState& c);
template <class L>
void run_state_cycle_frames_then_reset(CpuState& c);

// What lies at the group point; the walks over a group's member slots.
template <class L>
void find_target_at_group_point(CpuState& c);
template <class L>
void test_no_member_parked(CpuState& c);
template <class L>
void clear_member_park_state(CpuState& c);
template <class L>
void test_all_members_parked(CpuState& c);
template <class L>
void step_parked_member_orders(CpuState& c);
template <class L>
void for_each_group_member_object(CpuState& c);
template <class L>
void drop_member_item_approach(CpuState& c);

// Parking and the take-over of the group's map item.
template <class L>
void animate_then_park_object(CpuState& c);
template <class L>
void animate_then_release_object(CpuState& c);
template <class L>
void await_group_parked(CpuState& c);
template <class L>
void take_over_map_item(CpuState& c);

// Clear sides, conversion with the group placed, and the room around an
// object.
template <class L>
void test_cell_block_clear(CpuState& c);
template <class L>
void face_clear_side_and_convert(CpuState& c);
template <class L>
void convert_object_and_place_group(CpuState& c);
template <class L>
void test_free_neighbour_direction(CpuState& c);
void test_cell_square_clear(CpuState& c);

// Relocation after nine frames; orders out of a rectangle (AX..DX, SI, EBP).
template <class L>
void advance_frame_and_relocate(CpuState& c);
template <class L>
void order_objects_out_of_rectangle(CpuState& c);
void order_objects_out_of_rectangle_below(CpuState& c);
// The DOS release's test whether a live shot is near the object.
void test_object_near_shots(CpuState& c);

// The relay of a ring, and the walks over a group's first 16 member slots.
template <class L>
void run_state_ring_relay(CpuState& c);
template <class L>
void approach_random_member_in_state_25(CpuState& c);
template <class L>
void release_group_members_in_state_44(CpuState& c);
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
