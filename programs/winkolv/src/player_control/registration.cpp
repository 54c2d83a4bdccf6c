// The translated routines of the player's control and the in-game frame's
// small services, by release.
#include "function_tables.h"
#include "player_control/frame_counters.h"
#include "player_control/frame_keys.h"
#include "player_control/game_menu.h"
#include "player_control/link_chat.h"
#include "player_control/palette_pulse.h"
#include "player_control/render_drivers.h"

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

const SubsystemFunctions player_control_frame_table{
    "player_control (palette pulse, frame counters, list rebuild trigger, drawing tables, key sequences, path nodes, presses)",
    {palette_pulse_functions<Dos>, frame_counter_functions<Dos>, frame_counter_functions_dos,
     render_driver_functions<Dos>, frame_key_functions<Dos>},
    {palette_pulse_functions<Win>, frame_counter_functions<Win>, render_driver_functions<Win>,
     render_driver_functions_windows, frame_key_functions<Win>},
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

template <class L>
static constexpr recomp::FunctionEntry game_menu_functions[] = {
    {L::draw_event_log_indicator.address, &draw_event_log_indicator<L>},
    {L::draw_elapsed_play_time.address, &draw_elapsed_play_time<L>},
    {L::clear_screen_and_set_menu_origin.address, &clear_screen_and_set_menu_origin<L>},
    {L::stop_sounds_and_clear_ambient_flags.address, &stop_sounds_and_clear_ambient_flags<L>},
    {L::run_in_game_menu.address, &run_in_game_menu<L>},
};

static constexpr recomp::FunctionEntry game_menu_functions_dos[] = {
    {Dos::flush_keyboard_if_requested.address, &flush_keyboard_if_requested},
};

const SubsystemFunctions player_control_chat_menu_table{
    "player_control (link chat, in-game menu, screen reset, event log indicator)",
    {link_chat_functions<Dos>, game_menu_functions<Dos>, game_menu_functions_dos},
    {link_chat_functions<Win>, game_menu_functions<Win>},
};

}  // namespace kolv
