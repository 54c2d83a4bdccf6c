// The translated routines of game sessions, the data archive and the data
// files, by release.
#include "data_files/ambient_sprites.h"
#include "data_files/archive.h"
#include "data_files/data_file_layer.h"
#include "data_files/event_reports.h"
#include "data_files/language.h"
#include "data_files/level_sound.h"
#include "data_files/messages.h"
#include "data_files/raised_areas.h"
#include "data_files/session_support.h"
#include "data_files/territory.h"
#include "data_files/timing.h"
#include "function_tables.h"

namespace kolv {

// Pairs the guest address of each translated routine with the host function that carries it out,
// as constant tables for the DOS and Windows releases. This first list is a variable template: for
// a release type L, a row takes its address from L and its function from the template instantiated
// with the same L, so one row serves both releases. Functions written for a single release go into
// the two plain lists after it. The object at the end joins the shared list with each release's
// own list under one subsystem name. A row needs a member of that name in both Dos and Win.
template <class L>
static constexpr recomp::FunctionEntry data_files_functions[] = {
    {L::archive_fill_buffer.address, &archive_fill_buffer<L>},
    {L::to_upper_char.address, &to_upper_char<L>},
    {L::archive_open.address, &archive_open<L>},
    {L::open_data_file.address, &open_data_file<L>},
    {L::data_file_in_archives.address, &data_file_in_archives<L>},
    {L::open_language_file.address, &open_language_file<L>},
    {L::seek_data_file.address, &seek_data_file<L>},
    {L::select_data_file_handle.address, &select_data_file_handle<L>},
    {L::close_data_files.address, &close_data_files<L>},
    {L::reset_marker_table.address, &reset_marker_table<L>},
    {L::set_up_language.address, &set_up_language<L>},
    {L::copy_name_string.address, &copy_name_string<L>},
    {L::copy_text_list.address, &copy_text_list<L>},
    {L::load_text_table.address, &load_text_table<L>},
    {L::install_keyboard_layout.address, &install_keyboard_layout<L>},
    {L::localise_level_names.address, &localise_level_names<L>},
    {L::copy_level_name_list.address, &copy_level_name_list<L>},
    {L::rename_world_levels.address, &rename_world_levels<L>},
    {L::localise_object_names.address, &localise_object_names<L>},
    {L::copy_object_type_names.address, &copy_object_type_names<L>},
    {L::load_object_text_table.address, &load_object_text_table<L>},
    {L::wait_120_frames.address, &wait_120_frames<L>},
    {L::restart_level_sound_and_music.address, &restart_level_sound_and_music<L>},
    {L::set_effect_channel_pan.address, &set_effect_channel_pan<L>},
    {L::start_up_game_sound.address, &start_up_game_sound<L>},
    {L::load_level_sound_set.address, &load_level_sound_set<L>},
    {L::select_level_music.address, &select_level_music<L>},
    {L::start_selected_music.address, &start_selected_music<L>},
    {L::apply_volume_settings.address, &apply_volume_settings<L>},
    {L::fetch_subject_entry_byte.address, &fetch_subject_entry_byte<L>},
    {L::capture_event_subject.address, &capture_event_subject<L>},
    {L::step_group_event_remark.address, &step_group_event_remark<L>},
    {L::report_event.address, &report_event<L>},
    {L::step_event_display.address, &step_event_display<L>},
    {L::step_info_panel_remark.address, &step_info_panel_remark<L>},
    {L::validate_event_subject.address, &validate_event_subject<L>},
    {L::clear_panel_frame_bytes.address, &clear_panel_frame_bytes<L>},
    {L::damage_raised_cell.address, &damage_raised_cell<L>},
    {L::check_right_cell_covered_here.address, &check_right_cell_covered_here<L>},
    {L::spawn_cell_burst.address, &spawn_cell_burst<L>},
    {L::spawn_collapse_effects.address, &spawn_collapse_effects<L>},
    {L::spawn_collapse_effect.address, &spawn_collapse_effect<L>},
    {L::fill_rubble_column.address, &fill_rubble_column<L>},
    {L::draw_all_raised_areas.address, &draw_all_raised_areas<L>},
    {L::compute_raised_cell_slices.address, &compute_raised_cell_slices<L>},
    {L::draw_raised_area.address, &draw_raised_area<L>},
    {L::record_raised_cell.address, &record_raised_cell<L>},
    {L::begin_raised_cells.address, &begin_raised_cells<L>},
    {L::draw_right_edge_column.address, &draw_right_edge_column<L>},
    {L::pick_right_edge_word.address, &pick_right_edge_word<L>},
    {L::draw_raised_top_cell.address, &draw_raised_top_cell<L>},
    {L::test_raised_cell_bit.address, &test_raised_cell_bit<L>},
    {L::clear_raised_cell_bit.address, &clear_raised_cell_bit<L>},
    {L::set_up_world_tile_words.address, &set_up_world_tile_words<L>},
    {L::apply_world_type_settings.address, &apply_world_type_settings<L>},
    {L::check_right_cell_covered.address, &check_right_cell_covered<L>},
    {L::draw_player_button_labels.address, &draw_player_button_labels<L>},
    {L::add_screen_message.address, &add_screen_message<L>},
    {L::scroll_screen_messages.address, &scroll_screen_messages<L>},
    {L::show_previous_message.address, &show_previous_message<L>},
    {L::show_next_message.address, &show_next_message<L>},
    {L::find_free_message_slot.address, &find_free_message_slot<L>},
    {L::count_screen_messages.address, &count_screen_messages<L>},
    {L::clear_screen_messages.address, &clear_screen_messages<L>},
    {L::draw_player_panel_button.address, &draw_player_panel_button<L>},
    {L::handle_message_area_click.address, &handle_message_area_click<L>},
    {L::draw_message_area.address, &draw_message_area<L>},
    {L::draw_message_line.address, &draw_message_line<L>},
    {L::side_territory_percent.address, &side_territory_percent<L>},
    {L::check_low_territory_cue.address, &check_low_territory_cue<L>},
    {L::check_high_territory_announcement.address, &check_high_territory_announcement<L>},
    {L::repeat_alert_cue.address, &repeat_alert_cue<L>},
    {L::start_alert_cue.address, &start_alert_cue<L>},
    {L::postpone_territory_announcement.address, &postpone_territory_announcement<L>},
    {L::arm_announcement_series.address, &arm_announcement_series<L>},
    {L::step_announcement_series.address, &step_announcement_series<L>},
    {L::arm_order_series.address, &arm_order_series<L>},
    {L::step_order_series.address, &step_order_series<L>},
    {L::play_alert_cue.address, &play_alert_cue<L>},
    {L::play_low_territory_cue.address, &play_low_territory_cue<L>},
    {L::exit_with_message.address, &exit_with_message<L>},
    {L::call_player_type_handler.address, &call_player_type_handler<L>},
    {L::clear_session_record_block.address, &clear_session_record_block<L>},
    {L::draw_text_line_at.address, &draw_text_line_at<L>},
    {L::release_object_from_structure.address, &release_object_from_structure<L>},
    {L::play_cut_scene_movie.address, &play_cut_scene_movie<L>},
    {L::begin_movie_path.address, &begin_movie_path<L>},
    {L::append_language_prefix.address, &append_language_prefix<L>},
    {L::append_movie_name.address, &append_movie_name<L>},
    {L::append_movie_extension.address, &append_movie_extension<L>},
    {L::adjust_camera_for_display_mode.address, &adjust_camera_for_display_mode<L>},
    {L::update_ambient_sprites.address, &update_ambient_sprites<L>},
    {L::step_ambient_sprite.address, &step_ambient_sprite<L>},
    {L::nearest_object_distance_sq.address, &nearest_object_distance_sq<L>},
    {L::schedule_ambient_sprites.address, &schedule_ambient_sprites<L>},
    {L::spawn_ambient_sprites.address, &spawn_ambient_sprites<L>},
    {L::test_spawn_terrain.address, &test_spawn_terrain<L>},
    {L::reset_paired_state_records.address, &reset_paired_state_records<L>},
};

// These rows name ordinary functions, so they take no template argument and read their addresses
// from Dos directly. A row like this cannot move to the shared list unless Win gains the same
// member and the function becomes a template over the release. One routine,
// handle_player_button_click, has an address in both releases but a separate body for each, so it
// is listed here with the _dos function and in the Windows list with the _win one. Keep a routine
// in one list per release: the shared list and this one are handed over together, and a second row
// would repeat its address.
static constexpr recomp::FunctionEntry data_files_dos_only[] = {
    {Dos::archive_read_file.address, &archive_read_file},
    {Dos::select_second_data_file_handle.address, &select_second_data_file_handle},
    {Dos::load_fixed_sound_list.address, &load_fixed_sound_list},
    {Dos::empty_event_stub.address, &empty_event_stub},
    {Dos::fill_rubble_column_alt.address, &fill_rubble_column_alt},
    {Dos::set_raised_cell_bit.address, &set_raised_cell_bit},
    {Dos::fill_map_border_frame.address, &fill_map_border_frame},
    {Dos::handle_player_button_click.address, &handle_player_button_click_dos},
    {Dos::run_with_both_driver_tables.address, &run_with_both_driver_tables},
    {Dos::append_timing_log_line.address, &append_timing_log_line},
    {Dos::grade_low_resolution_timings.address, &grade_low_resolution_timings},
    {Dos::grade_high_resolution_timings.address, &grade_high_resolution_timings},
    {Dos::write_timing_field.address, &write_timing_field},
    {Dos::write_grade_digit.address, &write_grade_digit},
    {Dos::time_driver_slot_10.address, &time_driver_slot_10},
    {Dos::time_driver_draw_image.address, &time_driver_draw_image},
    {Dos::time_driver_slot_7.address, &time_driver_slot_7},
    {Dos::probe_processor.address, &probe_processor},
};

// The Windows counterpart, with addresses taken from Win. The member name on the left and the
// function on the right are tied together only by the text of the row: both click handlers fit the
// same entry type, so pairing a Win address with the _dos function would still compile and would
// run the DOS body in the Windows release. Check both halves when copying a row from the list
// above. The array length is counted from the initialiser, so adding or removing a row needs no
// other change here, and constexpr means the rows are fixed at compile time, before any start-up
// code runs.
static constexpr recomp::FunctionEntry data_files_windows_only[] = {
    {Win::copy_numbered_level_names.address, &copy_numbered_level_names},
    {Win::handle_player_button_click.address, &handle_player_button_click_win},
    {Win::handle_player_button_click_for_recipient.address, &handle_player_button_click_for_recipient},
    {Win::draw_player_label.address, &draw_player_label},
    {Win::step_group_orders.address, &step_group_orders},
    {Win::local_side_owns_structure_type_8.address, &local_side_owns_structure_type_8},
};

// The braces are read by position: the name, then the DOS group, then the Windows group, each with
// the shared list first and the release's own list second. Nothing but this order tells the
// releases apart, so exchanging the groups would attach DOS addresses to the Windows release. For
// handle_player_button_click, the DOS group supplies the row ending in the _dos function and the
// Windows group the row ending in the _win function, while archive_open comes from the shared
// template in both. The lists are static, so other source files reach them through this object; a
// further list has to be named here to take effect.
const SubsystemFunctions data_files_table{
    "game sessions and data files",
    {data_files_functions<Dos>, data_files_dos_only},
    {data_files_functions<Win>, data_files_windows_only},
};

}  // namespace kolv
