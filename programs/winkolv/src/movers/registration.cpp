// The translated routines of the mover pool, by release.
#include "function_tables.h"
#include "movers/mover_pool.h"
#include "movers/mover_creators.h"
#include "movers/mover_hits.h"
#include "movers/mover_pass.h"
#include "movers/mover_spawning.h"
#include "movers/mover_steps.h"
#include "movers/roamers.h"

namespace kolv {
namespace {

// The pool, its spots, the spawn tiles, the cell grid and the clearing.
template <class L>
constexpr recomp::FunctionEntry pool_functions[] = {
    {L::create_mover.address, &create_mover<L>},
    {L::find_free_mover_slot.address, &find_free_mover_slot<L>},
    {L::add_mover_spot.address, &add_mover_spot<L>},
    {L::collect_spawn_tiles.address, &collect_spawn_tiles<L>},
    {L::build_pool_cell_grid.address, &build_pool_cell_grid<L>},
    {L::clear_mover_pool.address, &clear_mover_pool<L>},
    {L::clear_mover_spots.address, &clear_mover_spots<L>},
    {L::clear_roamer_table.address, &clear_roamer_table<L>},
};

// The steps of a mover's turn.
template <class L>
constexpr recomp::FunctionEntry step_functions[] = {
    {L::add_mover_to_draw_list.address, &add_mover_to_draw_list<L>},
    {L::stop_mover_at_object.address, &stop_mover_at_object<L>},
    {L::count_down_step_timer.address, &count_down_step_timer<L>},
    {L::set_mover_direction_images.address, &set_mover_direction_images<L>},
    {L::run_mover_event_at_age.address, &run_mover_event_at_age<L>},
    {L::sense_objects_near_mover.address, &sense_objects_near_mover<L>},
    {L::is_point_on_mover_spot.address, &is_point_on_mover_spot<L>},
    {L::choose_mover_pause.address, &choose_mover_pause<L>},
    {L::mover_target_vector.address, &mover_target_vector<L>},
    {L::set_next_direction_from_vector.address, &set_next_direction_from_vector<L>},
    {L::test_mover_on_spot.address, &test_mover_on_spot<L>},
    {L::replace_mover_with_map_sprite.address, &replace_mover_with_map_sprite<L>},
    {L::count_mover_cycle.address, &count_mover_cycle<L>},
    {L::step_mover_along_direction.address, &step_mover_along_direction<L>},
    {L::count_down_one_shot_mover.address, &count_down_one_shot_mover<L>},
    {L::advance_mover_animation.address, &advance_mover_animation<L>},
};

// The mover pass.
template <class L>
constexpr recomp::FunctionEntry pass_functions[] = {
    {L::update_movers.address, &update_movers<L>},
    {L::update_mover_record.address, &update_mover_record<L>},
    {L::check_roamer_near_mover.address, &check_roamer_near_mover<L>},
    {L::hit_movers_near_point.address, &hit_movers_near_point<L>},
    {L::hit_one_mover_near_point.address, &hit_one_mover_near_point<L>},
    {L::play_mover_hit_effects.address, &play_mover_hit_effects<L>},
};

// The creators of the movers' combinations and their terrain tests.
template <class L>
constexpr recomp::FunctionEntry creator_functions[] = {
    {L::create_kind5_and_kind12_event.address, &create_kind5_and_kind12_event<L>},
    {L::create_kind13_one_shot_event.address, &create_kind13_one_shot_event<L>},
    {L::create_kind14_one_shot_event.address, &create_kind14_one_shot_event<L>},
    {L::start_chain_a.address, &start_chain_a<L>},
    {L::chain_a_first_link_event.address, &chain_a_first_link_event<L>},
    {L::chain_a_turn_link_event_1.address, &chain_a_turn_link_event_1<L>},
    {L::chain_a_turn_link_event_2.address, &chain_a_turn_link_event_2<L>},
    {L::chain_a_last_event.address, &chain_a_last_event<L>},
    {L::place_quadrant_mover_a.address, &place_quadrant_mover_a<L>},
    {L::quadrant_marker_a_event.address, &quadrant_marker_a_event<L>},
    {L::place_mover_pair.address, &place_mover_pair<L>},
    {L::create_kind45_event.address, &create_kind45_event<L>},
    {L::create_kind47_event.address, &create_kind47_event<L>},
    {L::create_kind48_event.address, &create_kind48_event<L>},
    {L::start_chain_b.address, &start_chain_b<L>},
    {L::chain_b_first_link_event.address, &chain_b_first_link_event<L>},
    {L::chain_b_turn_link_event_1.address, &chain_b_turn_link_event_1<L>},
    {L::chain_b_turn_link_event_2.address, &chain_b_turn_link_event_2<L>},
    {L::chain_b_last_event.address, &chain_b_last_event<L>},
    {L::start_chain_c.address, &start_chain_c<L>},
    {L::chain_c_first_link_event.address, &chain_c_first_link_event<L>},
    {L::chain_c_turn_link_event_1.address, &chain_c_turn_link_event_1<L>},
    {L::chain_c_turn_link_event_2.address, &chain_c_turn_link_event_2<L>},
    {L::chain_c_last_event.address, &chain_c_last_event<L>},
    {L::place_quadrant_mover_c.address, &place_quadrant_mover_c<L>},
    {L::quadrant_marker_c_event.address, &quadrant_marker_c_event<L>},
    {L::place_kind1_mover.address, &place_kind1_mover<L>},
    {L::place_kind38_or_40_mover.address, &place_kind38_or_40_mover<L>},
    {L::create_kind7_and_kind0_event.address, &create_kind7_and_kind0_event<L>},
    {L::terrain_ahead_test_at_point.address, &terrain_ahead_test_at_point<L>},
    {L::terrain_cross_test_at_point.address, &terrain_cross_test_at_point<L>},
    {L::terrain_ahead_test.address, &terrain_ahead_test<L>},
    {L::terrain_behind_test.address, &terrain_behind_test<L>},
    {L::terrain_cross_test.address, &terrain_cross_test<L>},
    {L::terrain_code_zero_test.address, &terrain_code_zero_test<L>},
};

// The spawners.
template <class L>
constexpr recomp::FunctionEntry spawn_functions[] = {
    {L::spawn_movers_at_level_start.address, &spawn_movers_at_level_start<L>},
    {L::spawn_mover_each_frame.address, &spawn_mover_each_frame<L>},
    {L::mover_near_point.address, &mover_near_point<L>},
    {L::set_cell_terrain_17.address, &set_cell_terrain_17<L>},
    {L::find_spawn_item_id.address, &find_spawn_item_id<L>},
    {L::spawn_world3_sprite.address, &spawn_world3_sprite<L>},
    {L::spawn_follow_up_mover.address, &spawn_follow_up_mover<L>},
};

// The roamers' creation and behaviour steps.
template <class L>
constexpr recomp::FunctionEntry roamer_functions[] = {
    {L::create_roamer.address, &create_roamer<L>},
    {L::find_word_in_record_table.address, &find_word_in_record_table<L>},
    {L::run_roamer_phase_08.address, &run_roamer_phase_08<L>},
    {L::run_roamer_phase_20.address, &run_roamer_phase_20<L>},
    {L::run_roamer_phase_10.address, &run_roamer_phase_10<L>},
    {L::move_roamer_phase_08.address, &move_roamer_phase_08<L>},
    {L::move_roamer_phase_10.address, &move_roamer_phase_10<L>},
    {L::turn_roamer_at_map_edge.address, &turn_roamer_at_map_edge<L>},
    {L::start_state_43_near_roamer.address, &start_state_43_near_roamer<L>},
    {L::run_roamer_pass.address, &run_roamer_pass<L>},
    {L::update_roamer.address, &update_roamer<L>},
};

// The DOS copy's routines that nothing calls.
constexpr recomp::FunctionEntry step_functions_dos[] = {
    {Dos::is_point_near_mover_spot.address, &is_point_near_mover_spot},
    {Dos::choose_next_mover_spot.address, &choose_next_mover_spot},
    {Dos::read_terrain_byte.address, &read_terrain_byte},
    {Dos::update_mover_record_after_spot_choice.address, &update_mover_record_after_spot_choice},
    {Dos::find_mover_at_point.address, &find_mover_at_point},
    {Dos::step_mover_on_timer.address, &step_mover_on_timer},
};

}  // namespace

// Joins the arrays above into one list per layout, `Dos` first and `Win` second. Each entry pairs
// a routine's address in that layout with the C++ function that carries it out, so a templated
// routine is written once in its array and serves both lists. The functions in
// `step_functions_dos` use `Dos` addresses directly and therefore belong to the first list only. A
// new array has to be named in both lists to take effect for both layouts, and a function added to
// an array needs its definition instantiated for each of them.
const SubsystemFunctions movers_table{
    "movers",
    {pool_functions<Dos>, step_functions<Dos>, pass_functions<Dos>, creator_functions<Dos>, roamer_functions<Dos>, spawn_functions<Dos>, step_functions_dos},
    {pool_functions<Win>, step_functions<Win>, pass_functions<Win>, creator_functions<Win>, roamer_functions<Win>, spawn_functions<Win>},
};

}  // namespace kolv
