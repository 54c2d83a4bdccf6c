// The translated routines of orders, sides and announcements, by release.
#include "core_services/empty_routine.h"
#include "function_tables.h"
#include "orders/creation.h"
#include "orders/group_details.h"
#include "orders/order_submission.h"
#include "orders/settings.h"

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
};

// Routines of the DOS release only.
constexpr recomp::FunctionEntry dos_only[] = {
    {Dos::empty_return_routine.address, &empty_routine<Dos::empty_return_routine>},
    {Dos::apply_descriptor_fields_byte.address, &apply_descriptor_fields_byte},
};

}  // namespace

const SubsystemFunctions orders_table{
    "orders, sides and announcements",
    {both_releases<Dos>, dos_only},
    {both_releases<Win>},
};

}  // namespace kolv
