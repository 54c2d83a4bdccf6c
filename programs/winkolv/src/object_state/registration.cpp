// The translated routines of the object state services, by release.
#include "function_tables.h"
#include "object_state/object_state.h"
#include "text/entry_traps.h"

namespace kolv {
namespace {

// One array per release from a single list: L supplies the guest address, and the same L picks the
// template instance that runs there. A row compiles only if both Dos and Win define the name,
// which is why routines of one release have arrays of their own. The template bodies live in other
// .cpp files, so each of those has to instantiate its routine for both releases, as the
// KOLV_FOR_BOTH_RELEASES lines do; otherwise the function address taken here stays unresolved at
// link time.
template <class L>
constexpr recomp::FunctionEntry both_releases[] = {
    {L::sum_group_member_values.address, &sum_group_member_values<L>},
    {L::decrement_side_count.address, &decrement_side_count<L>},
    {L::update_object_coarse_cell.address, &update_object_coarse_cell<L>},
    {L::find_object_at_point_in_view.address, &find_object_at_point_in_view<L>},
    {L::find_object_at_point.address, &find_object_at_point<L>},
    {L::find_object_under_pointer.address, &find_object_under_pointer<L>},
    {L::adjust_hit_box_for_kind.address, &adjust_hit_box_for_kind<L>},
    {L::gather_objects_around_cell.address, &gather_objects_around_cell<L>},
    {L::gather_cell_objects.address, &gather_cell_objects<L>},
    {L::gather_cell_map_items.address, &gather_cell_map_items<L>},
    {L::gather_cell_movers.address, &gather_cell_movers<L>},
    {L::scan_candidates_for_enemy.address, &scan_candidates_for_enemy<L>},
    {L::scan_candidates_for_map_item.address, &scan_candidates_for_map_item<L>},
    {L::scan_candidates_for_mover.address, &scan_candidates_for_mover<L>},
    {L::find_mover_in_sector.address, &find_mover_in_sector<L>},
    {L::find_enemy_in_sector.address, &find_enemy_in_sector<L>},
    {L::find_map_item_in_sector.address, &find_map_item_in_sector<L>},
    {L::accept_found_map_item.address, &accept_found_map_item<L>},
    {L::idle_state_handler.address, &idle_state_handler<L>},
    {L::set_object_idle.address, &set_object_idle<L>},
    {L::resume_path_handler.address, &resume_path_handler<L>},
    {L::follow_path_step.address, &follow_path_step<L>},
    {L::compute_group_place.address, &compute_group_place<L>},
    {L::point_at_least_32_away.address, &point_at_least_32_away<L>},
    {L::check_trigger_records.address, &check_trigger_records<L>},
    {L::reset_object_state.address, &reset_object_state<L>},
    {L::dispatch_object_state.address, &dispatch_object_state<L>},
    {L::find_structure_at_object_cell.address, &find_structure_at_object_cell<L>},
    {L::handle_object_at_structure_entry.address, &handle_object_at_structure_entry<L>},
    {L::refresh_object_byte97.address, &refresh_object_byte97<L>},
    {L::point_near_tile_marker.address, &point_near_tile_marker<L>},
    {L::place_map_item_on_grid.address, &place_map_item_on_grid<L>},
    {L::update_object_for_tile.address, &update_object_for_tile<L>},
    {L::deselect_object_if_current.address, &deselect_object_if_current<L>},
    {L::point_beside_linked_place.address, &point_beside_linked_place<L>},
    {L::check_region_marker_under_object.address, &check_region_marker_under_object<L>},
    {L::release_side_objects_in_region.address, &release_side_objects_in_region<L>},
    {L::occupy_claimed_map_item.address, &occupy_claimed_map_item<L>},
    {L::is_map_item_held_by_other_group.address, &is_map_item_held_by_other_group<L>},
    {L::send_group_to_map_item_side.address, &send_group_to_map_item_side<L>},
    {L::count_ready_group_members.address, &count_ready_group_members<L>},
    {L::enter_map_item_state.address, &enter_map_item_state<L>},
    {L::release_map_item_hold.address, &release_map_item_hold<L>},
    {L::capture_region_under_object.address, &capture_region_under_object<L>},
    {L::pick_up_bonus_item.address, &pick_up_bonus_item<L>},
    {L::share_bonus_among_group.address, &share_bonus_among_group<L>},
    {L::enter_side_home_tile.address, &enter_side_home_tile<L>},
    {L::enter_structure_corner_tile.address, &enter_structure_corner_tile<L>},
    {L::terrain_handler_none.address, &terrain_handler_none<L>},
    {L::terrain_handler_none_2.address, &terrain_handler_none_2<L>},
    {L::terrain_handler_none_3.address, &terrain_handler_none_3<L>},
    {L::claim_structure_entry_tile.address, &claim_structure_entry_tile<L>},
    {L::test_structure_entry_tile.address, &test_structure_entry_tile<L>},
    {L::count_long_stay_tile.address, &count_long_stay_tile<L>},
    {L::set_tile_handled_flag.address, &set_tile_handled_flag<L>},
    {L::structure_entry_stub.address, &structure_entry_stub<L>},
    {L::test_mode1_object_step.address, &test_mode1_object_step<L>},
    {L::test_step_collision.address, &test_step_collision<L>},
    {L::test_step_collision_up.address, &test_step_collision_up<L>},
    {L::test_step_collision_down.address, &test_step_collision_down<L>},
    {L::test_step_collision_right.address, &test_step_collision_right<L>},
    {L::test_step_collision_left.address, &test_step_collision_left<L>},
};

// These functions are not templates and name Dos addresses directly: demote_region_structures, for
// example, walks Dos::structure_records. They need no instantiation line, only a declaration
// visible here. A routine that gains a Windows counterpart has to become a template and move to
// the shared list, since a row here is never part of the Windows half of the table. Keep address
// and function on a row in step: all these functions have the same signature, so the compiler
// accepts a mismatched pair.
constexpr recomp::FunctionEntry dos_only[] = {
    {Dos::place_object_at_pointer.address, &place_object_at_pointer},
    {Dos::act_on_pointer_object.address, &act_on_pointer_object},
    {Dos::pop_ebx_and_return.address, &pop_ebx_and_return},
    {Dos::find_free_object_slot.address, &find_free_object_slot},
    {Dos::gather_cell_objects_of_object.address, &gather_cell_objects_of_object},
    {Dos::demote_region_structures.address, &demote_region_structures},
    {Dos::check_retarget_in_sequence_five.address, &check_retarget_in_sequence_five},
    {Dos::close_data_file_handles_dos.address, &close_data_file_handles_dos},
};

// The reset_state_at rows are further entries into reset_object_state<Win>. Most do a small piece
// of work and then join its steps partway, relying on the registers and flags the caller left. The
// joining step matters: reset_state_at_idle_countdown skips the write of the idle state, and
// reset_state_at_store_step_counter stores AL without the usual mask, so 0x46 is kept whole where
// the normal path would store 2. Two rows may share a step, as the store_step_counter and
// unprefixed_store entries do, but each still needs its own address.
constexpr recomp::FunctionEntry windows_only[] = {
    {Win::push_object_back.address, &push_object_back},
    {Win::side_gate_handler_0.address, &side_gate_handler_0},
    {Win::side_gate_handler_1.address, &side_gate_handler_1},
    {Win::side_gate_handler_3.address, &side_gate_handler_3},
    {Win::inside_release_side_objects.address, &entry_inside_code<Win::inside_release_side_objects>},
    {Win::reset_state_at_mode_jump.address, &reset_state_at_mode_jump},
    {Win::reset_state_at_idle_countdown.address, &reset_state_at_idle_countdown},
    {Win::reset_state_at_table_jump.address, &reset_state_at_table_jump},
    {Win::reset_state_at_draw_step_counter.address, &reset_state_at_draw_step_counter},
    {Win::reset_state_at_add_edi.address, &reset_state_at_add_edi},
    {Win::reset_state_at_store_step_counter.address, &reset_state_at_store_step_counter},
    {Win::reset_state_at_unprefixed_store.address, &reset_state_at_unprefixed_store},
    {Win::reset_state_at_shifted_turn_target.address, &reset_state_at_shifted_turn_target},
    {Win::reset_state_at_shifted_idle_delay.address, &reset_state_at_shifted_idle_delay},
    {Win::reset_state_at_sequence_test.address, &reset_state_at_sequence_test},
    {Win::reset_state_at_pop_edx.address, &reset_state_at_pop_edx},
    {Win::reset_state_at_minus_5_test.address, &reset_state_at_minus_5_test},
    {Win::reset_state_at_signed_jump.address, &reset_state_at_signed_jump},
    {Win::reset_state_at_push_ebp.address, &reset_state_at_push_ebp},
    {Win::reset_state_at_exchange.address, &reset_state_at_exchange},
    {Win::reset_state_at_restart_path.address, &reset_state_at_restart_path},
    {Win::reset_state_at_push_es.address, &reset_state_at_push_es},
    {Win::reset_state_at_game_mode_jump.address, &reset_state_at_game_mode_jump},
    {Win::reset_state_at_side_test.address, &reset_state_at_side_test},
    {Win::reset_state_at_adjust_esp.address, &reset_state_at_adjust_esp},
    {Win::reset_state_at_final_return.address, &reset_state_at_final_return},
};

}  // namespace

// Order carries the meaning here: the Dos lists come first and the Win lists second, each pairing
// the shared routines with those of that release. Both halves have the same types, so swapping
// them would still compile and would register functions under the other release's addresses. A new
// array has no effect until it is named in one of these halves. A const at namespace scope is
// private to its file unless an earlier declaration makes it extern, so other files can reach this
// table only through such a declaration.
const SubsystemFunctions object_state_table{
    "object state services",
    {both_releases<Dos>, dos_only},
    {both_releases<Win>, windows_only},
};

}  // namespace kolv
