// The translated routines of shot aiming, launching and flight, by release.
#include "function_tables.h"
#include "shots/attack_step.h"
#include "shots/bullet_flight.h"
#include "shots/bullet_hits.h"
#include "shots/bullet_launch.h"
#include "shots/mount_fire.h"
#include "shots/ground_marks.h"
#include "shots/knock_down.h"
#include "shots/movie_clock.h"
#include "shots/shot_aiming.h"
#include "shots/shot_direction.h"
#include "shots/shot_flight.h"
#include "shots/shot_impacts.h"
#include "shots/shot_launches.h"
#include "shots/shot_neighbours.h"
#include "shots/shot_salvo.h"
#include "shots/shot_scatter.h"
#include "shots/shot_table.h"
#include "shots/shot_trails.h"
#include "shots/shot_update.h"
#include "shots/target_points.h"
#include "shots/volley.h"

namespace kolv {
namespace {

// The shot table, the set-up of a shot and its line steppers (the steppers
// are reached through the game's step table only).
template <class L>
constexpr recomp::FunctionEntry shot_table_functions[] = {
    {L::find_free_shot.address, &find_free_shot<L>},
    {L::clear_shot_table.address, &clear_shot_table<L>},
    {L::setup_shot_from_object.address, &setup_shot_from_object<L>},
    {L::check_shot_launch_allowed.address, &check_shot_launch_allowed<L>},
    {L::step_shot_x_major_right.address, &step_shot_x_major_right<L>},
    {L::step_shot_y_major_right.address, &step_shot_y_major_right<L>},
    {L::step_shot_x_major_left.address, &step_shot_x_major_left<L>},
    {L::step_shot_y_major_left.address, &step_shot_y_major_left<L>},
};

// The objects near a shot and its drawn size.
template <class L>
constexpr recomp::FunctionEntry neighbour_functions[] = {
    {L::start_state_43_near_shot.address, &start_state_43_near_shot<L>},
    {L::compute_shot_height_and_shade.address, &compute_shot_height_and_shade<L>},
};

// What a shot leaves where it lands, and its launch puff.
template <class L>
constexpr recomp::FunctionEntry impact_functions[] = {
    {L::place_impact_map_item.address, &place_impact_map_item<L>},
    {L::create_impact_map_item.address, &create_impact_map_item<L>},
    {L::mark_struck_structure_region.address, &mark_struck_structure_region<L>},
    {L::apply_scattered_impact.address, &apply_scattered_impact<L>},
    {L::draw_shot_smoke_puff.address, &draw_shot_smoke_puff<L>},
};

// The trail sprites of shots.
template <class L>
constexpr recomp::FunctionEntry trail_functions[] = {
    {L::spawn_shot_trail.address, &spawn_shot_trail<L>},
    {L::find_free_shot_trail.address, &find_free_shot_trail<L>},
    {L::clear_shot_trail_table.address, &clear_shot_trail_table<L>},
    {L::update_shot_trails.address, &update_shot_trails<L>},
};

// The flight kinds of shots and the objects that run out of their way.
template <class L>
constexpr recomp::FunctionEntry flight_functions[] = {
    {L::step_trail_shot.address, &step_trail_shot<L>},
    {L::step_shot_with_sound_4.address, &step_shot_with_sound_4<L>},
    {L::step_shot_with_sound_5.address, &step_shot_with_sound_5<L>},
    {L::make_objects_dodge_shot.address, &make_objects_dodge_shot<L>},
    {L::update_all_shots.address, &update_all_shots<L>},
    {L::update_shot.address, &update_shot<L>},
    {L::scatter_group_at_target_point.address, &scatter_group_at_target_point<L>},
    {L::scatter_group_members.address, &scatter_group_members<L>},
};

// The launch routines of shots.
template <class L>
constexpr recomp::FunctionEntry launch_functions[] = {
    {L::launch_direct_shot.address, &launch_direct_shot<L>},
    {L::launch_shot_kind_66.address, &launch_shot_kind_66<L>},
    {L::launch_shot_kind_2.address, &launch_shot_kind_2<L>},
    {L::launch_aimed_shot.address, &launch_aimed_shot<L>},
    {L::direction_from_delta.address, &direction_from_delta<L>},
};

// The queued-record pool, the launch and target points and the weapon's
// reach.
template <class L>
constexpr recomp::FunctionEntry aiming_functions[] = {
    {L::find_free_queued_record.address, &find_free_queued_record<L>},
    {L::clear_queued_records.address, &clear_queued_records<L>},
    {L::choose_object_offset_target.address, &choose_object_offset_target<L>},
    {L::select_type_offset_table.address, &select_type_offset_table<L>},
    {L::test_weapon_range.address, &test_weapon_range<L>},
    {L::compute_barrel_launch_point.address, &compute_barrel_launch_point<L>},
    {L::step_salvo_attack.address, &step_salvo_attack<L>},
};

// The ground marks of bullets.
template <class L>
constexpr recomp::FunctionEntry ground_mark_functions[] = {
    {L::find_free_ground_mark.address, &find_free_ground_mark<L>},
    {L::clear_ground_marks.address, &clear_ground_marks<L>},
    {L::add_ground_mark.address, &add_ground_mark<L>},
    {L::update_ground_marks.address, &update_ground_marks<L>},
    {L::update_ground_mark.address, &update_ground_mark<L>},
};

// The bullet pass and the hit tests of bullets.
template <class L>
constexpr recomp::FunctionEntry bullet_functions[] = {
    {L::update_all_bullets.address, &update_all_bullets<L>},
    {L::update_bullet.address, &update_bullet<L>},
    {L::test_bullet_terrain_stop.address, &test_bullet_terrain_stop<L>},
    {L::count_blocked_bullet.address, &count_blocked_bullet<L>},
    {L::clear_blocked_bullets.address, &clear_blocked_bullets<L>},
    {L::check_bullet_hits.address, &check_bullet_hits<L>},
    {L::hit_objects_in_cell.address, &hit_objects_in_cell<L>},
};

// The bullet launch, the shots of four-mount objects, the group fire, the
// attack step, the volleys and the knock-down of a run-over object.
template <class L>
constexpr recomp::FunctionEntry mount_fire_functions[] = {
    {L::launch_bullet.address, &launch_bullet<L>},
    {L::engage_object_at_target_point.address, &engage_object_at_target_point<L>},
    {L::fire_mount_shot.address, &fire_mount_shot<L>},
    {L::launch_mount_shot_at_target.address, &launch_mount_shot_at_target<L>},
    {L::fire_group_at_point.address, &fire_group_at_point<L>},
    {L::step_object_attack.address, &step_object_attack<L>},
    {L::set_launch_sound_by_kind.address, &set_launch_sound_by_kind<L>},
    {L::engage_queued_target.address, &engage_queued_target<L>},
    {L::step_volley_state.address, &step_volley_state<L>},
    {L::fire_side_volley.address, &fire_side_volley<L>},
    {L::scan_mount_1_target.address, &scan_mount_1_target<L>},
    {L::scan_mount_3_target.address, &scan_mount_3_target<L>},
    {L::scan_mount_0_target.address, &scan_mount_0_target<L>},
    {L::scan_mount_2_target.address, &scan_mount_2_target<L>},
    {L::find_mount_target.address, &find_mount_target<L>},
    {L::knock_down_object.address, &knock_down_object<L>},
};

// The getters of the point an object heads for or aims at.
template <class L>
constexpr recomp::FunctionEntry target_point_functions[] = {
    {L::find_path_destination.address, &find_path_destination<L>},
    {L::get_path_destination_if_moving.address, &get_path_destination_if_moving<L>},
    {L::get_reference_target_point.address, &get_reference_target_point<L>},
    {L::get_no_target_point.address, &get_no_target_point<L>},
    {L::get_current_object_reference_point.address, &get_current_object_reference_point<L>},
};

// The DOS copy's routines that the Windows release lacks.
constexpr recomp::FunctionEntry dos_only_functions[] = {
    {Dos::is_object_near_shot.address, &is_object_near_shot},
    {Dos::is_point_within_16.address, &is_point_within_16},
    {Dos::hit_objects_around_point.address, &hit_objects_around_point},
    {Dos::movie_clock.address, &movie_clock},
    {Dos::movie_sound_clock_dos.address, &movie_sound_clock_dos},
    {Dos::movie_tick_clock_dos.address, &movie_tick_clock_dos},
};

}  // namespace

const SubsystemFunctions shots_table{
    "shots",
    {shot_table_functions<Dos>, neighbour_functions<Dos>, impact_functions<Dos>, trail_functions<Dos>,
     flight_functions<Dos>, launch_functions<Dos>, aiming_functions<Dos>, ground_mark_functions<Dos>,
     bullet_functions<Dos>, mount_fire_functions<Dos>, target_point_functions<Dos>,
     dos_only_functions},
    {shot_table_functions<Win>, neighbour_functions<Win>, impact_functions<Win>, trail_functions<Win>,
     flight_functions<Win>, launch_functions<Win>, aiming_functions<Win>, ground_mark_functions<Win>,
     bullet_functions<Win>, mount_fire_functions<Win>, target_point_functions<Win>},
};

}  // namespace kolv
