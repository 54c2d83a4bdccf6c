// The translated routines of the player's control and the in-game frame's
// small services, by release.
#include "core_services/empty_routine.h"
#include "function_tables.h"
#include "player_control/ambient_loops.h"
#include "player_control/animated_cells.h"
#include "player_control/cycle_lists.h"
#include "player_control/debug_displays.h"
#include "player_control/frame_counters.h"
#include "player_control/frame_keys.h"
#include "player_control/game_menu.h"
#include "player_control/level_world.h"
#include "player_control/link_chat.h"
#include "player_control/link_orders.h"
#include "player_control/name_labels.h"
#include "player_control/palette_pulse.h"
#include "player_control/path_debug.h"
#include "player_control/pointer_intent.h"
#include "player_control/pointer_mode.h"
#include "player_control/render_drivers.h"
#include "player_control/selection_keys.h"
#include "player_control/side_removal.h"
#include "player_control/start_up_switches.h"
#include "player_control/tile_class.h"

namespace kolv {

// The palette pulse.
template <class L>
static constexpr recomp::FunctionEntry palette_pulse_functions[] = {
    {L::build_pulse_palette_frames.address, &build_pulse_palette_frames<L>},
    {L::step_pulse_counter.address, &step_pulse_counter<L>},
    {L::step_pulse_if_enabled.address, &step_pulse_if_enabled<L>},
    {L::upload_pulse_palette_frame.address, &upload_pulse_palette_frame<L>},
};

// The frame counters, the list rebuild trigger and the cycle counter.
template <class L>
static constexpr recomp::FunctionEntry frame_counter_functions[] = {
    {L::advance_frame_counters.address, &advance_frame_counters<L>},
    {L::start_periodic_trigger.address, &start_periodic_trigger<L>},
    {L::check_periodic_trigger.address, &check_periodic_trigger<L>},
    {L::advance_cycle_counter.address, &advance_cycle_counter<L>},
};

// Kept out of the template above because an entry there is looked up in both layouts:
// `frame_counter_functions<Win>` would then need a `Win::draw_from_digit_deck` too. An entry that
// belongs to one release goes in a plain array like this one, which names that release's layout
// directly.
static constexpr recomp::FunctionEntry frame_counter_functions_dos[] = {
    {Dos::draw_from_digit_deck.address, &draw_from_digit_deck},
};

// The choice of the active drawing-function table and the setting routines.
template <class L>
static constexpr recomp::FunctionEntry render_driver_functions[] = {
    {L::install_render_driver_table.address, &install_render_driver_table<L>},
    {L::use_standard_render_drivers.address, &use_standard_render_drivers<L>},
    {L::use_alternate_render_drivers.address, &use_alternate_render_drivers<L>},
    {L::limit_from_setting_byte.address, &limit_from_setting_byte<L>},
};

// The Windows counterpart of the arrangement used for the digit deck: a plain function, so its
// address is taken without `<L>`, and the array appears in the second list of the table below but
// not in the first.
static constexpr recomp::FunctionEntry render_driver_functions_windows[] = {
    {Win::set_chat_font_from_language.address, &set_chat_font_from_language},
};

// The hidden key sequences, the path node sweep and the pointer's presses.
template <class L>
static constexpr recomp::FunctionEntry frame_key_functions[] = {
    {L::match_key_sequence_a.address, &match_key_sequence_a<L>},
    {L::match_key_sequence_b.address, &match_key_sequence_b<L>},
    {L::draw_hidden_message.address, &draw_hidden_message<L>},
    {L::set_object_own_path.address, &set_object_own_path<L>},
    {L::release_unreferenced_path_nodes.address, &release_unreferenced_path_nodes<L>},
    {L::deselect_after_still_right_press.address, &deselect_after_still_right_press<L>},
    {L::find_region_marker_under_pointer.address, &find_region_marker_under_pointer<L>},
};

// The three initialisers go by position: a text label, the DOS arrays, then the Windows arrays.
// Nothing in the array types tells the releases apart, so the order has to be kept by hand. Here
// the DOS list gives 4 + 4 + 1 + 4 + 7 = 20 routines and the Windows list 4 + 4 + 4 + 1 + 7 = 20;
// the totals agree although each release has one routine the other lacks. A new array has no
// effect until it is named in one of these lists.
const SubsystemFunctions player_control_frame_table{
    "player_control (palette pulse, frame counters, list rebuild trigger, drawing tables, key sequences, path nodes, presses)",
    {palette_pulse_functions<Dos>, frame_counter_functions<Dos>, frame_counter_functions_dos,
     render_driver_functions<Dos>, frame_key_functions<Dos>},
    {palette_pulse_functions<Win>, frame_counter_functions<Win>, render_driver_functions<Win>,
     render_driver_functions_windows, frame_key_functions<Win>},
};

// The debug displays, the start-up switches and the detail level.
template <class L>
static constexpr recomp::FunctionEntry debug_display_functions[] = {
    {L::draw_unit_debug_display.address, &draw_unit_debug_display<L>},
    {L::format_debug_number.address, &format_debug_number<L>},
    {L::empty_frame_step_b.address, &empty_routine<L::empty_frame_step_b>},
    {L::draw_statistics_line.address, &draw_statistics_line<L>},
};

// Each entry pairs an address from the DOS layout with the function that stands for the routine
// there. The functions share one pointer type, so a pair such as `apply_detail_switch` with
// `choose_detail_level` would still compile; the names on both sides have to be checked by eye.
static constexpr recomp::FunctionEntry start_up_switch_functions_dos[] = {
    {Dos::read_language_switches.address, &read_language_switches},
    {Dos::find_text_in_command_line.address, &find_text_in_command_line},
    {Dos::apply_pointer_off_switch.address, &apply_pointer_off_switch},
    {Dos::apply_cd_drive_switch.address, &apply_cd_drive_switch},
    {Dos::apply_sound_path_switch.address, &apply_sound_path_switch},
    {Dos::apply_session_option_switch.address, &apply_session_option_switch},
    {Dos::apply_no_intro_switch.address, &apply_no_intro_switch},
    {Dos::apply_detail_switch.address, &apply_detail_switch},
    {Dos::apply_character_map_switch.address, &apply_character_map_switch},
    {Dos::choose_detail_level.address, &choose_detail_level},
};

// The start-up switches stand in the DOS list alone, so the releases differ widely here: 4 + 10 =
// 14 routines for DOS against the 4 debug displays for Windows.
const SubsystemFunctions player_control_debug_switch_table{
    "player_control (debug displays, start-up switches, detail level)",
    {debug_display_functions<Dos>, start_up_switch_functions_dos},
    {debug_display_functions<Win>},
};

// Animated map cells and the ambient sound loops.
template <class L>
static constexpr recomp::FunctionEntry animated_cell_functions[] = {
    {L::update_animated_cells.address, &update_animated_cells<L>},
    {L::step_animated_cell.address, &step_animated_cell<L>},
    {L::play_random_cell_sound.address, &play_random_cell_sound<L>},
};

// `empty_routine` takes the layout entry itself as its template argument, not the release `L`, so
// that entry must be usable as a constant at compile time. One shared template can thus stand in
// for empty routines at different addresses, as it also does for `empty_frame_step_b`.
template <class L>
static constexpr recomp::FunctionEntry ambient_loop_functions[] = {
    {L::reset_ambient_triggers.address, &reset_ambient_triggers<L>},
    {L::update_ambient_loops.address, &update_ambient_loops<L>},
    {L::empty_ambient_frame_step.address, &empty_routine<L::empty_ambient_frame_step>},
    {L::find_ambient_tile_in_view.address, &find_ambient_tile_in_view<L>},
};

// Both releases use the same two templates, giving 3 + 4 = 7 routines each. Naming `<Dos>` and
// `<Win>` here is what instantiates the arrays, so an entry missing from one layout shows up as a
// compile error traced back to these lines.
const SubsystemFunctions player_control_cell_sound_table{
    "player_control (animated map cells, ambient sound loops)",
    {animated_cell_functions<Dos>, ambient_loop_functions<Dos>},
    {animated_cell_functions<Win>, ambient_loop_functions<Win>},
};

// Side turns, side removal and region hand-over; the control orders of
// linked play.
template <class L>
static constexpr recomp::FunctionEntry side_removal_functions[] = {
    {L::check_sides_for_defeat.address, &check_sides_for_defeat<L>},
    {L::transfer_side_regions.address, &transfer_side_regions<L>},
    {L::release_region_structures.address, &release_region_structures<L>},
    {L::release_region_type2_structures.address, &release_region_type2_structures<L>},
};

// The two notices that can wait come in pairs, a `submit_` routine and a `send_pending_` routine.
// Each half has its own address and needs its own entry, since listing one does not bring in the
// other.
template <class L>
static constexpr recomp::FunctionEntry link_order_functions[] = {
    {L::submit_local_side_order_250.address, &submit_local_side_order_250<L>},
    {L::submit_side_end_order.address, &submit_side_end_order<L>},
    {L::send_pending_side_end_order.address, &send_pending_side_end_order<L>},
    {L::submit_leave_notice.address, &submit_leave_notice<L>},
    {L::send_pending_leave_notice.address, &send_pending_leave_notice<L>},
    {L::send_clock_order.address, &send_clock_order<L>},
    {L::run_link_state_check.address, &run_link_state_check<L>},
    {L::compare_peer_state_sum.address, &compare_peer_state_sum<L>},
    {L::remove_link_player.address, &remove_link_player<L>},
};

// Taking one side out is registered separately per release: `remove_side` here and
// `eliminate_side` in the Windows array below. They are separate plain functions under different
// layout names, so a change to one does not reach the other.
static constexpr recomp::FunctionEntry side_removal_functions_dos[] = {
    {Dos::remove_side.address, &remove_side},
};

// `send_pending_order_233` sits here and not with the other `send_pending_` routines because
// `link_order_functions` is instantiated for DOS as well, and would then look for the entry in the
// DOS layout.
static constexpr recomp::FunctionEntry side_removal_functions_windows[] = {
    {Win::eliminate_side.address, &eliminate_side},
    {Win::clear_side_marker_table.address, &clear_side_marker_table},
    {Win::send_pending_order_233.address, &send_pending_order_233},
};

// The release's own array stands between the two shared ones in each list. That gives 4 + 1 + 9 =
// 14 routines for DOS and 4 + 3 + 9 = 16 for Windows.
const SubsystemFunctions player_control_side_link_table{
    "player_control (side turns, side removal, region hand-over, link-play control orders)",
    {side_removal_functions<Dos>, side_removal_functions_dos, link_order_functions<Dos>},
    {side_removal_functions<Win>, side_removal_functions_windows, link_order_functions<Win>},
};

// The chat line of linked play, the in-game menu, the screen reset and the
// event log's indicator.
template <class L>
static constexpr recomp::FunctionEntry link_chat_functions[] = {
    {L::convert_chat_text_for_display.address, &convert_chat_text_for_display<L>},
    {L::update_chat_line_display.address, &update_chat_line_display<L>},
    {L::reset_link_packet_state.address, &reset_link_packet_state<L>},
    {L::clear_chat_after_send.address, &clear_chat_after_send<L>},
    {L::build_and_send_link_packet.address, &build_and_send_link_packet<L>},
    {L::show_received_chat_message.address, &show_received_chat_message<L>},
};

// Within one instantiation the same `L` supplies the address and selects the function, so
// `game_menu_functions<Dos>` cannot pair a DOS address with a Windows instantiation. Both halves
// of a new entry should use `L` to keep that true.
template <class L>
static constexpr recomp::FunctionEntry game_menu_functions[] = {
    {L::draw_event_log_indicator.address, &draw_event_log_indicator<L>},
    {L::draw_elapsed_play_time.address, &draw_elapsed_play_time<L>},
    {L::clear_screen_and_set_menu_origin.address, &clear_screen_and_set_menu_origin<L>},
    {L::stop_sounds_and_clear_ambient_flags.address, &stop_sounds_and_clear_ambient_flags<L>},
    {L::run_in_game_menu.address, &run_in_game_menu<L>},
};

// A one-entry array still takes the array form, because the lists in the table below are made up
// of arrays and not of single entries.
static constexpr recomp::FunctionEntry game_menu_functions_dos[] = {
    {Dos::flush_keyboard_if_requested.address, &flush_keyboard_if_requested},
};

// DOS has 6 + 5 + 1 = 12 routines here and Windows 6 + 5 = 11, the difference being the keyboard
// flush.
const SubsystemFunctions player_control_chat_menu_table{
    "player_control (link chat, in-game menu, screen reset, event log indicator)",
    {link_chat_functions<Dos>, game_menu_functions<Dos>, game_menu_functions_dos},
    {link_chat_functions<Win>, game_menu_functions<Win>},
};

// The selection and view shortcuts, the selection-cycling key steps, the
// event log's slot file and the level stepping.
template <class L>
static constexpr recomp::FunctionEntry selection_key_functions[] = {
    {L::jump_to_side_focus_or_reselect.address, &jump_to_side_focus_or_reselect<L>},
    {L::jump_on_third_button.address, &jump_on_third_button<L>},
    {L::select_group_leader_of_selected.address, &select_group_leader_of_selected<L>},
    {L::clear_flag_unless_on_structure.address, &clear_flag_unless_on_structure<L>},
    {L::run_with_view_pointer.address, &run_with_view_pointer<L>},
    {L::select_next_engaged_group_step.address, &select_next_engaged_group_step<L>},
    {L::select_next_mode_a_step.address, &select_next_mode_a_step<L>},
    {L::select_next_mode_b_step.address, &select_next_mode_b_step<L>},
    {L::select_next_mode_c_step.address, &select_next_mode_c_step<L>},
};

// The two tracking routines are plain functions tied to the DOS layout.
// `track_group_leader_of_selected` is registered in addition to the shared
// `select_group_leader_of_selected`, not in place of it, so the DOS list carries both.
static constexpr recomp::FunctionEntry selection_key_functions_dos[] = {
    {Dos::track_object_at_pointer.address, &track_object_at_pointer},
    {Dos::track_group_leader_of_selected.address, &track_group_leader_of_selected},
    {Dos::save_event_log_file.address, &save_event_log_file},
};

// Level stepping is registered for Windows alone, as one entry for each direction, next to two
// leader selections that also have no DOS entry under these names.
static constexpr recomp::FunctionEntry selection_key_functions_windows[] = {
    {Win::select_leader_plain.address, &select_leader_plain},
    {Win::select_leader_by_mode.address, &select_leader_by_mode},
    {Win::reset_pointer_state.address, &reset_pointer_state},
    {Win::select_next_level.address, &select_next_level},
    {Win::select_previous_level.address, &select_previous_level},
};

// With 9 shared routines, the lists come to 9 + 3 = 12 for DOS and 9 + 5 = 14 for Windows. The
// label string is free text that the compiler does not compare with the arrays, so it needs
// editing by hand when a group of routines moves to another table.
const SubsystemFunctions player_control_selection_keys_table{
    "player_control (selection and view shortcuts, selection key steps, event log file, level stepping)",
    {selection_key_functions<Dos>, selection_key_functions_dos},
    {selection_key_functions<Win>, selection_key_functions_windows},
};

// The name labels, the path overlay, the map point of a cell, and the world
// block and map items of a new level.
template <class L>
static constexpr recomp::FunctionEntry label_functions[] = {
    {L::add_kind_label_offset.address, &add_kind_label_offset<L>},
    {L::draw_hovered_thing_label.address, &draw_hovered_thing_label<L>},
    {L::draw_object_path_debug.address, &draw_object_path_debug<L>},
    {L::tile_address_to_point.address, &tile_address_to_point<L>},
    {L::select_level_string.address, &select_level_string<L>},
    {L::place_level_map_items.address, &place_level_map_items<L>},
};

// `draw_current_object_label` exists in both layouts but has a separate function for each release,
// told apart by the `_dos` and `_windows` suffixes. That is why it is not in the shared template,
// which would need one function template serving both.
static constexpr recomp::FunctionEntry label_functions_dos[] = {
    {Dos::draw_current_object_label.address, &draw_current_object_label_dos},
    {Dos::draw_group_name_label.address, &draw_group_name_label_dos},
};

// The suffix must match the layout: `Win::draw_current_object_label` goes with
// `draw_current_object_label_windows`. Pairing it with the `_dos` function would compile just as
// well, yet tie the Windows address to the DOS routine.
static constexpr recomp::FunctionEntry label_functions_windows[] = {
    {Win::draw_current_object_label.address, &draw_current_object_label_windows},
    {Win::draw_object_group_label.address, &draw_object_group_label},
    {Win::draw_label_image_184.address, &draw_label_image_184},
};

// Six shared routines plus each release's own label drawing: 6 + 2 = 8 for DOS and 6 + 3 = 9 for
// Windows.
const SubsystemFunctions player_control_label_table{
    "player_control (name labels, path overlay, cell points, level world block and map items)",
    {label_functions<Dos>, label_functions_dos},
    {label_functions<Win>, label_functions_windows},
};

// The pointer: the tile class of a point for an object and the group test.
template <class L>
static constexpr recomp::FunctionEntry pointer_class_functions[] = {
    {L::tile_class_for_object.address, &tile_class_for_object<L>},
};

// Both functions have the plain form `void(CpuState&)`, as the declaration of
// `choose_pointer_mode` shows, with no release parameter. They therefore belong to DOS by their
// code as well as by the addresses given here.
static constexpr recomp::FunctionEntry pointer_class_functions_dos[] = {
    {Dos::choose_pointer_mode.address, &choose_pointer_mode},
    {Dos::same_group_as_hovered_object.address, &same_group_as_hovered_object},
};

// The tile class is the one pointer routine here that both releases share, so Windows gets a
// single entry and DOS 1 + 2 = 3. The Windows pointer intent has a table of its own below.
const SubsystemFunctions player_control_pointer_table{
    "player_control (pointer: mode choice, tile class for an object, group under the pointer)",
    {pointer_class_functions<Dos>, pointer_class_functions_dos},
    {pointer_class_functions<Win>},
};

// The Windows release's pointer intent.
static constexpr recomp::FunctionEntry pointer_intent_functions_windows[] = {
    {Win::update_pointer_intent.address, &update_pointer_intent},
};

// The empty braces hold the place of the DOS list. Without them the Windows array would move up
// into the DOS position, and its address would be listed for the wrong release.
const SubsystemFunctions player_control_pointer_intent_table{
    "player_control (pointer intent of the Windows release)",
    {},
    {pointer_intent_functions_windows},
};

// The nearest-first cycle lists: builders, group markers and stepping.
template <class L>
static constexpr recomp::FunctionEntry cycle_list_functions[] = {
    {L::build_mode_list_a.address, &build_mode_list_a<L>},
    {L::build_mode_list_b.address, &build_mode_list_b<L>},
    {L::build_mode_list_c.address, &build_mode_list_c<L>},
    {L::build_engaged_group_list.address, &build_engaged_group_list<L>},
    {L::build_own_structure_list.address, &build_own_structure_list<L>},
    {L::build_marked_structure_list.address, &build_marked_structure_list<L>},
    {L::build_marked_terrain_list.address, &build_marked_terrain_list<L>},
    {L::reset_group_markers.address, &reset_group_markers<L>},
    {L::is_group_marker_free.address, &is_group_marker_free<L>},
    {L::is_object_group_listed.address, &is_object_group_listed<L>},
    {L::find_first_engaged_own_unit.address, &find_first_engaged_own_unit<L>},
    {L::select_next_mode_a_object.address, &select_next_mode_a_object<L>},
    {L::select_next_mode_b_object.address, &select_next_mode_b_object<L>},
    {L::select_next_mode_c_object.address, &select_next_mode_c_object<L>},
    {L::select_next_engaged_group.address, &select_next_engaged_group<L>},
    {L::select_next_marked_terrain_object.address, &select_next_marked_terrain_object<L>},
    {L::select_next_marked_structure_object.address, &select_next_marked_structure_object<L>},
    {L::jump_to_next_own_structure.address, &jump_to_next_own_structure<L>},
};

// Setting the mode flag bytes has an entry of its own in the Windows layout alone, so it cannot
// join the 18 shared entries above without a DOS entry of the same name.
static constexpr recomp::FunctionEntry cycle_list_functions_windows[] = {
    {Win::set_mode_flag_bytes.address, &set_mode_flag_bytes},
};

// The `select_next_mode_a_object` family is registered here, while the similarly named
// `select_next_mode_a_step` family is in the selection keys table; they are different routines
// with different layout entries. The lists hold 18 routines for DOS and 18 + 1 = 19 for Windows.
const SubsystemFunctions player_control_cycle_lists_table{
    "player_control (nearest-first cycle lists)",
    {cycle_list_functions<Dos>},
    {cycle_list_functions<Win>, cycle_list_functions_windows},
};

}  // namespace kolv
