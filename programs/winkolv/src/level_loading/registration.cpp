// The translated routines of the level loading and map set-up, by release.
#include "function_tables.h"
#include "level_loading/level_data.h"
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

// Loading a level's data, and the start values of a session and a level.
template <class L>
static constexpr recomp::FunctionEntry level_data_functions[] = {
    {L::load_level.address, &load_level<L>},
    {L::load_region_file.address, &load_region_file<L>},
    {L::checksum_tile_map.address, &checksum_tile_map<L>},
    {L::checksum_placement_list.address, &checksum_placement_list<L>},
    {L::checksum_level_block_628.address, &checksum_level_block_628<L>},
    {L::checksum_structure_table.address, &checksum_structure_table<L>},
    {L::checksum_map_area_table.address, &checksum_map_area_table<L>},
    {L::load_side_tables.address, &load_side_tables<L>},
    {L::load_level_block_628.address, &load_level_block_628<L>},
    {L::load_structure_table.address, &load_structure_table<L>},
    {L::load_map_area_table.address, &load_map_area_table<L>},
    {L::load_placement_list.address, &load_placement_list<L>},
    {L::load_level_data.address, &load_level_data<L>},
    {L::copy_level_texts.address, &copy_level_texts<L>},
    {L::copy_level_text_field.address, &copy_level_text_field<L>},
    {L::copy_world_type_files.address, &copy_world_type_files<L>},
    {L::reset_session_state.address, &reset_session_state<L>},
    {L::prepare_sequence_steps.address, &prepare_sequence_steps<L>},
    {L::reset_sequence_steps.address, &reset_sequence_steps<L>},
};
static constexpr recomp::FunctionEntry dos_level_data_entries[] = {
    {Dos::reset_event_log.address, &reset_event_log},
    {Dos::write_event_log_header.address, &write_event_log_header},
    {Dos::check_event_log_header.address, &check_event_log_header},
};
static constexpr recomp::FunctionEntry windows_level_data_entries[] = {
    {Win::fix_level_file_names.address, &fix_level_file_names},
};
const SubsystemFunctions level_loading_data_table{
    "level_loading data",
    {level_data_functions<Dos>, dos_level_data_entries},
    {level_data_functions<Win>, windows_level_data_entries},
};

}  // namespace kolv
