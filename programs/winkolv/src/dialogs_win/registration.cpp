// The translated routines of the Windows release's dialogs and network play.
#include "dialogs_win/connection_dialogs.h"
#include "dialogs_win/dialog_procedures.h"
#include "dialogs_win/join_dialog.h"
#include "dialogs_win/network_setup.h"
#include "cpu/interpreter.h"
#include "dialogs_win/session_layer.h"
#include "function_tables.h"
#include "text/entry_traps.h"

namespace kolv {

// Instruction starts inside the player list's procedure: the procedure goes
// on from there, in its own bytes, which end at its case tables.
template <const recomp::Routine& self>
constexpr auto player_list_own_bytes =
    &recomp::run_game_code_from<self, Win::player_list_dialog_proc, Win::player_list_handler_table>;

// The Windows release's dialogs and network play, by release.

// The notice, option, list and level-choice dialogs and the player-name
// callback of the network set-up.
static constexpr recomp::FunctionEntry dialogs_win_dialogs_functions[] = {
    {Win::notice_dialog_proc.address, &notice_dialog_proc},
    {Win::level_choice_dialog_proc.address, &level_choice_dialog_proc},
    {Win::list_dialog_proc.address, &list_dialog_proc},
    {Win::sound_options_dialog_proc.address, &sound_options_dialog_proc},
    {Win::game_options_dialog_proc.address, &game_options_dialog_proc},
    {Win::delivery_mode_dialog_proc.address, &delivery_mode_dialog_proc},
    {Win::delivery_dialog_command_bytes_entry, &code_table_entered<Win::delivery_dialog_command_bytes_entry>},
    {Win::add_player_name.address, &add_player_name},
};

// Each row ties the address of a guest routine to the function that stands in for it. Addresses
// matter here because some routines are handed on as numbers: run_network_game gives
// level_choice_dialog_proc to DialogBoxParamA, and the player list gives add_player_name to its
// enumeration. The command bytes entry is already a plain address, hence no `.address` on it, and
// it stands for data rather than a routine. The row array is static, so it outlives any use of
// this table.
const SubsystemFunctions dialogs_win_dialogs_table{
    "dialogs_win dialogs",
    {},
    {dialogs_win_dialogs_functions},
};

// The network set-up chain: the player list, the level wait and the session
// checks, the network game sequence and its registry values, the identifier
// texts and the window picture.
static constexpr recomp::FunctionEntry dialogs_win_network_setup_functions[] = {
    {Win::show_player_rows.address, &show_player_rows},
    {Win::player_list_dialog_proc.address, &player_list_dialog_proc},
    {Win::store_agreed_level.address, &store_agreed_level},
    {Win::check_session_incomplete.address, &check_session_incomplete},
    {Win::level_wait_dialog_proc.address, &level_wait_dialog_proc},
    {Win::run_network_game.address, &run_network_game},
    {Win::run_network_dialog_159.address, &run_network_dialog_159},
    {Win::run_network_dialog_164.address, &run_network_dialog_164},
    {Win::run_network_dialog_160.address, &run_network_dialog_160},
    {Win::run_network_dialog_161.address, &run_network_dialog_161},
    {Win::leave_network_session.address, &leave_network_session},
    {Win::load_player_count.address, &load_player_count},
    {Win::save_player_count.address, &save_player_count},
    {Win::write_network_text.address, &write_network_text},
    {Win::write_network_text_b.address, &write_network_text_b},
    {Win::read_network_value.address, &read_network_value},
    {Win::guid_to_text.address, &guid_to_text},
    {Win::text_to_guid.address, &text_to_guid},
    {Win::guids_equal.address, &guids_equal},
    {Win::hex_digit_value.address, &hex_digit_value},
    {Win::parse_hex_bytes.address, &parse_hex_bytes},
    {Win::wide_to_narrow.address, &wide_to_narrow},
    {Win::narrow_to_wide.address, &narrow_to_wide},
    {Win::open_dib_picture.address, &open_dib_picture},
    {Win::load_window_picture.address, &load_window_picture},
    {Win::draw_window_picture.address, &draw_window_picture},
    {Win::paint_window_picture.address, &paint_window_picture},
    {Win::release_window_picture.address, &release_window_picture},
    {Win::draw_dib_open_thunk.address, &draw_dib_open_thunk},
    {Win::draw_dib_close_thunk.address, &draw_dib_close_thunk},
    {Win::draw_dib_begin_thunk.address, &draw_dib_begin_thunk},
    {Win::draw_dib_draw_thunk.address, &draw_dib_draw_thunk},
    {Win::show_player_rows_inside_1.address, &entry_inside_code<Win::show_player_rows_inside_1>},
    {Win::show_player_rows_inside_2.address, &entry_inside_code<Win::show_player_rows_inside_2>},
    {Win::show_player_rows_inside_3.address, &entry_inside_code<Win::show_player_rows_inside_3>},
    {Win::player_list_proc_step_1.address, player_list_own_bytes<Win::player_list_proc_step_1>},
    {Win::player_list_proc_step_2.address, player_list_own_bytes<Win::player_list_proc_step_2>},
    {Win::player_list_proc_step_3.address, player_list_own_bytes<Win::player_list_proc_step_3>},
    {Win::player_list_proc_step_4.address, player_list_own_bytes<Win::player_list_proc_step_4>},
    {Win::player_list_proc_step_5.address, player_list_own_bytes<Win::player_list_proc_step_5>},
    {Win::player_list_proc_inside_1.address, &entry_inside_code<Win::player_list_proc_inside_1>},
    {Win::player_list_proc_inside_2.address, &entry_inside_code<Win::player_list_proc_inside_2>},
    {Win::player_list_proc_inside_3.address, &entry_inside_code<Win::player_list_proc_inside_3>},
    {Win::player_list_proc_inside_4.address, &entry_inside_code<Win::player_list_proc_inside_4>},
    {Win::player_list_proc_inside_5.address, &entry_inside_code<Win::player_list_proc_inside_5>},
    {Win::player_list_proc_inside_6.address, &entry_inside_code<Win::player_list_proc_inside_6>},
    {Win::player_list_proc_inside_7.address, &entry_inside_code<Win::player_list_proc_inside_7>},
    {Win::player_list_proc_inside_8.address, &entry_inside_code<Win::player_list_proc_inside_8>},
    {Win::player_list_proc_inside_9.address, &entry_inside_code<Win::player_list_proc_inside_9>},
    {Win::player_list_proc_inside_10.address, &entry_inside_code<Win::player_list_proc_inside_10>},
    {Win::player_list_proc_inside_11.address, &entry_inside_code<Win::player_list_proc_inside_11>},
    {Win::player_list_proc_inside_12.address, &entry_inside_code<Win::player_list_proc_inside_12>},
    {Win::player_list_proc_inside_13.address, &entry_inside_code<Win::player_list_proc_inside_13>},
    {Win::player_list_proc_inside_14.address, &entry_inside_code<Win::player_list_proc_inside_14>},
    {Win::player_list_proc_inside_15.address, &entry_inside_code<Win::player_list_proc_inside_15>},
    {Win::player_list_proc_inside_16.address, &entry_inside_code<Win::player_list_proc_inside_16>},
    {Win::player_list_proc_inside_17.address, &entry_inside_code<Win::player_list_proc_inside_17>},
    {Win::player_list_proc_inside_own.address, &entry_inside_code<Win::player_list_proc_inside_own>},
    {Win::player_rows_case_tables.address, &code_table_entered<Win::player_rows_case_tables.address>},
};

// Four kinds of rows meet here. Whole routines point to their translation. The
// player_list_proc_step rows run the procedure's own bytes from that address up to its handler
// table, and need no `&` because the template already yields a pointer. The `inside` rows name
// addresses within a routine and get entry_inside_code, and the case tables, being data, get
// code_table_entered. A new row must use the kind that fits its address. write_network_text and
// write_network_text_b need a row each, as they are separate addresses despite their common body.
const SubsystemFunctions dialogs_win_network_setup_table{
    "dialogs_win_network_setup",
    {},
    {dialogs_win_network_setup_functions},
};

// The network session layer: the provider table, the network object and its
// method wrappers, and the exchange of game and control messages.
static constexpr recomp::FunctionEntry dialogs_win_network_session_functions[] = {
    {Win::on_address_type.address, &on_address_type},
    {Win::enum_provider_address_types.address, &enum_provider_address_types},
    {Win::enum_service_providers.address, &enum_service_providers},
    {Win::record_service_provider.address, &record_service_provider},
    {Win::direct_play_enumerate_thunk.address, &direct_play_enumerate_thunk},
    {Win::direct_play_lobby_create_thunk.address, &direct_play_lobby_create_thunk},
    {Win::direct_play_create_thunk.address, &direct_play_create_thunk},
    {Win::create_direct_play.address, &create_direct_play},
    {Win::close_network_session.address, &close_network_session},
    {Win::create_network_player.address, &create_network_player},
    {Win::create_network_session.address, &create_network_session},
    {Win::destroy_network_player.address, &destroy_network_player},
    {Win::enum_session_players.address, &enum_session_players},
    {Win::enum_network_sessions.address, &enum_network_sessions},
    {Win::join_network_session.address, &join_network_session},
    {Win::release_network_session.address, &release_network_session},
    {Win::send_network_control_message.address, &send_network_control_message},
    {Win::receive_network_control_message.address, &receive_network_control_message},
    {Win::receive_network_control_message_inside.address,
     &entry_inside_code<Win::receive_network_control_message_inside>},
    {Win::send_network_message.address, &send_network_message},
    {Win::log_debug_text.address, &log_debug_text},
    {Win::receive_network_message.address, &receive_network_message},
};

// The set-up chain reaches into this table by address: leave_network_session calls
// destroy_network_player and then jumps to close_network_session, and run_network_game ends with
// release_network_session. The control-message receiver has two rows, one for its start and one
// for an address inside it; the second gets entry_inside_code instead of the translated function,
// since that function can only begin at the routine's start.
const SubsystemFunctions dialogs_win_network_session_table{
    "dialogs_win_network_session",
    {},
    {dialogs_win_network_session_functions},
};

// The network connection, role and host-session dialogs.
static constexpr recomp::FunctionEntry dialogs_win_connection_dialogs_functions[] = {
    {Win::list_service_provider.address, &list_service_provider},
    {Win::free_provider_list_data.address, &free_provider_list_data},
    {Win::connection_dialog_proc.address, &connection_dialog_proc},
    {Win::session_role_dialog_proc.address, &session_role_dialog_proc},
    {Win::host_session_dialog_proc.address, &host_session_dialog_proc},
};

// The three dialog procedures here are those that run_network_dialog_159, 164 and 160 pass to
// DialogBoxParamA. run_network_game acts on the step result each of them leaves in
// NetworkStepResult, so a change to those values has to be matched there. The procedure for dialog
// 161 is in the join table instead.
const SubsystemFunctions dialogs_win_connection_dialogs_table{
    "dialogs_win connection dialogs",
    {},
    {dialogs_win_connection_dialogs_functions},
};

// The join-session dialog with its list view, and the session search with
// its thread, enumeration callbacks and found-session table.
static constexpr recomp::FunctionEntry dialogs_win_join_functions[] = {
    {Win::join_session_dialog_proc.address, &join_session_dialog_proc},
    {Win::join_session_dialog_after_end.address, &join_session_dialog_after_end},
    {Win::set_up_session_list.address, &set_up_session_list},
    {Win::set_up_session_list_images.address, &set_up_session_list_images},
    {Win::insert_list_view_column.address, &insert_list_view_column},
    {Win::add_session_list_item.address, &add_session_list_item},
    {Win::clear_session_list.address, &clear_session_list},
    {Win::mark_first_comma.address, &mark_first_comma},
    {Win::session_search_thread.address, &session_search_thread},
    {Win::on_session_found.address, &on_session_found},
    {Win::store_found_session.address, &store_found_session},
    {Win::on_session_player.address, &on_session_player},
    {Win::stop_session_search.address, &stop_session_search},
    {Win::session_table_checksum.address, &session_table_checksum},
    {Win::session_table_changed.address, &session_table_changed},
};

// join_session_dialog_proc is the procedure that run_network_dialog_161 opens, after clearing
// join_session_dialog_state. join_session_dialog_after_end has an address and a translated
// function of its own, so unlike the `inside` rows of the other tables it can be entered directly.
const SubsystemFunctions dialogs_win_join_table{
    "dialogs_win join",
    {},
    {dialogs_win_join_functions},
};

}  // namespace kolv
