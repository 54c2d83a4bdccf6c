// The translated routines of the level loading and map set-up, by release.
#include "core_services/empty_routine.h"
#include "function_tables.h"
#include "level_loading/coverage_pulses.h"
#include "level_loading/display_option_buttons.h"
#include "level_loading/message_recipient.h"
#include "level_loading/minimap_points.h"
#include "level_loading/network_search.h"
#include "level_loading/order_target_marker.h"
#include "level_loading/prompt_line.h"
#include "level_loading/route_choice.h"
#include "level_loading/route_line.h"
#include "level_loading/route_network.h"
#include "level_loading/structure_cycle.h"
#include "level_loading/structure_queues.h"

namespace kolv {

// The route network.
template <class L>
static constexpr recomp::FunctionEntry route_network_functions[] = {
    {L::check_node_link.address, &check_node_link<L>},
    {L::append_node_hops.address, &append_node_hops<L>},
    {L::append_route_node.address, &append_route_node<L>},
};

// The order-target marker.
template <class L>
static constexpr recomp::FunctionEntry marker_functions[] = {
    {L::draw_order_target_marker.address, &draw_order_target_marker<L>},
};
static constexpr recomp::FunctionEntry windows_marker_entries[] = {
    {Win::draw_order_target_marker_at_point.address, &draw_order_target_marker_at_point},
};

const SubsystemFunctions level_loading_table{
    "level_loading",
    {route_network_functions<Dos>, marker_functions<Dos>},
    {route_network_functions<Win>, marker_functions<Win>, windows_marker_entries},
};

// The side panel's helpers: minimap pixels at screen points, the message
// recipient, side 1's structure queues, the prompt line, the coverage pulses,
// the display option buttons and the Windows structure cycling.
template <class L>
static constexpr recomp::FunctionEntry panel_helper_functions[] = {
    {L::plot_minimap_pixel_at_screen_point.address, &plot_minimap_pixel_at_screen_point<L>},
    {L::read_minimap_pixel_at_screen_point.address, &read_minimap_pixel_at_screen_point<L>},
    {L::select_message_recipient.address, &select_message_recipient<L>},
    {L::drain_side1_structure_queues.address, &drain_side1_structure_queues<L>},
    {L::drain_structure_queue.address, &drain_structure_queue<L>},
    {L::prompt_stub.address, &empty_routine<L::prompt_stub>},
    {L::draw_coverage_pulses_if_allowed.address, &draw_coverage_pulses_if_allowed<L>},
    {L::draw_coverage_pulses.address, &draw_coverage_pulses<L>},
    {L::map_point_to_minimap.address, &map_point_to_minimap<L>},
    {L::draw_pulse_ring.address, &draw_pulse_ring<L>},
    {L::toggle_display_option_0.address, &toggle_display_option<L, 0>},
    {L::toggle_display_option_1.address, &toggle_display_option<L, 1>},
    {L::toggle_display_option_2.address, &toggle_display_option<L, 2>},
    {L::press_collect_button_c.address, &press_collect_button_c<L>},
};
static constexpr recomp::FunctionEntry dos_prompt_entries[] = {
    {Dos::show_centred_prompt.address, &show_centred_prompt},
    {Dos::enter_pointer_mode_8.address, &enter_pointer_mode_8},
};
static constexpr recomp::FunctionEntry windows_structure_cycle_entries[] = {
    {Win::start_structure_cycle.address, &start_structure_cycle},
    {Win::list_side_structures_of_type.address, &list_side_structures_of_type},
    {Win::step_structure_cycle.address, &step_structure_cycle},
    {Win::collect_button_c_variant_0.address, &collect_button_c_variant_0},
};

const SubsystemFunctions level_loading_panel_helpers_table{
    "level_loading (panel helpers)",
    {panel_helper_functions<Dos>, dos_prompt_entries},
    {panel_helper_functions<Win>, windows_structure_cycle_entries},
};

// The route network's nearest points and the choice between routes; the
// current object's route line, destination marker and target marks.
template <class L>
static constexpr recomp::FunctionEntry network_route_functions[] = {
    {L::find_nearest_network_point.address, &find_nearest_network_point<L>},
    {L::cast_network_ray.address, &cast_network_ray<L>},
    {L::centre_point_on_network.address, &centre_point_on_network<L>},
    {L::shortcut_route_ends.address, &shortcut_route_ends<L>},
    {L::choose_direct_or_network_route.address, &choose_direct_or_network_route<L>},
    {L::weigh_network_route_against_grid_path.address, &weigh_network_route_against_grid_path<L>},
    {L::respond_to_blocked_route.address, &respond_to_blocked_route<L>},
};
template <class L>
static constexpr recomp::FunctionEntry route_line_functions[] = {
    {L::draw_current_object_route.address, &draw_current_object_route<L>},
    {L::get_object_target_point.address, &get_object_target_point<L>},
    {L::resolve_saved_reference_point.address, &resolve_saved_reference_point<L>},
    {L::choose_destination_marker.address, &choose_destination_marker<L>},
    {L::draw_destination_marker.address, &draw_destination_marker<L>},
    {L::empty_target_hook.address, &empty_routine<L::empty_target_hook>},
    {L::run_queued_record_hook.address, &run_queued_record_hook<L>},
    {L::draw_saved_target_mark.address, &draw_saved_target_mark<L>},
    {L::draw_queued_target_mark.address, &draw_queued_target_mark<L>},
};

const SubsystemFunctions level_loading_routes_table{
    "level_loading_routes",
    {network_route_functions<Dos>, route_line_functions<Dos>},
    {network_route_functions<Win>, route_line_functions<Win>},
};

}  // namespace kolv
