// The translated routines of the object state services, by release.
#include "function_tables.h"
#include "object_state/object_state.h"
#include "text/entry_traps.h"

namespace kolv {
namespace {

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
};

constexpr recomp::FunctionEntry dos_only[] = {
    {Dos::place_object_at_pointer.address, &place_object_at_pointer},
    {Dos::act_on_pointer_object.address, &act_on_pointer_object},
    {Dos::pop_ebx_and_return.address, &pop_ebx_and_return},
    {Dos::find_free_object_slot.address, &find_free_object_slot},
    {Dos::gather_cell_objects_of_object.address, &gather_cell_objects_of_object},
    {Dos::demote_region_structures.address, &demote_region_structures},
};

constexpr recomp::FunctionEntry windows_only[] = {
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

const SubsystemFunctions object_state_table{
    "object state services",
    {both_releases<Dos>, dos_only},
    {both_releases<Win>, windows_only},
};

}  // namespace kolv
