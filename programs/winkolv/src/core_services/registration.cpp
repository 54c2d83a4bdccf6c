// The translated routines of the core game services, by release.
#include "core_services/current_object.h"
#include "core_services/drag_box.h"
#include "core_services/group_set.h"
#include "core_services/map_click.h"
#include "core_services/map_input.h"
#include "core_services/minimap.h"
#include "core_services/objects.h"
#include "core_services/pointer_image.h"
#include "core_services/pointer_orders.h"
#include "core_services/pointer_position.h"
#include "core_services/random.h"
#include "core_services/territory.h"
#include "core_services/view_jumps.h"
#include "core_services/view_scroll.h"
#include "function_tables.h"

namespace kolv {

template <class L>
static constexpr recomp::FunctionEntry core_services_functions[] = {
    {L::random_next.address, &random_next<L>},
    {L::random_second_stream.address, &random_second_stream<L>},
    {L::random_between.address, &random_between<L>},
    {L::random_range.address, &random_range<L>},
    {L::random_range_second_stream.address, &random_range_second_stream<L>},
    {L::current_object_record.address, &current_object_record<L>},
    {L::deselect_current_object.address, &deselect_current_object<L>},
    {L::validate_current_and_tracked_objects.address, &validate_current_and_tracked_objects<L>},
    {L::toggle_tracked_object.address, &toggle_tracked_object<L>},
    {L::clear_tracked_object.address, &clear_tracked_object<L>},
    {L::continue_view_scroll.address, &continue_view_scroll<L>},
    {L::step_view_toward_point.address, &step_view_toward_point<L>},
    {L::set_camera_clamped.address, &set_camera_clamped<L>},
    {L::key_scroll_up.address, &key_scroll_up<L>},
    {L::key_scroll_down.address, &key_scroll_down<L>},
    {L::key_scroll_left.address, &key_scroll_left<L>},
    {L::key_scroll_right.address, &key_scroll_right<L>},
    {L::update_view_scroll.address, &update_view_scroll<L>},
    {L::pointer_view_position.address, &pointer_view_position<L>},
    {L::pointer_world_position.address, &pointer_world_position<L>},
    {L::cancel_object_order.address, &cancel_object_order<L>},
    {L::check_info_panel_click.address, &check_info_panel_click<L>},
    {L::is_object_busy.address, &is_object_busy<L>},
    {L::pointer_tile_class.address, &pointer_tile_class<L>},
    {L::submit_object_point_order.address, &submit_object_point_order<L>},
    {L::start_scroll_to_point.address, &start_scroll_to_point<L>},
    {L::update_drag_box_end.address, &update_drag_box_end<L>},
    {L::track_drag_box.address, &track_drag_box<L>},
    {L::collect_groups_in_drag_box.address, &collect_groups_in_drag_box<L>},
    {L::draw_drag_box.address, &draw_drag_box<L>},
    {L::mark_groups_in_drag_box.address, &mark_groups_in_drag_box<L>},
    {L::select_all_groups_in_view.address, &select_all_groups_in_view<L>},
    {L::finish_drag_box_selection.address, &finish_drag_box_selection<L>},
    {L::build_group_set_from_list.address, &build_group_set_from_list<L>},
    {L::expand_group_set_to_list.address, &expand_group_set_to_list<L>},
    {L::apply_group_set_selection.address, &apply_group_set_selection<L>},
    {L::handle_map_input.address, &handle_map_input<L>},
    {L::update_side_territory_shares.address, &update_side_territory_shares<L>},
};

static constexpr recomp::FunctionEntry core_services_dos_only[] = {
    {Dos::write_object_trace_entry.address, &write_object_trace_entry},
    {Dos::reset_selection_markers.address, &reset_selection_markers},
    {Dos::request_minimap_refresh.address, &request_minimap_refresh},
    {Dos::center_view_on_minimap_point_dos.address, &center_view_on_minimap_point_dos},
    {Dos::jump_view_to_minimap_point_dos.address, &jump_view_to_minimap_point_dos},
    {Dos::order_current_object_on_double_click.address, &order_current_object_on_double_click},
    {Dos::clear_carry_stub.address, &clear_carry_stub},
    {Dos::draw_pointer_extra_image.address, &draw_pointer_extra_image},
    {Dos::image_entry_record.address, &image_entry_record},
};

static constexpr recomp::FunctionEntry core_services_windows_only[] = {
    {Win::store_view_bookmark.address, &store_view_bookmark},
    {Win::recall_view_bookmark.address, &recall_view_bookmark},
    {Win::minimap_point_to_map.address, &minimap_point_to_map},
    {Win::center_view_on_minimap_point.address, &center_view_on_minimap_point},
    {Win::kept_pointer_view_position.address, &kept_pointer_view_position},
    {Win::kept_pointer_map_position.address, &kept_pointer_map_position},
    {Win::message_bar_click_windows.address, &message_bar_click_windows},
    {Win::centre_pointer_in_view.address, &centre_pointer_in_view},
    {Win::start_drag_box_after_move.address, &start_drag_box_after_move},
    {Win::start_drag_box_after_move_negated.address, &start_drag_box_after_move_negated},
    {Win::handle_map_input_minimap.address, &handle_map_input_minimap},
    {Win::run_map_input_with_options.address, &run_map_input_with_options},
    {Win::handle_map_click_windows.address, &handle_map_click_windows},
    {Win::clear_pointer_press_flags.address, &clear_pointer_press_flags},
    {Win::set_map_mode_block.address, &set_map_mode_block},
    {Win::update_map_pointer_mode.address, &update_map_pointer_mode},
};

const SubsystemFunctions core_services_table{
    "core services",
    {core_services_functions<Dos>, core_services_dos_only},
    {core_services_functions<Win>, core_services_windows_only},
};

}  // namespace kolv
