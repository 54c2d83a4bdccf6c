// The translated routines of the level loading and map set-up, by release.
#include "function_tables.h"
#include "level_loading/order_target_marker.h"
#include "level_loading/route_network.h"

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

}  // namespace kolv
