// The two tables of translated functions, one per release, assembled from
// the subsystems' registrations.
#pragma once

#include <span>
#include <vector>

#include "cpu/function_table.h"

namespace kolv {

// One subsystem's registrations: lists of entries per release.
struct SubsystemFunctions {
  const char* name;
  std::vector<std::span<const recomp::FunctionEntry>> dos;
  std::vector<std::span<const recomp::FunctionEntry>> windows;
};

// The subsystems' registrations, each defined in its directory, and those of
// the hand-written replacements (mods/).
extern const SubsystemFunctions game_library_table;
extern const SubsystemFunctions shell_table;
extern const SubsystemFunctions display_win_table;
extern const SubsystemFunctions core_services_table;
extern const SubsystemFunctions session_win_table;
extern const SubsystemFunctions data_files_table;
extern const SubsystemFunctions text_table;
extern const SubsystemFunctions display_driver_table;
extern const SubsystemFunctions orders_table;
extern const SubsystemFunctions map_table;
extern const SubsystemFunctions routes_table;
extern const SubsystemFunctions effects_table;
extern const SubsystemFunctions object_types_table;
extern const SubsystemFunctions object_geometry_table;
extern const SubsystemFunctions object_orders_table;
extern const SubsystemFunctions object_actions_table;
extern const SubsystemFunctions object_state_table;
extern const SubsystemFunctions object_movement_table;
extern const SubsystemFunctions state_handlers_table;
extern const SubsystemFunctions state_sequences_table;
extern const SubsystemFunctions object_update_table;
extern const SubsystemFunctions shots_table;
extern const SubsystemFunctions movers_table;
extern const SubsystemFunctions impacts_table;
extern const SubsystemFunctions object_drawing_table;
extern const SubsystemFunctions level_graphics_table;
extern const SubsystemFunctions spans_table;
extern const SubsystemFunctions render_table;
extern const SubsystemFunctions span_loops_dos_table;
extern const SubsystemFunctions span_loops_win_table;
extern const SubsystemFunctions pictures_table;
extern const SubsystemFunctions level_loading_table;
extern const SubsystemFunctions saved_games_table;
extern const SubsystemFunctions front_end_menus_table;
// The front end's menu buttons and slot texts.
extern const SubsystemFunctions front_end_handlers_slot_texts_table;
extern const SubsystemFunctions main_menu_table;
extern const SubsystemFunctions in_game_panels_table;
extern const SubsystemFunctions front_end_handlers_frame_table;
// The sound menu's music switch, volumes and sound-setting handlers.
extern const SubsystemFunctions front_end_handlers_sound_table;
// The slot list's handlers and the description's typing.
extern const SubsystemFunctions front_end_handlers_slot_list_table;
// The sound menus.
extern const SubsystemFunctions sound_menus_table;
// The front end's display settings and hot-spot shifting.
extern const SubsystemFunctions front_end_handlers_display_table;
// The slot list: drawing, cursor moves and the load question.
extern const SubsystemFunctions front_end_handlers_slot_drawing_table;
// The front-end screens: picture loader, screen loop, stereo pairs.
extern const SubsystemFunctions front_end_screens_loop_table;
// The front end's start-up screen and its message line.
extern const SubsystemFunctions front_end_screens_start_screen_table;
// The options screens.
extern const SubsystemFunctions options_screens_table;
extern const SubsystemFunctions front_end_screens_link_rows_table;
extern const SubsystemFunctions front_end_screens_link_fields_table;
extern const SubsystemFunctions front_end_screens_serial_port_table;
extern const SubsystemFunctions front_end_screens_link_screen_table;
extern const SubsystemFunctions front_end_screens_game_start_table;
extern const SubsystemFunctions front_end_screens_modem_handshake_table;
extern const SubsystemFunctions ai_decisions_upkeep_table;
extern const SubsystemFunctions ai_decisions_job_groups_table;
extern const SubsystemFunctions front_end_screens_link_handshake_table;
extern const SubsystemFunctions ai_decisions_holding_table;
// The computer player's group scans, rate, budget and region steps.
extern const SubsystemFunctions ai_decisions_tick_steps_table;
extern const SubsystemFunctions ai_decisions_errands_table;
// The computer player's tick sequence and its own steps.
extern const SubsystemFunctions ai_decisions_tick_table;
// The computer player's strength census and territory worth.
extern const SubsystemFunctions ai_tasks_census_table;
// The computer player's task forces and the unit tasks' upkeep steps.
extern const SubsystemFunctions ai_tasks_task_forces_table;
// The in-game frame's palette pulse, counters and list rebuild trigger.
extern const SubsystemFunctions player_control_frame_table;
extern const SubsystemFunctions player_control_side_link_table;
extern const SubsystemFunctions player_control_chat_menu_table;
extern const SubsystemFunctions player_control_selection_keys_table;
extern const SubsystemFunctions player_control_label_table;
extern const SubsystemFunctions player_control_pointer_table;
extern const SubsystemFunctions player_control_pointer_intent_table;
extern const SubsystemFunctions player_control_cycle_lists_table;
// The computer player's work unit jobs and reinforcements.
extern const SubsystemFunctions ai_shared_unit_jobs_table;
// The computer player's production choice and structure sites.
extern const SubsystemFunctions ai_production_routines;
// The computer player's unit records, region lookup and unit orders.
extern const SubsystemFunctions ai_units_routines;
// The computer player's region steps, flag sweep and spare-group test.
extern const SubsystemFunctions ai_shared_region_steps_table;
// The computer player's level set-up and its territory passes.
extern const SubsystemFunctions ai_setup_routines;
// The computer player's deferred orders, unit strength and unit task pipeline.
extern const SubsystemFunctions ai_tasks_unit_tasks_table;
// The event log and its playback, territory strength sums, type rating.
extern const SubsystemFunctions ai_tasks_event_log_table;
// The debug displays, the DOS start-up switches and the detail level.
extern const SubsystemFunctions player_control_debug_switch_table;
// The animated map cells and the ambient sound loops.
extern const SubsystemFunctions player_control_cell_sound_table;
// The 16-bit CRC of a memory block.
extern const SubsystemFunctions link_play_checksums_table;
// Minimap pixels at screen points, the message recipient, side 1's
// structure queues, the prompt line and the structure cycling.
extern const SubsystemFunctions level_loading_panel_helpers_table;
// The map item table: slots, creation, lookup, removal, block lists, marks.
extern const SubsystemFunctions map_items_table_table;
// The map items' pass of the frame: animation, pulses, fuses and sprites.
extern const SubsystemFunctions map_items_frame_table;
// The route network's nearest points and route choice, the route line and
// the destination marker.
extern const SubsystemFunctions level_loading_routes_table;
// The level map set-up, the start-of-level reset, the animated cell list,
// the scaled divisor and the offset tables.
extern const SubsystemFunctions level_loading_map_table;
// The level's data files, the event log's set-up and the session and
// step-table start values.
extern const SubsystemFunctions level_loading_data_table;
extern const SubsystemFunctions link_play_lockstep_table;
extern const SubsystemFunctions link_play_network_link_table;
extern const SubsystemFunctions link_play_messages_table;
extern const SubsystemFunctions link_play_game_module_table;
extern const SubsystemFunctions link_play_link_state_table;
// The message line and the message panel's buttons.
extern const SubsystemFunctions level_loading_message_line_table;
// Alliances between the sides of a linked game and the alliance orders.
extern const SubsystemFunctions level_loading_alliances_table;
// The DOS release's four-slot placement test.
extern const SubsystemFunctions level_loading_four_slot_placement_table;
extern const SubsystemFunctions link_play_windows_table;
// The movie file: streaming, header accessors, palette fades and start-up.
extern const SubsystemFunctions movies_file_table;
// The movie frames: block pictures, frame chunks, output, stepping, the loop.
extern const SubsystemFunctions movies_frames_table;
extern const SubsystemFunctions link_play_serial_reliable_table;
// The song's file, its track records and the music stream's filling.
extern const SubsystemFunctions sound_win_midi_files_table;
// The music's track events: the track reader and the stream-event writers.
extern const SubsystemFunctions sound_win_midi_events_table;
// Palettes, the music entry points and the MIDI stream device.
extern const SubsystemFunctions sound_win_music_table;
// The Windows release's sound effects, sound sets, sound device and movie buffer.
extern const SubsystemFunctions sound_win_effects_table;
// The Windows release's settings in the registry and the path-zone rebuild.
extern const SubsystemFunctions sound_win_settings_zones_table;
// The Windows dialogs: notices, options, the list, the level choice, player names.
extern const SubsystemFunctions dialogs_win_dialogs_table;
extern const SubsystemFunctions movies_table;
extern const SubsystemFunctions dialogs_win_network_setup_table;
// The Windows network session layer and its message exchange.
extern const SubsystemFunctions dialogs_win_network_session_table;
// The Windows network connection, role and host-session dialogs.
extern const SubsystemFunctions dialogs_win_connection_dialogs_table;
// The Windows join-session dialog and its session search.
extern const SubsystemFunctions dialogs_win_join_table;
extern const SubsystemFunctions mouse_bridge_table;
// The DOS release's device layer: text screen, keyboard, timer and mouse.
extern const SubsystemFunctions dos_startup_devices_table;
extern const SubsystemFunctions dos_files_table;
// The DOS platform layer: host probes, start-up and shut-down, memory, probes.
extern const SubsystemFunctions dos_platform_layer_table;
// The DOS release's run-time library routines of known address.
extern const SubsystemFunctions dos_library_table;
// The DOS session's object order completion, engage handler and data check.
extern const SubsystemFunctions dos_session_object_tail_table;
// The DOS release's main routine, its fault handlers and the text-screen mode.
extern const SubsystemFunctions dos_startup_main_table;
// The DOS release's serial link: UART driver, interrupt handler, connection steps.
extern const SubsystemFunctions dos_blitters_serial_table;
extern const SubsystemFunctions dos_svga_driver_table;
extern const SubsystemFunctions dos_tile_view_table;
// The DOS release's turned and scaled images in both resolutions.
extern const SubsystemFunctions dos_turned_images_table;
// The DOS release's banked SVGA page copy, drawing primitives and map overview copy.
extern const SubsystemFunctions dos_banked_primitives_table;
// The DOS release's row-coded images on the banked SVGA screen.
extern const SubsystemFunctions dos_banked_images_table;
extern const SubsystemFunctions dos_sound_start_table;
extern const SubsystemFunctions dos_sound_data_table;
// The DOS release's sound effects, movie sound stream and music.
extern const SubsystemFunctions dos_sound_effects_table;
// The DOS session's key poll, quit requests and small session pieces.
extern const SubsystemFunctions dos_session_keys_table;
// The DOS session core's object moves.
extern const SubsystemFunctions dos_session_object_moves_table;
// The DOS session's order executor.
extern const SubsystemFunctions dos_session_orders_table;
// The DOS session's frame end on the page-flipped display.
extern const SubsystemFunctions dos_session_frame_flip_table;
// The DOS session code's memory blocks, memory check and exits.
extern const SubsystemFunctions dos_session_memory_table;
// The DOS session's join of a network game.
extern const SubsystemFunctions dos_session_network_join_table;
extern const SubsystemFunctions dos_session_startup_table;
extern const SubsystemFunctions dos_session_play_start_table;
extern const SubsystemFunctions dos_session_frame_steps_table;
extern const SubsystemFunctions dos_session_frame_keys_table;
extern const SubsystemFunctions dos_session_menus_end_table;
extern const SubsystemFunctions dos_session_fault_exits_table;
extern const SubsystemFunctions dos_session_front_end_table;
extern const SubsystemFunctions dos_session_link_screens_table;

// Every subsystem's registrations, in subsystem order.
std::span<const SubsystemFunctions* const> subsystem_functions();

// The release's table: every subsystem's entries in subsystem order.
std::vector<recomp::FunctionEntry> windows_function_table();
std::vector<recomp::FunctionEntry> dos_function_table();

}  // namespace kolv
