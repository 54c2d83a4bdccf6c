// The translated routines of orders, sides and announcements, by release.
#include "core_services/empty_routine.h"
#include "function_tables.h"
#include "orders/creation.h"
#include "orders/group_details.h"
#include "orders/order_submission.h"
#include "orders/settings.h"
#include "orders/sides.h"

namespace kolv {
namespace {

template <class L>
constexpr recomp::FunctionEntry both_releases[] = {
    {L::run_link_sync.address, &run_link_sync<L>},
    {L::submit_order.address, &submit_order<L>},
    {L::build_order_packet.address, &build_order_packet<L>},
    {L::encode_link_frame.address, &encode_link_frame<L>},
    {L::decode_link_frame.address, &decode_link_frame<L>},
    {L::run_order_schedules.address, &run_order_schedules<L>},
    {L::empty_routine.address, &empty_routine<L::empty_routine>},
    {L::draw_image_at.address, &draw_image_at<L>},
    {L::add_image_offset.address, &add_image_offset<L>},
    {L::set_default_settings.address, &set_default_settings<L>},
    {L::checksum_level_table.address, &checksum_level_table<L>},
    {L::checksum_variable_list.address, &checksum_variable_list<L>},
    {L::checksum_block_25000.address, &checksum_block_25000<L>},
    {L::clear_group_detail_table.address, &clear_group_detail_table<L>},
    {L::find_group_detail_record.address, &find_group_detail_record<L>},
    {L::remove_id_from_list.address, &remove_id_from_list<L>},
    {L::dissolve_group_detail_record.address, &dissolve_group_detail_record<L>},
    {L::find_group_detail_record_of_object.address, &find_group_detail_record_of_object<L>},
    {L::update_group_set_on_select.address, &update_group_set_on_select<L>},
    {L::add_object_group_to_set.address, &add_object_group_to_set<L>},
    {L::handle_group_already_in_set.address, &handle_group_already_in_set<L>},
    {L::spread_order_point.address, &spread_order_point<L>},
    {L::clear_order_spots.address, &clear_order_spots<L>},
    {L::check_order_spot.address, &check_order_spot<L>},
    {L::pass_order_to_group_set.address, &pass_order_to_group_set<L>},
    {L::prepare_group_order.address, &prepare_group_order<L>},
    {L::prepare_group_order_structure_case.address, &prepare_group_order_structure_case<L>},
    {L::prepare_group_order_image_case.address, &prepare_group_order_image_case<L>},
    {L::prepare_group_order_group_case.address, &prepare_group_order_group_case<L>},
    {L::prepare_group_order_point_case.address, &prepare_group_order_point_case<L>},
    {L::prepare_group_order_member_case.address, &prepare_group_order_member_case<L>},
    {L::create_starting_objects.address, &create_starting_objects<L>},
    {L::find_free_object_record.address, &find_free_object_record<L>},
    {L::create_slot_range_objects.address, &create_slot_range_objects<L>},
    {L::create_slot_objects.address, &create_slot_objects<L>},
    {L::create_type_members.address, &create_type_members<L>},
    {L::find_default_member_type.address, &find_default_member_type<L>},
    {L::place_and_create_member.address, &place_and_create_member<L>},
    {L::compute_placement_point.address, &compute_placement_point<L>},
    {L::starting_objects_hook.address, &empty_routine<L::starting_objects_hook>},
    {L::select_creation_type.address, &select_creation_type<L>},
    {L::create_special_object.address, &create_special_object<L>},
    {L::fill_queued_record.address, &fill_queued_record<L>},
    {L::apply_member_class.address, &apply_member_class<L>},
    {L::apply_descriptor_fields.address, &apply_descriptor_fields<L>},
    {L::create_member_object.address, &create_member_object<L>},
    {L::count_side_object.address, &count_side_object<L>},
    {L::create_object_record.address, &create_object_record<L>},
    {L::find_free_elimination_slot.address, &find_free_elimination_slot<L>},
    {L::clear_elimination_queue.address, &clear_elimination_queue<L>},
    {L::match_home_zone_corner.address, &match_home_zone_corner<L>},
    {L::update_side_state_1.address, &update_side_state<L, 0>},
    {L::update_side_state_2.address, &update_side_state<L, 1>},
    {L::update_side_state_3.address, &update_side_state<L, 2>},
    {L::update_side_state_4.address, &update_side_state<L, 3>},
    {L::remove_home_structure.address, &remove_home_structure<L>},
    {L::convert_home_terrain.address, &convert_home_terrain<L>},
    {L::check_elimination_blocked.address, &check_elimination_blocked<L>},
    {L::add_home_point_sprites.address, &add_home_point_sprites<L>},
    {L::map_centre_view_position.address, &map_centre_view_position<L>},
    {L::start_scroll_to_position.address, &start_scroll_to_position<L>},
    {L::draw_home_frames.address, &draw_home_frames<L>},
    {L::draw_home_frame.address, &draw_home_frame<L>},
    {L::draw_picture_in_view.address, &draw_picture_in_view<L>},
    {L::draw_gate_picture.address, &draw_gate_picture<L>},
    {L::draw_gate_picture_copy.address, &draw_gate_picture<L>},
    {L::run_side_elimination_sequence.address, &run_side_elimination_sequence<L>},
    {L::spawn_offset_effect.address, &spawn_offset_effect<L>},
    {L::command_side_objects.address, &command_side_objects<L>},
    {L::cancel_side_elimination.address, &cancel_side_elimination<L>},
    {L::open_gate.address, &open_gate<L>},
    {L::gate_empty_routine.address, &empty_routine<L::gate_empty_routine>},
    {L::update_gate.address, &update_gate<L>},
    {L::step_gate_frame.address, &step_gate_frame<L>},
    {L::spread_crowded_objects.address, &spread_crowded_objects<L>},
    {L::move_object_to_free_spot.address, &move_object_to_free_spot<L>},
    {L::find_marker_near_point.address, &find_marker_near_point<L>},
    {L::mark_step_record_byte.address, &mark_step_record_byte<L, 66>},
    {L::mark_step_record_byte_62.address, &mark_step_record_byte<L, 62>},
    {L::mark_step_record_byte_63.address, &mark_step_record_byte<L, 63>},
    {L::mark_step_record_byte_64.address, &mark_step_record_byte<L, 64>},
    {L::mark_step_record_byte_65.address, &mark_step_record_byte<L, 65>},
    {L::close_side_sequence_steps.address, &close_side_sequence_steps<L>},
    {L::count_units_per_side.address, &count_units_per_side<L>},
};

// Routines of the DOS release only.
constexpr recomp::FunctionEntry dos_only[] = {
    {Dos::empty_return_routine.address, &empty_routine<Dos::empty_return_routine>},
    {Dos::apply_descriptor_fields_byte.address, &apply_descriptor_fields_byte},
    {Dos::update_gate_trigger.address, &update_gate_trigger},
    {Dos::check_gate_area.address, &check_gate_area},
};

// Routines of the Windows release only.
constexpr recomp::FunctionEntry windows_only[] = {
    {Win::set_side_pair_relation.address, &set_side_pair_relation<Win>},
    {Win::clear_side_pair_relation.address, &clear_side_pair_relation<Win>},
    {Win::set_side_relation_bytes_0.address, &set_side_relation_bytes<0>},
    {Win::set_side_relation_bytes_1.address, &set_side_relation_bytes<1>},
    {Win::set_side_relation_bytes_2.address, &set_side_relation_bytes<2>},
    {Win::set_side_relation_bytes_3.address, &set_side_relation_bytes<3>},
};

}  // namespace

const SubsystemFunctions orders_table{
    "orders, sides and announcements",
    {both_releases<Dos>, dos_only},
    {both_releases<Win>, windows_only},
};

}  // namespace kolv
