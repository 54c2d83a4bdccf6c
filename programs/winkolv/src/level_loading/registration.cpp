// The translated routines of the level loading and map set-up, by release.
#include "core_services/empty_routine.h"
#include "function_tables.h"
#include "level_loading/alliances.h"
#include "level_loading/coverage_pulses.h"
#include "level_loading/display_option_buttons.h"
#include "level_loading/four_slot_placement.h"
#include "level_loading/level_data.h"
#include "level_loading/level_map.h"
#include "level_loading/message_line.h"
#include "level_loading/message_recipient.h"
#include "level_loading/minimap_blips.h"
#include "level_loading/minimap_points.h"
#include "level_loading/network_search.h"
#include "level_loading/order_target_marker.h"
#include "level_loading/placement.h"
#include "level_loading/prompt_line.h"
#include "level_loading/range_circles.h"
#include "level_loading/route_choice.h"
#include "level_loading/route_line.h"
#include "level_loading/route_network.h"
#include "level_loading/status_values.h"
#include "level_loading/structure_cycle.h"
#include "level_loading/structure_queues.h"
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
// Entries for one release stay out of the templates above, because a template table is
// instantiated for Dos and for Win alike and would put the routine in both lists. The function is
// a plain one for the same reason, so its address is taken without a release argument.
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
// Both bindings are fixed to Dos: draw_queued_range_circle names Dos as its layout inside its
// body, and the stub passes Dos::spare_stub as the template argument. Each routine given to
// empty_routine makes a separate function, so two stubs at different addresses do not share one
// instantiation.
static constexpr recomp::FunctionEntry dos_level_loading_placement_entries[] = {
    {Dos::draw_queued_range_circle.address, &draw_queued_range_circle},
    {Dos::spare_stub.address, &empty_routine<Dos::spare_stub>},
};
// draw_side_type_range_circle works with the Win layout only, reading the option flags and the
// type the local side is placing. It therefore belongs here, while draw_current_object_range,
// written for either layout, is in the shared table above.
static constexpr recomp::FunctionEntry windows_level_loading_placement_entries[] = {
    {Win::draw_side_type_range_circle.address, &draw_side_type_range_circle},
    {Win::fill_subject_kind_values.address, &fill_subject_kind_values},
};

// The fields go by position: a name, the list of DOS tables, then the list of Windows tables. A
// shared template appears in both lists, once per layout, and a table of one release only in its
// own. Here DOS gets 3 + 1 + 14 + 2 = 20 entries and Windows 3 + 1 + 1 + 14 + 2 = 21. A table put
// in the wrong list would bind one release's addresses in the other. In C++ a const at namespace
// scope is local to its source file unless an earlier declaration makes it extern, so a new table
// needs such a declaration before other files can name it.
const SubsystemFunctions level_loading_table{
    "level_loading",
    {route_network_functions<Dos>, marker_functions<Dos>, level_loading_placement_functions<Dos>,
     dos_level_loading_placement_entries},
    {route_network_functions<Win>, marker_functions<Win>, windows_marker_entries,
     level_loading_placement_functions<Win>, windows_level_loading_placement_entries},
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
// enter_pointer_mode_8 makes a guest call to Dos::prompt_stub, which the shared table above binds
// to an empty routine. The two routines are independent otherwise: show_centred_prompt fills the
// prompt line record itself and does not go through that stub.
static constexpr recomp::FunctionEntry dos_prompt_entries[] = {
    {Dos::show_centred_prompt.address, &show_centred_prompt},
    {Dos::enter_pointer_mode_8.address, &enter_pointer_mode_8},
};
// collect_button_c_variant_0 is listed here because only the Windows release has an entry for it;
// press_collect_button_c, which both releases have, is in the shared table. The other three
// entries are the structure cycling.
static constexpr recomp::FunctionEntry windows_structure_cycle_entries[] = {
    {Win::start_structure_cycle.address, &start_structure_cycle},
    {Win::list_side_structures_of_type.address, &list_side_structures_of_type},
    {Win::step_structure_cycle.address, &step_structure_cycle},
    {Win::collect_button_c_variant_0.address, &collect_button_c_variant_0},
};

// The 14 shared entries make 16 for DOS with the two prompt routines, and 18 for Windows with the
// four above. The three toggle entries come from one template whose second argument is the option
// number, so a change to toggle_display_option reaches options 0, 1 and 2 in both releases.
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
// Two entries here look alike but differ: empty_target_hook is bound to an empty routine made for
// its own address, while run_queued_record_hook has a body of its own. Giving the first hook real
// work means replacing its binding here, not editing empty_routine, which serves other stubs too.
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

// Both releases have the same 7 + 9 = 16 routines, so neither list needs a table of its own. The
// entries take the address of template instances whose bodies are in other source files, such as
// choose_direct_or_network_route in route_choice.cpp. The linker finds those only if that file
// instantiates them for both layouts, which is the purpose of the KOLV_FOR_BOTH_RELEASES lines at
// its end. A template routine added to a shared table needs the same line.
const SubsystemFunctions level_loading_routes_table{
    "level_loading_routes",
    {network_route_functions<Dos>, route_line_functions<Dos>},
    {network_route_functions<Win>, route_line_functions<Win>},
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
// These two fills have an entry in the DOS release only, so they are plain functions beside the
// shared table, which holds the fills and clears common to both releases, such as
// fill_word_table_1500.
static constexpr recomp::FunctionEntry dos_level_map_entries[] = {
    {Dos::fill_word_table_100.address, &fill_word_table_100},
    {Dos::fill_path_node_table.address, &fill_path_node_table},
};
// Three kinds of entry share this table. The first three are whole routines that only Windows has.
// The next five are labels in the map set-up's body, each bound to a function of its own, so that
// control can enter the set-up part of the way through. The last twenty are addresses inside
// instructions, where no routine begins; they go to entry_inside_code, which takes the listed
// routine as its template argument and so gives each address a separate function.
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

// The 19 shared routines become 21 for DOS and 47 for Windows. The large difference comes from the
// 25 labels and inner addresses of the Windows set-up, not from 25 more routines: the set-up
// itself is one shared template, set_up_level_map, entered at its start in both releases.
const SubsystemFunctions level_loading_map_table{
    "level_loading_map",
    {level_map_functions<Dos>, dos_level_map_entries},
    {level_map_functions<Win>, windows_level_map_entries},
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
// reset_event_log has a name in both layouts but a different binding in each: a real function here
// and an empty routine in the Windows table below. That is why it is missing from
// level_data_functions, where one template line would have to serve both. The header routines have
// entries for DOS only.
static constexpr recomp::FunctionEntry dos_level_data_entries[] = {
    {Dos::reset_event_log.address, &reset_event_log},
    {Dos::write_event_log_header.address, &write_event_log_header},
    {Dos::check_event_log_header.address, &check_event_log_header},
};
// The Windows address of reset_event_log still needs an entry, so that a guest call to it finds a
// function; the empty routine fills that place. Win::reset_event_log and Dos::reset_event_log are
// separate constants, so this line does not touch the DOS binding.
static constexpr recomp::FunctionEntry windows_level_data_entries[] = {
    {Win::fix_level_file_names.address, &fix_level_file_names},
    {Win::reset_event_log.address, &empty_routine<Win::reset_event_log>},
};
// With the 19 shared routines DOS has 22 entries and Windows 21. The shared part covers the
// loading of the level's tables, their checksums and the start values; the event log and the file
// names are where the releases part.
const SubsystemFunctions level_loading_data_table{
    "level_loading data",
    {level_data_functions<Dos>, dos_level_data_entries},
    {level_data_functions<Win>, windows_level_data_entries},
};

// The message line and the message panel's buttons.
template <class L>
static constexpr recomp::FunctionEntry message_line_functions[] = {
    {L::press_message_button.address, &press_message_button<L>},
    {L::toggle_message_line.address, &toggle_message_line<L>},
    {L::press_action_button.address, &press_action_button<L>},
    {L::press_collect_button_a.address, &press_collect_button_a<L>},
    {L::press_collect_button_d.address, &press_collect_button_d<L>},
    {L::press_collect_button_b.address, &press_collect_button_b<L>},
};
// The variants stand beside the shared press routines of buttons a, b and d and do not replace
// them: press_collect_button_a<Win> keeps its own address in the table above.
// collect_button_a_variant_1_tail is listed apart from collect_button_a_variant_1 because it has
// an address of its own at which it can be entered.
static constexpr recomp::FunctionEntry windows_message_line_entries[] = {
    {Win::press_action_button_alternate.address, &press_action_button_alternate},
    {Win::collect_button_a_variant_0.address, &collect_button_a_variant_0},
    {Win::collect_button_a_variant_1.address, &collect_button_a_variant_1},
    {Win::collect_button_a_variant_1_tail.address, &collect_button_a_variant_1_tail},
    {Win::collect_button_d_variant_0.address, &collect_button_d_variant_0},
    {Win::collect_button_d_checked.address, &collect_button_d_checked},
    {Win::collect_button_b_variant_0.address, &collect_button_b_variant_0},
    {Win::collect_button_b_variant_1.address, &collect_button_b_variant_1},
};

// DOS uses the six shared entries alone, while Windows adds eight for 14. The inner braces round
// the single DOS table still matter to the reader: they mark a list that happens to hold one
// table, and a table for DOS only would be added inside them.
const SubsystemFunctions level_loading_message_line_table{
    "level_loading_message_line",
    {message_line_functions<Dos>},
    {message_line_functions<Win>, windows_message_line_entries},
};

// Alliances between the sides of a linked game: the local side's markers,
// alliance mode, the message prefix and the alliance orders.
static constexpr recomp::FunctionEntry windows_alliance_entries[] = {
    {Win::rebuild_alliance_markers.address, &rebuild_alliance_markers},
    {Win::mark_alliance_markers.address, &mark_alliance_markers},
    {Win::toggle_alliance_mode.address, &toggle_alliance_mode},
    {Win::select_alliance_side.address, &select_alliance_side},
    {Win::select_alliance_slot.address, &select_alliance_slot},
    {Win::flip_alliance_marker.address, &flip_alliance_marker},
    {Win::choose_message_prefix.address, &choose_message_prefix},
    {Win::choose_message_prefix_for_slot.address, &choose_message_prefix_for_slot},
    {Win::submit_alliance_order.address, &submit_alliance_order},
    {Win::answer_alliance_request.address, &answer_alliance_request},
};

// The empty braces hold the place of the DOS list. Because the fields go by position, leaving them
// out would move the ten Windows entries into the DOS list. The routines are plain functions, as
// no second layout has to be served.
const SubsystemFunctions level_loading_alliances_table{
    "level_loading_alliances",
    {},
    {windows_alliance_entries},
};

// The DOS release's four-slot placement test, entered through a code
// address in the game's data.
static constexpr recomp::FunctionEntry dos_four_slot_placement_entries[] = {
    {Dos::check_placement_site_four_slots.address, &check_placement_site_four_slots},
    {Dos::find_start_area_slot.address, &find_start_area_slot},
    {Dos::find_slot_rectangle.address, &find_slot_rectangle},
};

// The reverse of the alliance table: three DOS entries and an empty Windows list.
// check_placement_site_four_slots is a separate routine from check_placement_site, which is
// registered for both releases with the placement functions, so a change to one test does not
// carry over to the other.
const SubsystemFunctions level_loading_four_slot_placement_table{
    "level_loading (four-slot placement)",
    {dos_four_slot_placement_entries},
    {},
};

}  // namespace kolv
