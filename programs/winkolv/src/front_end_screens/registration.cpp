// The translated routines of the front-end screens and the link set-up, by
// release.
#include "cpu/interpreter.h"
#include "front_end_screens/link_rows.h"
#include "core_services/empty_routine.h"
#include "front_end_screens/link_fields.h"
#include "front_end_screens/link_screen.h"
#include "core_services/empty_routine.h"
#include "front_end_screens/game_start.h"
#include "front_end_screens/link_wait.h"
#include "front_end_screens/options_screen.h"
#include "front_end_screens/local_side.h"
#include "front_end_screens/modem_screens.h"
#include "front_end_screens/network_link.h"
#include "front_end_screens/picture_loader.h"
#include "front_end_screens/screen_loop.h"
#include "front_end_screens/serial_port.h"
#include "front_end_screens/stereo_pairs.h"
#include "core_services/empty_routine.h"
#include "front_end_screens/message_line.h"
#include "front_end_screens/start_screen.h"
#include "front_end_screens/text_entry.h"
#include "function_tables.h"
#include "text/entry_traps.h"

namespace kolv {

// The picture loader, the hexadecimal number text, the set-up screens'
// frame stepping and the stereo pairs.
template <class L>
static constexpr recomp::FunctionEntry screen_loop_functions[] = {
    {L::load_lbm_picture.address, &load_lbm_picture<L>},
    {L::format_hex_16_a_to_f.address, &format_hex_16_a_to_f<L>},
    {L::play_stereo_pair_25_26.address, &play_stereo_pair_25_26<L>},
    {L::play_stereo_pair_33_34.address, &play_stereo_pair_33_34<L>},
    {L::play_stereo_pair_59_60.address, &play_stereo_pair_59_60<L>},
    {L::play_stereo_pair_35_36.address, &play_stereo_pair_35_36<L>},
};
// These routines are plain functions with an address in the DOS layout only, so they can't join
// the template list above, which is built once for each release. The pair 21 and 22 is here for
// that reason, while the other four stereo pairs are templates and serve both releases.
static constexpr recomp::FunctionEntry screen_loop_functions_dos[] = {
    {Dos::advance_press_counters.address, &advance_press_counters},
    {Dos::advance_blink_counter.address, &advance_blink_counter},
    {Dos::draw_accept_button.address, &draw_accept_button},
    {Dos::play_stereo_pair_21_22.address, &play_stereo_pair_21_22},
};

// The first braces hold the DOS lists and the second the Windows lists. The shared template yields
// two separate arrays, one with DOS addresses and one with Windows addresses, so a routine added
// to it needs an address in both layouts. DOS gets 6 + 4 entries here, Windows the 6 shared ones.
const SubsystemFunctions front_end_screens_loop_table{
    "front_end_screens (picture loader, screen loop, stereo pairs)",
    {screen_loop_functions<Dos>, screen_loop_functions_dos},
    {screen_loop_functions<Win>},
};


// The start-up screen: its button handlers, its set-up, its button drawing
// and frame step, and the status message line.
template <class L>
static constexpr recomp::FunctionEntry start_screen_functions[] = {
    {L::hover_start_button_0.address, &hover_start_button_0<L>},
    {L::hover_start_button_1.address, &hover_start_button_1<L>},
    {L::hover_start_button_7.address, &hover_start_button_7<L>},
    {L::hover_start_button_2.address, &hover_start_button_2<L>},
    {L::hover_start_button_3.address, &hover_start_button_3<L>},
    {L::hover_start_button_6.address, &hover_start_button_6<L>},
    {L::press_start_button_0.address, &press_start_button_0<L>},
    {L::press_start_button_1.address, &press_start_button_1<L>},
    {L::press_start_button_7.address, &press_start_button_7<L>},
    {L::press_start_button_2.address, &press_start_button_2<L>},
    {L::press_start_button_3.address, &press_start_button_3<L>},
    {L::clear_start_button_states.address, &clear_start_button_states<L>},
    {L::show_message_line.address, &show_message_line<L>},
};
// An empty routine is given its own instance by naming its Routine as the template argument, so
// the two empty places here are two different functions with two addresses. Hover button 5 is
// listed here because it is a plain DOS function, unlike the six hover handlers in the shared
// list.
static constexpr recomp::FunctionEntry start_screen_functions_dos[] = {
    {Dos::hover_start_button_5.address, &hover_start_button_5},
    {Dos::release_start_buttons.address, &release_start_buttons},
    {Dos::empty_start_screen_hook.address, &empty_routine<Dos::empty_start_screen_hook>},
    {Dos::draw_start_screen_buttons.address, &draw_start_screen_buttons},
    {Dos::step_start_screen_buttons.address, &step_start_screen_buttons},
    {Dos::any_start_button_lit.address, &any_start_button_lit},
    {Dos::show_start_screen.address, &show_start_screen},
    // Only returns; the game's data names it.
    {Dos::start_screen_empty_routine.address, &empty_routine<Dos::start_screen_empty_routine>},
    {Dos::draw_status_message_line.address, &draw_status_message_line},
};

// Windows takes the shared list alone, so its start screen's drawing, frame step and button
// release have no entry in this table. show_message_line is shared: start_network_link_game calls
// it in the Windows release with the text's address in ESI, so a change to it reaches beyond the
// DOS screens.
const SubsystemFunctions front_end_screens_start_screen_table{
    "front_end_screens (start-up screen, message line)",
    {start_screen_functions<Dos>, start_screen_functions_dos},
    {start_screen_functions<Win>},
};

// The link set-up rows and player count, the reply button and the text
// fields. The DOS reply button's press is an entry of the session code,
// which registers it.
template <class L>
static constexpr recomp::FunctionEntry link_rows_functions[] = {
    {L::hover_link_row_0.address, &hover_link_row_0<L>},
    {L::hover_link_row_1.address, &hover_link_row_1<L>},
    {L::hover_link_row_2.address, &hover_link_row_2<L>},
    {L::hover_link_row_3.address, &hover_link_row_3<L>},
    {L::select_previous_link_player_count.address, &select_previous_link_player_count<L>},
    {L::select_next_link_player_count.address, &select_next_link_player_count<L>},
    {L::begin_telephone_number_entry.address, &begin_telephone_number_entry<L>},
    {L::begin_link_text_entry.address, &begin_link_text_entry<L>},
    {L::begin_modem_text_1_entry.address, &begin_modem_text_1_entry<L>},
    {L::begin_modem_text_2_entry.address, &begin_modem_text_2_entry<L>},
    {L::begin_modem_text_3_entry.address, &begin_modem_text_3_entry<L>},
    {L::hover_modem_text_1.address, &hover_modem_text_1<L>},
    {L::hover_modem_text_2.address, &hover_modem_text_2<L>},
    {L::hover_modem_text_3.address, &hover_modem_text_3<L>},
    {L::hover_modem_text_4.address, &hover_modem_text_4<L>},
};
// The handlers that begin a text entry are shared by both releases, but the two key editors and
// the extra character test are DOS functions. A change to how an entry begins therefore touches
// both releases, and a change to how its keys are handled touches DOS only.
static constexpr recomp::FunctionEntry link_rows_functions_dos[] = {
    {Dos::clear_link_row_states.address, &clear_link_row_states},
    {Dos::show_link_text_1.address, &show_link_text_1},
    {Dos::show_link_text_2.address, &show_link_text_2},
    {Dos::edit_telephone_number_key.address, &edit_telephone_number_key},
    {Dos::edit_text_field_key.address, &edit_text_field_key},
    {Dos::is_extra_text_char.address, &is_extra_text_char},
};
// The handler is a template but only its Windows instance is listed. Moving the line into the
// shared list would add the DOS address as well, which the session code already registers, and so
// give one address two entries.
static constexpr recomp::FunctionEntry link_rows_functions_win[] = {
    {Win::press_reply_button.address, &press_reply_button<Win>},
};

// DOS gets the 15 shared entries and 6 of its own, Windows the same 15 and the reply button's
// press. The shared list has to be named with its release in each half, since the two instances
// hold different addresses.
const SubsystemFunctions front_end_screens_link_rows_table{
    "front_end_screens (link set-up rows, reply button, text fields)",
    {link_rows_functions<Dos>, link_rows_functions_dos},
    {link_rows_functions<Win>, link_rows_functions_win},
};

// Link set-up fields, link texts, link type and map rows.
template <class L>
static constexpr recomp::FunctionEntry link_fields_functions[] = {
    {L::find_text_from_peers.address, &find_text_from_peers<L>},
    {L::take_text_from_peers.address, &take_text_from_peers<L>},
    {L::erase_ring_text.address, &erase_ring_text<L>},
    {L::update_link_mode.address, &update_link_mode<L>},
    {L::select_previous_link_type.address, &select_previous_link_type<L>},
    {L::select_next_link_type.address, &select_next_link_type<L>},
    {L::select_previous_link_map.address, &select_previous_link_map<L>},
    {L::select_next_link_map.address, &select_next_link_map<L>},
};
// Loading, storing and sending the set-up fields are DOS functions, while the row handlers that
// step through link types and maps are shared. select_link_map has a working body only here; the
// Windows list below gives the same name an empty one.
static constexpr recomp::FunctionEntry link_fields_functions_dos[] = {
    {Dos::load_link_setup_fields.address, &load_link_setup_fields},
    {Dos::store_link_setup_fields.address, &store_link_setup_fields},
    {Dos::select_link_map.address, &select_link_map},
    {Dos::send_link_setup_text.address, &send_link_setup_text},
};
// A call to this address in the Windows release just returns. The entry is still needed so that
// the address has a routine, and the template argument has to be the same Routine as the address
// beside it.
static constexpr recomp::FunctionEntry link_fields_functions_win[] = {
    {Win::select_link_map.address, &empty_routine<Win::select_link_map>},
};

// The DOS half has 8 shared and 4 own entries, the Windows half 8 shared and 1 own.
// select_link_map appears once in each half through the release lists; putting it in the shared
// list would force one body on both releases.
const SubsystemFunctions front_end_screens_link_fields_table{
    "front_end_screens (link set-up fields, link texts, link type and map rows)",
    {link_fields_functions<Dos>, link_fields_functions_dos},
    {link_fields_functions<Win>, link_fields_functions_win},
};

// The serial link's set-up: the setting buttons' looks, the COM port choice,
// the arrows and the serial port screen.
template <class L>
static constexpr recomp::FunctionEntry serial_port_functions[] = {
    {L::hover_link_button_0.address, &hover_link_button_0<L>},
    {L::hover_link_button_1.address, &hover_link_button_1<L>},
    {L::hover_link_button_3.address, &hover_link_button_3<L>},
    {L::hover_link_button_2.address, &hover_link_button_2<L>},
    {L::hover_link_button_5.address, &hover_link_button_5<L>},
    {L::hover_link_button_4.address, &hover_link_button_4<L>},
    {L::hover_more_button.address, &hover_more_button<L>},
    {L::press_more_button.address, &press_more_button<L>},
    {L::select_next_com_port.address, &select_next_com_port<L>},
    {L::select_previous_com_port.address, &select_previous_com_port<L>},
    {L::select_next_com_port_irq.address, &select_next_com_port_irq<L>},
    {L::select_previous_com_port_irq.address, &select_previous_com_port_irq<L>},
    {L::select_next_port_address.address, &select_next_port_address<L>},
    {L::select_previous_port_address.address, &select_previous_port_address<L>},
    {L::decrease_serial_speed_index.address, &decrease_serial_speed_index<L>},
    {L::increase_serial_speed_index.address, &increase_serial_speed_index<L>},
    {L::toggle_modem_answer_mode_back.address, &toggle_modem_answer_mode_back<L>},
    {L::toggle_modem_answer_mode_forward.address, &toggle_modem_answer_mode_forward<L>},
    {L::draw_serial_port_screen.address, &draw_serial_port_screen<L>},
};
// The port test and the hand-over do their work only in this release. Running the serial port
// screen and saving and restoring its settings are DOS functions too, although the screen's
// drawing and its arrow handlers are shared templates in the list above.
static constexpr recomp::FunctionEntry serial_port_functions_dos[] = {
    {Dos::clear_link_button_states.address, &clear_link_button_states},
    {Dos::hover_modem_extra_button.address, &hover_modem_extra_button},
    {Dos::test_com_port.address, &test_com_port},
    {Dos::apply_com_port.address, &apply_com_port},
    {Dos::run_serial_port_screen.address, &run_serial_port_screen},
    {Dos::save_serial_port_settings.address, &save_serial_port_settings},
    {Dos::restore_serial_port_settings.address, &restore_serial_port_settings},
};
// The Windows release returns at once in the places of the port test and
// the port hand-over.
static constexpr recomp::FunctionEntry serial_port_functions_win[] = {
    {Win::test_com_port.address, &empty_routine<Win::test_com_port>},
    {Win::apply_com_port.address, &empty_routine<Win::apply_com_port>},
};

// Both halves cover test_com_port and apply_com_port, DOS with working functions and Windows with
// empty ones. Shared code may therefore call either address in both releases, but it can't count
// on any effect in Windows. With the 19 shared entries that makes 26 for DOS and 21 for Windows.
const SubsystemFunctions front_end_screens_serial_port_table{
    "front_end_screens (serial link set-up)",
    {serial_port_functions<Dos>, serial_port_functions_dos},
    {serial_port_functions<Win>, serial_port_functions_win},
};

// The link set-up screens: the buttons' handlers, the set-up screen's
// drawing, the link options screen and its controls. Every handler is
// reached through the screens' hot-spot lists only.
template <class L>
static constexpr recomp::FunctionEntry link_screen_functions[] = {
    {L::hover_accept_button.address, &hover_accept_button<L>},
    {L::press_link_accept_button.address, &press_link_accept_button<L>},
    {L::hover_cancel_button.address, &hover_cancel_button<L>},
    {L::press_link_cancel_button.address, &press_link_cancel_button<L>},
    {L::hover_link_settings_button.address, &hover_link_settings_button<L>},
    {L::press_link_settings_button.address, &press_link_settings_button<L>},
    {L::hover_connect_button.address, &hover_connect_button<L>},
    {L::press_connect_button.address, &press_connect_button<L>},
    {L::hover_reply_button.address, &hover_reply_button<L>},
    {L::hover_reply_button_unguarded.address, &hover_reply_button_unguarded<L>},
    {L::select_previous_link_number.address, &select_previous_link_number<L>},
    {L::select_next_link_number.address, &select_next_link_number<L>},
    {L::hover_link_number.address, &hover_link_number<L>},
};
// The two sub-choice handlers are hot-spot handlers like those in the shared list, but they are
// plain DOS functions and so belong here. The rest draw, run, save and restore the DOS screens,
// whose buttons are served by the shared handlers.
static constexpr recomp::FunctionEntry link_screen_functions_dos[] = {
    {Dos::draw_panel_quadrants.address, &draw_panel_quadrants},
    {Dos::show_link_status_text.address, &show_link_status_text},
    {Dos::present_reply_panel.address, &present_reply_panel},
    {Dos::draw_reply_panel.address, &draw_reply_panel},
    {Dos::draw_link_setup_screen.address, &draw_link_setup_screen},
    {Dos::run_link_options_screen.address, &run_link_options_screen},
    {Dos::save_link_options.address, &save_link_options},
    {Dos::restore_link_options.address, &restore_link_options},
    {Dos::draw_link_options_screen.address, &draw_link_options_screen},
    {Dos::toggle_link_sub_choice.address, &toggle_link_sub_choice},
    {Dos::hover_link_sub_choice.address, &hover_link_sub_choice},
};

// Windows has the 13 shared handlers and no drawing or screen routine from this group; DOS adds
// 11. Since hot-spot lists hold addresses, a handler with no caller in the C++ code is still in
// use, and dropping its entry would cut the button off from its function.
const SubsystemFunctions front_end_screens_link_screen_table{
    "front_end_screens (link set-up buttons, drawing, link options screen)",
    {link_screen_functions<Dos>, link_screen_functions_dos},
    {link_screen_functions<Win>},
};

// Game start: the side start records and slot variants, the placement
// sides, the half-size terrain map; the link wait's cancel button and the
// empty hot-spot routines; the options panel.
template <class L>
static constexpr recomp::FunctionEntry game_start_functions[] = {
    {L::apply_placement_side.address, &apply_placement_side<L>},
    {L::build_half_size_terrain_map.address, &build_half_size_terrain_map<L>},
    {L::cancel_link_wait.address, &cancel_link_wait<L>},
    {L::empty_handler_a.address, &empty_routine<L::empty_handler_a>},
    {L::hover_options_row1.address, &hover_options_row1<L>},
    {L::choose_high_resolution.address, &choose_high_resolution<L>},
    {L::choose_low_resolution.address, &choose_low_resolution<L>},
    {L::hover_options_row2.address, &hover_options_row2<L>},
    {L::set_option_switch_on.address, &set_option_switch_on<L>},
    {L::set_option_switch_off.address, &set_option_switch_off<L>},
    {L::hover_options_row3.address, &hover_options_row3<L>},
    {L::set_brightness_from_pointer.address, &set_brightness_from_pointer<L>},
    {L::offset_options_hotspots.address, &offset_options_hotspots<L>},
};
// These complete the options panel for DOS. The shared handlers only set marks, button bytes and
// the brightness level; draw_options_screen shows and then clears the marks,
// apply_resolution_choice turns the button bytes into a mode switch, and reapply_brightness
// rebuilds the palette from the stored level.
static constexpr recomp::FunctionEntry game_start_functions_dos[] = {
    {Dos::empty_handler_b.address, &empty_routine<Dos::empty_handler_b>},
    {Dos::reapply_brightness.address, &reapply_brightness},
    {Dos::apply_resolution_choice.address, &apply_resolution_choice},
    {Dos::draw_options_screen.address, &draw_options_screen},
};
// build_half_size_terrain_map is in the shared list under its own address, and the Windows release
// has a second address for it here with a function of its own. init_side_state likewise has two
// addresses and two functions. Each address needs its own line, as one entry does not cover the
// other.
static constexpr recomp::FunctionEntry game_start_functions_win[] = {
    {Win::init_side_state.address, &init_side_state},
    {Win::init_side_state_side_loop.address, &init_side_state_side_loop},
    {Win::build_half_size_terrain_map_inside_frame.address, &build_half_size_terrain_map_inside_frame},
};

// Thirteen shared entries go to both releases, with 4 more for DOS and 3 more for Windows.
// empty_handler_a is shared because both layouts have its address, while empty_handler_b is listed
// for DOS alone. The options panel's Windows half consists of handlers only, without drawing or
// mode switch.
const SubsystemFunctions front_end_screens_game_start_table{
    "front_end_screens (game start, link wait cancel, options panel)",
    {game_start_functions<Dos>, game_start_functions_dos},
    {game_start_functions<Win>, game_start_functions_win},
};

// The local side and first view, the Windows network link glue and the DOS
// modem screens.
template <class L>
static constexpr recomp::FunctionEntry modem_handshake_functions[] = {
    {L::set_local_side_from_link_slot.address, &set_local_side_from_link_slot<L>},
    {L::place_camera_at_start_point.address, &place_camera_at_start_point<L>},
};
// Both modem screens come with a run, save, restore and draw routine; the strings screen also has
// one that clears its states. The set-up screen opens the strings screen, so the two groups work
// together and should be kept or moved together. None of them is a template, as only DOS has these
// screens.
static constexpr recomp::FunctionEntry modem_handshake_functions_dos[] = {
    {Dos::run_modem_strings_screen.address, &run_modem_strings_screen},
    {Dos::save_modem_strings.address, &save_modem_strings},
    {Dos::restore_modem_strings.address, &restore_modem_strings},
    {Dos::draw_modem_strings_screen.address, &draw_modem_strings_screen},
    {Dos::clear_modem_strings_states.address, &clear_modem_strings_states},
    {Dos::run_modem_setup_screen.address, &run_modem_setup_screen},
    {Dos::save_modem_settings.address, &save_modem_settings},
    {Dos::restore_modem_settings.address, &restore_modem_settings},
    {Dos::draw_modem_setup_screen.address, &draw_modem_setup_screen},
};
// These take and return values in registers, so their signatures show nothing of it:
// drop_link_slot reads the slot from EAX and get_link_slot_index returns it there. With EAX = 2,
// drop_link_slot writes 255 to byte 2 of the link player table; a slot of 4 or more changes
// nothing. shorten_link_names is also called by start_network_link_game, with ESI on the name
// table.
static constexpr recomp::FunctionEntry modem_handshake_functions_win[] = {
    {Win::send_network_link_bytes.address, &send_network_link_bytes},
    {Win::start_network_link_game.address, &start_network_link_game},
    {Win::shorten_link_names.address, &shorten_link_names},
    {Win::get_link_slot_index.address, &get_link_slot_index},
    {Win::drop_link_slot.address, &drop_link_slot},
};

// The two releases share only the local side and the camera placement, 2 entries. DOS adds its 9
// modem screen routines and Windows its 5 network link routines, so a link change made in one half
// has no counterpart in the other.
const SubsystemFunctions front_end_screens_modem_handshake_table{
    "front_end_screens (local side, network link glue, modem screens)",
    {modem_handshake_functions<Dos>, modem_handshake_functions_dos},
    {modem_handshake_functions<Win>, modem_handshake_functions_win},
};

// The link set-up screen: the DOS screen runs in the session code's body.
// The Windows release keeps unused copies of the modem screens' drawing,
// only their tails present as routines, each entered inside an instruction:
// the tail's own bytes run from there to its return (the set-up screen's
// tail lies before the strings screen's, which ends before the start
// screen's first hover routine).
static constexpr recomp::FunctionEntry link_handshake_functions_win[] = {
    {Win::modem_strings_fields_inside_load.address,
     &recomp::run_game_code_from<Win::modem_strings_fields_inside_load, Win::modem_strings_fields_inside_load,
                                 Win::hover_start_button_0.address>},
    {Win::modem_setup_line_text_inside_store.address,
     &recomp::run_game_code_from<Win::modem_setup_line_text_inside_store, Win::modem_setup_line_text_inside_store,
                                 Win::modem_strings_fields_inside_load.address>},
};

// The empty first braces hold the place of the DOS lists and must stay: without them the Windows
// list would move into the DOS position. The Windows list has just the two tails, each run from
// its entry address up to the bound given as the last template argument. The set-up tail's bound
// is the strings tail's start, so the two ranges meet without overlapping.
const SubsystemFunctions front_end_screens_link_handshake_table{
    "front_end_screens (link set-up screen)",
    {},
    {link_handshake_functions_win},
};

}  // namespace kolv
