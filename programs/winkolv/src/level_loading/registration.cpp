// The translated routines of the level loading and map set-up, by release.
#include "function_tables.h"
#include "level_loading/order_target_marker.h"
#include "level_loading/route_network.h"
#include "level_loading/level_map.h"
#include "text/entry_traps.h"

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

// The level map set-up, the start-of-level reset, the animated cell list,
// the scaled divisor and the offset tables.
template <class L>
static constexpr recomp::FunctionEntry level_map_functions[] = {
    {L::set_up_level_map.address, &set_up_level_map<L>},
    {L::place_start_structure.address, &place_start_structure<L>},
    {L::classify_start_marker.address, &classify_start_marker<L>},
    {L::claim_start_slot.address, &claim_start_slot<L>},
    {L::find_marker_top_left.address, &find_marker_top_left<L>},
    {L::cell_pointer_to_pixels.address, &cell_pointer_to_pixels<L>},
    {L::reset_level_tables.address, &reset_level_tables<L>},
    {L::mark_map_border.address, &mark_map_border<L>},
    {L::mark_border_line.address, &mark_border_line<L>},
    {L::reset_ai_group_records.address, &reset_ai_group_records<L>},
    {L::clear_structure_records.address, &clear_structure_records<L>},
    {L::fill_word_table_1500.address, &fill_word_table_1500<L>},
    {L::clear_map_marks.address, &clear_map_marks<L>},
    {L::zero_word_table_150.address, &zero_word_table_150<L>},
    {L::clear_tile_animation_records.address, &clear_tile_animation_records<L>},
    {L::zero_pointed_block_400.address, &zero_pointed_block_400<L>},
    {L::zero_dword_table_12.address, &zero_dword_table_12<L>},
    {L::clear_object_table.address, &clear_object_table<L>},
    {L::build_animated_cell_list.address, &build_animated_cell_list<L>},
};
static constexpr recomp::FunctionEntry dos_level_map_entries[] = {
    {Dos::fill_word_table_100.address, &fill_word_table_100},
    {Dos::fill_path_node_table.address, &fill_path_node_table},
};
static constexpr recomp::FunctionEntry windows_level_map_entries[] = {
    {Win::reset_level_tables_from_object_table.address, &reset_level_tables_from_object_table},
    {Win::select_mode_value.address, &select_mode_value},
    {Win::fill_offset_tables.address, &fill_offset_tables},
    // Labels of the map set-up's body and addresses inside its
    // instructions that the game's tables list.
    {Win::set_up_level_map_scan_head.address, &set_up_level_map_scan_head},
    {Win::set_up_level_map_last_slot_1_rewrite.address, &set_up_level_map_last_slot_1_rewrite},
    {Win::set_up_level_map_first_hit.address, &set_up_level_map_first_hit},
    {Win::set_up_level_map_store_slot_1.address, &set_up_level_map_store_slot_1},
    {Win::set_up_level_map_second_start.address, &set_up_level_map_second_start},
    {Win::set_up_level_map_inside_450000.address, &entry_inside_code<Win::set_up_level_map_inside_450000>},
    {Win::set_up_level_map_inside_450009.address, &entry_inside_code<Win::set_up_level_map_inside_450009>},
    {Win::set_up_level_map_inside_450018.address, &entry_inside_code<Win::set_up_level_map_inside_450018>},
    {Win::set_up_level_map_inside_45001d.address, &entry_inside_code<Win::set_up_level_map_inside_45001d>},
    {Win::set_up_level_map_inside_450026.address, &entry_inside_code<Win::set_up_level_map_inside_450026>},
    {Win::set_up_level_map_inside_450032.address, &entry_inside_code<Win::set_up_level_map_inside_450032>},
    {Win::set_up_level_map_inside_450036.address, &entry_inside_code<Win::set_up_level_map_inside_450036>},
    {Win::set_up_level_map_inside_450044.address, &entry_inside_code<Win::set_up_level_map_inside_450044>},
    {Win::set_up_level_map_inside_45004b.address, &entry_inside_code<Win::set_up_level_map_inside_45004b>},
    {Win::set_up_level_map_inside_45004f.address, &entry_inside_code<Win::set_up_level_map_inside_45004f>},
    {Win::set_up_level_map_inside_450056.address, &entry_inside_code<Win::set_up_level_map_inside_450056>},
    {Win::set_up_level_map_inside_450064.address, &entry_inside_code<Win::set_up_level_map_inside_450064>},
    {Win::set_up_level_map_inside_45006c.address, &entry_inside_code<Win::set_up_level_map_inside_45006c>},
    {Win::set_up_level_map_inside_450080.address, &entry_inside_code<Win::set_up_level_map_inside_450080>},
    {Win::set_up_level_map_inside_450082.address, &entry_inside_code<Win::set_up_level_map_inside_450082>},
    {Win::set_up_level_map_inside_450090.address, &entry_inside_code<Win::set_up_level_map_inside_450090>},
    {Win::set_up_level_map_inside_4500a8.address, &entry_inside_code<Win::set_up_level_map_inside_4500a8>},
    {Win::set_up_level_map_inside_450118.address, &entry_inside_code<Win::set_up_level_map_inside_450118>},
    {Win::set_up_level_map_inside_450121.address, &entry_inside_code<Win::set_up_level_map_inside_450121>},
    {Win::set_up_level_map_inside_450170.address, &entry_inside_code<Win::set_up_level_map_inside_450170>},
};

const SubsystemFunctions level_loading_map_table{
    "level_loading_map",
    {level_map_functions<Dos>, dos_level_map_entries},
    {level_map_functions<Win>, windows_level_map_entries},
};

}  // namespace kolv
