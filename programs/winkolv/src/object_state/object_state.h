// Object state services: point queries, object record services, the
// candidate gatherers, the sector scans and searches, the idle state, the
// taking up of map items by groups, the capture of regions, the special
// terrain handlers, the step collision test, and the closing of the DOS
// release's data files; the text screen and the fatal-error report.
#pragma once

#include "layout/layout.h"

namespace kolv {

// Declares the routines that find objects, move them and change their state, with those of the
// text screen. All have one shape: they take the machine state and return nothing, so arguments
// and results pass through guest registers, the carry flag and guest memory. A template takes a
// release's layout as L, which supplies the addresses and lets the two releases differ at compile
// time. The point searches leave the object they find in EBP, where the record services, the path
// step and the region capture expect it.
template <class L> void find_object_at_point(CpuState& c);
// Sets the start record and hit-box table itself. The Windows release needs the map point in AX
// and BX, while the DOS release reads the pointer. Carry set means the point is right of the view
// or no object was hit.
template <class L> void find_object_at_point_in_view(CpuState& c);
// Loads the pointer position in both releases and, unlike the search above, passes over objects
// whose mode is 2.
template <class L> void find_object_under_pointer(CpuState& c);
// Adds four signed bytes, chosen by the object's kind, to the limits in AX, BX, SI and DI. These
// limits bound the object's position, not the point: with no margin, a point at x 100 starts with
// 86 to 98. They are changed in place, so the scan saves them around each call.
template <class L> void adjust_hit_box_for_kind(CpuState& c);
void act_on_pointer_object(CpuState& c);

template <class L> void sum_group_member_values(CpuState& c);
template <class L> void decrement_side_count(CpuState& c);
template <class L> void update_object_coarse_cell(CpuState& c);
// Carry clear leaves EBP on the free record, but does not reserve it; the caller has to set
// `present_on_map`.
void find_free_object_slot(CpuState& c);
void place_object_at_pointer(CpuState& c);
void pop_ebx_and_return(CpuState& c);

// The candidate list the gatherers fill: the entries of up to nine cells of
// 32 and the 255 that ends them.
inline constexpr u32 CANDIDATE_LIST_BYTES = 9 * 32 + 1;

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
// Tries the object's own path first and turns to the group place when `advance_path_waypoint`
// returns 0 in AL. A place nearer than 32 is walked to directly, unless formation places go by
// path; otherwise a one-point path replaces the old one.
template <class L> void follow_path_step(CpuState& c);
// Works on `current_group_record`, which must already be the object's group. Carry clear returns
// the place in AX and BX; carry set means there is nowhere to go. `group_link` counts from 1, so a
// link of 3 reads the offset pair at bytes 4 and 5.
template <class L> void compute_group_place(CpuState& c);
// Compares squared distance with 1024 and answers in the carry, set for far: offsets 20 and 25
// give 1025 and set it, 20 and 24 give 976 and clear it. EAX, ECX and EDX are restored.
template <class L> void point_at_least_32_away(CpuState& c);
template <class L> void check_trigger_records(CpuState& c);
template <class L> void reset_object_state(CpuState& c);
template <class L> void dispatch_object_state(CpuState& c);
template <class L> void find_structure_at_object_cell(CpuState& c);
template <class L> void handle_object_at_structure_entry(CpuState& c);
template <class L> void refresh_object_byte97(CpuState& c);
template <class L> void point_near_tile_marker(CpuState& c);
template <class L> void place_map_item_on_grid(CpuState& c);
template <class L> void update_object_for_tile(CpuState& c);
template <class L> void deselect_object_if_current(CpuState& c);
template <class L> void point_beside_linked_place(CpuState& c);
template <class L> void check_region_marker_under_object(CpuState& c);
template <class L> void release_side_objects_in_region(CpuState& c);
void demote_region_structures(CpuState& c);
template <class L> void occupy_claimed_map_item(CpuState& c);
template <class L> void is_map_item_held_by_other_group(CpuState& c);
template <class L> void send_group_to_map_item_side(CpuState& c);
void check_retarget_in_sequence_five(CpuState& c);
template <class L> void count_ready_group_members(CpuState& c);
template <class L> void enter_map_item_state(CpuState& c);
// The region capture passes the map item's record in ESI, not its number.
template <class L> void release_map_item_hold(CpuState& c);
// Returns 0 in EAX whether or not the region changed hands, so the result does not tell a caller
// which happened.
template <class L> void capture_region_under_object(CpuState& c);
template <class L> void pick_up_bonus_item(CpuState& c);
template <class L> void share_bonus_among_group(CpuState& c);
template <class L> void enter_side_home_tile(CpuState& c);
template <class L> void enter_structure_corner_tile(CpuState& c);
void corner_tile_zero_return(CpuState& c);
template <class L> void terrain_handler_none(CpuState& c);
template <class L> void terrain_handler_none_2(CpuState& c);
template <class L> void terrain_handler_none_3(CpuState& c);
template <class L> void claim_structure_entry_tile(CpuState& c);
template <class L> void test_structure_entry_tile(CpuState& c);
template <class L> void count_long_stay_tile(CpuState& c);
template <class L> void set_tile_handled_flag(CpuState& c);
template <class L> void structure_entry_stub(CpuState& c);
void push_object_back(CpuState& c);
template <class L> void test_mode1_object_step(CpuState& c);
template <class L> void test_step_collision(CpuState& c);
template <class L> void test_step_collision_up(CpuState& c);
template <class L> void test_step_collision_down(CpuState& c);
template <class L> void test_step_collision_right(CpuState& c);
template <class L> void test_step_collision_left(CpuState& c);
void close_data_file_handles_dos(CpuState& c);
void side_gate_handler_0(CpuState& c);
void side_gate_handler_1(CpuState& c);
void side_gate_handler_3(CpuState& c);
void reset_state_at_mode_jump(CpuState& c);
void reset_state_at_idle_countdown(CpuState& c);
void reset_state_at_table_jump(CpuState& c);
void reset_state_at_draw_step_counter(CpuState& c);
void reset_state_at_add_edi(CpuState& c);
void reset_state_at_store_step_counter(CpuState& c);
void reset_state_at_unprefixed_store(CpuState& c);
void reset_state_at_shifted_turn_target(CpuState& c);
void reset_state_at_shifted_idle_delay(CpuState& c);
void reset_state_at_sequence_test(CpuState& c);
void reset_state_at_pop_edx(CpuState& c);
void reset_state_at_minus_5_test(CpuState& c);
void reset_state_at_signed_jump(CpuState& c);
void reset_state_at_push_ebp(CpuState& c);
void reset_state_at_exchange(CpuState& c);
void reset_state_at_restart_path(CpuState& c);
void reset_state_at_push_es(CpuState& c);
void reset_state_at_game_mode_jump(CpuState& c);
void reset_state_at_side_test(CpuState& c);
void reset_state_at_adjust_esp(CpuState& c);
void reset_state_at_final_return(CpuState& c);

template <class L> void text_cell_offset(CpuState& c);
template <class L> void print_text_at(CpuState& c);
template <class L> void print_text(CpuState& c);
template <class L> void draw_text_box(CpuState& c);
template <class L> void draw_error_screen_frame(CpuState& c);
template <class L> void write_hex8(CpuState& c);
template <class L> void remove_text_pointer(CpuState& c);
template <class L> void restore_text_pointer(CpuState& c);
template <class L> void enter_text_screen(CpuState& c);
template <class L> void set_up_text_mode(CpuState& c);
template <class L> void init_mouse_for_text_screen(CpuState& c);
template <class L> void show_error_screen(CpuState& c);
template <class L> void format_register_dump(CpuState& c);

}  // namespace kolv
