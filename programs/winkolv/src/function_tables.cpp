#include "function_tables.h"

namespace kolv {

namespace {

const SubsystemFunctions* const all_subsystems[] = {
    &game_library_table,   &shell_table,          &display_win_table,    &core_services_table,  &session_win_table,
    &data_files_table,     &text_table,           &display_driver_table, &orders_table,         &map_table,
    &routes_table,         &effects_table,        &object_types_table,   &object_geometry_table, &object_orders_table,
    &object_actions_table, &object_state_table,   &object_movement_table, &state_handlers_table, &state_sequences_table,
    &object_update_table,  &shots_table,          &movers_table,         &impacts_table,        &object_drawing_table,
    &level_graphics_table, &spans_table,          &render_table,         &span_loops_dos_table, &span_loops_win_table,
    &level_loading_table,  &movies_table,         &mouse_bridge_table,   &pictures_table,
    &saved_games_table,    &front_end_menus_table, &main_menu_table,     &in_game_panels_table,
    // The front end's menu buttons and slot texts.
    &front_end_handlers_slot_texts_table,
    &front_end_handlers_frame_table,
    // The sound menu's music switch, volumes and sound-setting handlers.
    &front_end_handlers_sound_table,
    // The slot list's handlers and the description's typing.
    &front_end_handlers_slot_list_table,
    // The sound menus.
    &sound_menus_table,
    // The front end's display settings and hot-spot shifting.
    &front_end_handlers_display_table,
    // The slot list: drawing, cursor moves and the load question.
    &front_end_handlers_slot_drawing_table,
    // The front-end screens: picture loader, screen loop, stereo pairs.
    &front_end_screens_loop_table,
    // The front end's start-up screen and its message line.
    &front_end_screens_start_screen_table,
    // The options screens.
    &options_screens_table,
    &front_end_screens_link_rows_table,
    &front_end_screens_link_fields_table,
    &front_end_screens_serial_port_table,
    &front_end_screens_link_screen_table,
    &front_end_screens_game_start_table,
    &front_end_screens_modem_handshake_table,
    // The computer player's route upkeep, item errands, searches and resets.
    &ai_decisions_upkeep_table,
    // The computer player's job candidates, dispatch and region pass.
    &ai_decisions_job_groups_table,
    &front_end_screens_link_handshake_table,
    &ai_decisions_holding_table,
    // The computer player's group scans, rate, budget and region steps.
    &ai_decisions_tick_steps_table,
    // The computer player's errands to map items and structures.
    &ai_decisions_errands_table,
    // The computer player's tick sequence and its own steps.
    &ai_decisions_tick_table,
    // The computer player's strength census and territory worth.
    &ai_tasks_census_table,
    // The computer player's task forces and the unit tasks' upkeep steps.
    &ai_tasks_task_forces_table,
    // The in-game frame's palette pulse, counters and list rebuild trigger.
    &player_control_frame_table,
    &player_control_side_link_table,
    &player_control_chat_menu_table,
    &player_control_selection_keys_table,
    &player_control_label_table,
    &player_control_pointer_table,
    &player_control_pointer_intent_table,
    &player_control_cycle_lists_table,
    // The computer player's work unit jobs and reinforcements.
    &ai_shared_unit_jobs_table,
    // The computer player's production choice and structure sites.
    &ai_production_routines,
    // The computer player's unit records, region lookup and unit orders.
    &ai_units_routines,
    // The computer player's region steps, flag sweep and spare-group test.
    &ai_shared_region_steps_table,
    // The computer player's level set-up and its territory passes.
    &ai_setup_routines,
    // The computer player's deferred orders, unit strength and unit task pipeline.
    &ai_tasks_unit_tasks_table,
    // The event log and its playback, territory strength sums, type rating.
    &ai_tasks_event_log_table,
    // The debug displays, the DOS start-up switches and the detail level.
    &player_control_debug_switch_table,
    // The animated map cells and the ambient sound loops.
    &player_control_cell_sound_table,
    // The 16-bit CRC of a memory block.
    &link_play_checksums_table,
    // Minimap pixels at screen points, the message recipient, side 1's
    // structure queues, the prompt line and the structure cycling.
    &level_loading_panel_helpers_table,
    // The map item table: slots, creation, lookup, removal, block lists, marks.
    &map_items_table_table,
    // The map items' pass of the frame: animation, pulses, fuses and sprites.
    &map_items_frame_table,
    // The route network's nearest points and route choice, the route line
    // and the destination marker.
    &level_loading_routes_table,
    // The level map set-up, the start-of-level reset, the animated cell
    // list, the scaled divisor and the offset tables.
    &level_loading_map_table,
    // The level's data files, the event log's set-up and the session and
    // step-table start values.
    &level_loading_data_table,
    &link_play_lockstep_table,
    &link_play_network_link_table,
    &link_play_messages_table,
    &link_play_game_module_table,
    &link_play_link_state_table,
    // The message line and the message panel's buttons.
    &level_loading_message_line_table,
    // Alliances between the sides of a linked game and the alliance orders.
    &level_loading_alliances_table,
    // The DOS release's four-slot placement test.
    &level_loading_four_slot_placement_table,
    &link_play_windows_table,
    // The movie file: streaming, header accessors, palette fades and start-up.
    &movies_file_table,
    // The movie frames: block pictures, frame chunks, output, stepping, the loop.
    &movies_frames_table,
    // The DOS release's reliable serial link.
    &link_play_serial_reliable_table,
    // The song's file, its track records and the music stream's filling.
    &sound_win_midi_files_table,
    // The music's track events: the track reader and the stream-event writers.
    &sound_win_midi_events_table,
    // Palettes, the music entry points and the MIDI stream device.
    &sound_win_music_table,
    // The Windows release's sound effects, sound sets, sound device and movie buffer.
    &sound_win_effects_table,
    // The Windows release's settings in the registry and the path-zone rebuild.
    &sound_win_settings_zones_table,
    // The Windows dialogs: notices, options, the list, the level choice, player names.
    &dialogs_win_dialogs_table,
    // The Windows network set-up chain, identifier texts and window picture.
    &dialogs_win_network_setup_table,
    // The Windows network session layer and its message exchange.
    &dialogs_win_network_session_table,
    // The Windows network connection, role and host-session dialogs.
    &dialogs_win_connection_dialogs_table,
    // The Windows join-session dialog and its session search.
    &dialogs_win_join_table,
    // The DOS release's device layer: text screen, keyboard, timer and mouse.
    &dos_startup_devices_table,
    // The DOS data files, game folders, file routines and module loader.
    &dos_files_table,
    // The DOS platform layer: host probes, start-up and shut-down, memory, probes.
    &dos_platform_layer_table,
    // The DOS release's run-time library routines of known address.
    &dos_library_table,
    // The DOS session's object order completion, engage handler and data check.
    &dos_session_object_tail_table,
    // The DOS release's main routine, its fault handlers and the text-screen mode.
    &dos_startup_main_table,
    // The DOS release's serial link: UART driver, interrupt handler, connection steps.
    &dos_blitters_serial_table,
    // The DOS release's SVGA driver.
    &dos_svga_driver_table,
    // The DOS release's map tile view, video pages and image pixel order.
    &dos_tile_view_table,
    // The DOS release's turned and scaled images in both resolutions.
    &dos_turned_images_table,
    // The DOS release's banked SVGA page copy, drawing primitives and map overview copy.
    &dos_banked_primitives_table,
    // The DOS release's row-coded images on the banked SVGA screen.
    &dos_banked_images_table,
    // The DOS sound layer's start-up and shut-down, stream queries and fatal error.
    &dos_sound_start_table,
    &dos_sound_data_table,
    // The DOS release's sound effects, movie sound stream and music.
    &dos_sound_effects_table,
    // The DOS session's key poll, quit requests and small session pieces.
    &dos_session_keys_table,
    // The DOS session core's object moves.
    &dos_session_object_moves_table,
    // The DOS session's order executor.
    &dos_session_orders_table,
    // The DOS session's frame end on the page-flipped display.
    &dos_session_frame_flip_table,
    // The DOS session code's memory blocks, memory check and exits.
    &dos_session_memory_table,
    // The DOS session's join of a network game.
    &dos_session_network_join_table,
    // The DOS session body, by topic.
    &dos_session_startup_table,
    &dos_session_play_start_table,
    &dos_session_frame_steps_table,
    &dos_session_frame_keys_table,
    &dos_session_menus_end_table,
    &dos_session_fault_exits_table,
    &dos_session_front_end_table,
    &dos_session_link_screens_table,
};

template <class Pick>
std::vector<recomp::FunctionEntry> collect(Pick pick) {
  std::vector<recomp::FunctionEntry> out;
  for (const SubsystemFunctions* s : all_subsystems)
    for (std::span<const recomp::FunctionEntry> part : pick(*s)) out.insert(out.end(), part.begin(), part.end());
  return out;
}

}  // namespace

std::span<const SubsystemFunctions* const> subsystem_functions() { return all_subsystems; }

std::vector<recomp::FunctionEntry> windows_function_table() {
  return collect([](const SubsystemFunctions& s) { return s.windows; });
}

std::vector<recomp::FunctionEntry> dos_function_table() {
  return collect([](const SubsystemFunctions& s) { return s.dos; });
}

}  // namespace kolv
