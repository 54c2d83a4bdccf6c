// The second family of state handlers and the terrain step tests.
#include "function_tables.h"
#include "state_sequences/sequences.h"

namespace kolv {
namespace {

// Pairs guest routine addresses with the C++ functions that stand for them. The shared rows are a
// template over the release: L supplies both the address and the function's template argument, so
// a row cannot join the address of one release to the code of the other. Two short tables hold
// routines listed for a single release, and the object at the end combines the rows for each. The
// rows take the addresses of template functions defined in other source files, so those files must
// instantiate them for both releases or the link fails.
template <class L>
constexpr recomp::FunctionEntry both_releases[] = {
    {L::select_facing_pass_table.address, &select_facing_pass_table<L>},
    {L::select_terrain_tables.address, &select_terrain_tables<L>},
    {L::test_terrain_step.address, &test_terrain_step<L>},
    {L::run_state_loop_from_frame_3.address, &run_state_loop_from_frame_3<L>},
    {L::run_state_loop_4_frames.address, &run_state_loop_4_frames<L>},
    {L::run_state_loop_2_frames.address, &run_state_loop_2_frames<L>},
    {L::run_state_loop_2_frames_b.address, &run_state_loop_2_frames_b<L>},
    {L::run_state_loop_by_direction.address, &run_state_loop_by_direction<L>},
    {L::run_state_hold_frame_2.address, &run_state_hold_frame_2<L>},
    {L::run_state_hold_frame_3.address, &run_state_hold_frame_3<L>},
    {L::run_state_slide_down.address, &run_state_slide_down<L>},
    {L::run_state_show_param_frame.address, &run_state_show_param_frame<L>},
    {L::run_state_hold_direction_frame.address, &run_state_hold_direction_frame<L>},
    {L::run_state_hold_frame_1.address, &run_state_hold_frame_1<L>},
    {L::run_state_into_state_38.address, &run_state_into_state_38<L>},
    {L::run_state_random_end.address, &run_state_random_end<L>},
    {L::test_object_terrain_set.address, &test_object_terrain_set<L>},
    {L::test_terrain_code_outside_set.address, &test_terrain_code_outside_set<L>},
    {L::find_idle_group_member.address, &find_idle_group_member<L>},
    {L::update_object_state_marker.address, &update_object_state_marker<L>},
    {L::queue_state_33_or_36.address, &queue_state_33_or_36<L>},
    {L::queue_state_45.address, &queue_state_45<L>},
    {L::queue_state_35.address, &queue_state_35<L>},
    {L::queue_state_39.address, &queue_state_39<L>},
    {L::queue_state_32.address, &queue_state_32<L>},
    {L::queue_state_26.address, &queue_state_26<L>},
    {L::queue_state_27.address, &queue_state_27<L>},
    {L::test_terrain_column_in_set.address, &test_terrain_column_in_set<L>},
    {L::init_object_state_from_level_a.address, &init_object_state_from_level_a<L>},
    {L::init_object_state_from_level_b.address, &init_object_state_from_level_b<L>},
    {L::init_object_state_from_level_c.address, &init_object_state_from_level_c<L>},
    {L::start_state_70.address, &start_state_70<L>},
    {L::queue_state_29.address, &queue_state_29<L>},
    {L::start_state_31.address, &start_state_31<L>},
    {L::queue_state_34.address, &queue_state_34<L>},
    {L::queue_state_37.address, &queue_state_37<L>},
    {L::queue_state_38.address, &queue_state_38<L>},
    {L::queue_state_40.address, &queue_state_40<L>},
    {L::queue_state_41.address, &queue_state_41<L>},
    {L::start_object_state_43.address, &start_object_state_43<L>},
    {L::queue_state_44.address, &queue_state_44<L>},
    {L::test_skill_chance.address, &test_skill_chance<L>},
    {L::test_boosted_skill_chance.address, &test_boosted_skill_chance<L>},
    {L::test_chance_byte62.address, &test_chance_byte62<L>},
    {L::scale_product_down_1024.address, &scale_product_down_1024<L>},
    {L::coarse_cell_of_point.address, &coarse_cell_of_point<L>},
    {L::scatter_target_point.address, &scatter_target_point<L>},
    {L::find_nearest_group_member.address, &find_nearest_group_member<L>},
    {L::offset_point_by_direction.address, &offset_point_by_direction<L>},
    {L::build_cell_object_lists.address, &build_cell_object_lists<L>},
    {L::set_ring_byte_field.address, &set_ring_byte_field<L>},
    {L::set_ring_word_field.address, &set_ring_word_field<L>},
    {L::test_ring_in_state_25.address, &test_ring_in_state_25<L>},
    {L::check_ring_ready.address, &check_ring_ready<L>},
    {L::detach_ring_part.address, &detach_ring_part<L>},
    {L::set_ring_base_frames.address, &set_ring_base_frames<L>},
    {L::set_ring_idle.address, &set_ring_idle<L>},
    {L::add_ring_frame_offset.address, &add_ring_frame_offset<L>},
    {L::add_ring_sprite.address, &add_ring_sprite<L>},
    {L::show_ring_end_effect.address, &show_ring_end_effect<L>},
    {L::fire_at_target_reference.address, &fire_at_target_reference<L>},
    {L::run_state_fire_cycle.address, &run_state_fire_cycle<L>},
    {L::run_state_count_to_2.address, &run_state_count_to_2<L>},
    {L::collect_objects_in_rectangle.address, &collect_objects_in_rectangle<L>},
    {L::collect_cell_objects_in_rectangle.address, &collect_cell_objects_in_rectangle<L>},
    {L::mark_impact_targets_in_rectangle.address, &mark_impact_targets_in_rectangle<L>},
    {L::order_object_at_blocking_cell.address, &order_object_at_blocking_cell<L>},
    {L::find_terrain_66_near_cell.address, &find_terrain_66_near_cell<L>},
    {L::turn_towards_step_point.address, &turn_towards_step_point<L>},
    {L::wait_at_blocked_step.address, &wait_at_blocked_step<L>},
};

// A row here takes its address from Dos and names a plain function, not a template. It reaches the
// DOS set alone, so a routine that is to serve both releases belongs in the shared rows instead.
constexpr recomp::FunctionEntry dos_only[] = {
    {Dos::set_ring_dword_field.address, &set_ring_dword_field},
};

// A row added here leaves the DOS set unchanged. The function is not a template, so it takes no
// release argument.
constexpr recomp::FunctionEntry windows_only[] = {
    {Win::init_object_state_from_level_c_cell.address, &init_object_state_from_level_c_cell},
};

}  // namespace

// The shared rows are instantiated separately for each release and listed with that release's own
// rows, DOS first and Windows second. A const object at namespace scope has internal linkage
// unless an extern declaration comes first, so such a declaration must be visible here for other
// source files to link to this table. The row arrays have static storage, so references to them
// stay valid for the whole run.
const SubsystemFunctions state_sequences_table{
    "object state handlers, second family",
    {both_releases<Dos>, dos_only},
    {both_releases<Win>, windows_only},
};

}  // namespace kolv
