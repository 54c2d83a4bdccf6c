// The translated routines of the level loading and map set-up, by release.
#include "core_services/empty_routine.h"
#include "function_tables.h"
#include "level_loading/minimap_blips.h"
#include "level_loading/order_target_marker.h"
#include "level_loading/placement.h"
#include "level_loading/range_circles.h"
#include "level_loading/route_network.h"
#include "level_loading/status_values.h"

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

// Placement of objects from build queues, range circles, the status panel's
// values and the minimap's dots.
template <class L>
static constexpr recomp::FunctionEntry level_loading_placement_functions[] = {
    {L::select_placement_slot.address, &select_placement_slot<L>},
    {L::object_in_box.address, &object_in_box<L>},
    {L::structure_in_box.address, &structure_in_box<L>},
    {L::check_placement_site.address, &check_placement_site<L>},
    {L::update_placement_pointer.address, &update_placement_pointer<L>},
    {L::draw_placement_grid.address, &draw_placement_grid<L>},
    {L::draw_current_object_range.address, &draw_current_object_range<L>},
    {L::range_circle_stub.address, &empty_routine<L::range_circle_stub>},
    {L::find_largest_entry44_value.address, &find_largest_entry44_value<L>},
    {L::find_largest_entry42_value.address, &find_largest_entry42_value<L>},
    {L::update_status_values.address, &update_status_values<L>},
    {L::build_minimap_blips.address, &build_minimap_blips<L>},
    {L::add_blips_in_range.address, &add_blips_in_range<L>},
    {L::add_own_side_blips.address, &add_own_side_blips<L>},
};
static constexpr recomp::FunctionEntry dos_level_loading_placement_entries[] = {
    {Dos::draw_queued_range_circle.address, &draw_queued_range_circle},
    {Dos::spare_stub.address, &empty_routine<Dos::spare_stub>},
};
static constexpr recomp::FunctionEntry windows_level_loading_placement_entries[] = {
    {Win::draw_side_type_range_circle.address, &draw_side_type_range_circle},
    {Win::fill_subject_kind_values.address, &fill_subject_kind_values},
};

const SubsystemFunctions level_loading_table{
    "level_loading",
    {route_network_functions<Dos>, marker_functions<Dos>, level_loading_placement_functions<Dos>,
     dos_level_loading_placement_entries},
    {route_network_functions<Win>, marker_functions<Win>, windows_marker_entries,
     level_loading_placement_functions<Win>, windows_level_loading_placement_entries},
};

}  // namespace kolv
