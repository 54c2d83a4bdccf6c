// The translated routines of the mover pool, by release.
#include "function_tables.h"
#include "movers/mover_pool.h"
#include "movers/mover_steps.h"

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

// The DOS copy's spot tests that nothing calls.
constexpr recomp::FunctionEntry step_functions_dos[] = {
    {Dos::is_point_near_mover_spot.address, &is_point_near_mover_spot},
    {Dos::choose_next_mover_spot.address, &choose_next_mover_spot},
};

}  // namespace

const SubsystemFunctions movers_table{
    "movers",
    {pool_functions<Dos>, step_functions<Dos>, step_functions_dos},
    {pool_functions<Win>, step_functions<Win>},
};

}  // namespace kolv
