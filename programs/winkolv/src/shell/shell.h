// The Windows release's application shell: one host function per routine,
// each over the Windows layout.
#pragma once

#include "layout/layout.h"

namespace kolv {

// Entry, game window and message pump.
void WinMain(CpuState& c);
void choose_language(CpuState& c);
void data_file_exists(CpuState& c);
void build_key_char_table(CpuState& c);
void map_char_to_scan_code(CpuState& c);
void start_game_window(CpuState& c);
void paint_window(CpuState& c);
void set_up_display(CpuState& c);
void pump_one_message(CpuState& c);

// Play sessions and their services; the processor family probe.
void run_start_session(CpuState& c);
void run_start_sequence(CpuState& c);
void run_level_from_menu(CpuState& c);
void start_level_session(CpuState& c);
void run_level_session(CpuState& c);
void level_session_filter(CpuState& c);
void level_session_handler(CpuState& c);
void apply_settings_to_game(CpuState& c);
void save_game_options(CpuState& c);
void run_dialog_by_selector(CpuState& c);
void show_dialog_165(CpuState& c);
void menu_command_to_number(CpuState& c);
void return_one(CpuState& c);
void clear_display_twice(CpuState& c);
void report_video_memory(CpuState& c);
void probe_processor_family(CpuState& c);
void store_processor_family(CpuState& c);

// The window procedure with its menu commands.
void game_window_procedure(CpuState& c);

// Key tests and small platform services.
void zero_hook(CpuState& c);
void seek_stream(CpuState& c);
void is_shift_down(CpuState& c);
void is_ctrl_down_filler(CpuState& c);
void is_ctrl_down(CpuState& c);
void is_alt_down(CpuState& c);
void is_f4_down(CpuState& c);
void print_message_win(CpuState& c);
void empty_hook(CpuState& c);
void flush_keys(CpuState& c);
void read_key_and_char(CpuState& c);

// Suspend and resume; music and settings.
void suspend_application(CpuState& c);
void resume_application(CpuState& c);
void restore_surfaces(CpuState& c);
void update_music_state(CpuState& c);
void pause_or_stop_music(CpuState& c);
void save_settings_and_check_movie_mode(CpuState& c);

// Data-file paths and streams; level name codes.
void run_game_session(CpuState& c);
void build_data_path_in_folder(CpuState& c);
void build_first_category_path(CpuState& c);
void build_second_category_path(CpuState& c);
void build_third_category_path(CpuState& c);
void build_fourth_category_path(CpuState& c);
void build_fifth_category_path(CpuState& c);
void build_sixth_category_path(CpuState& c);
void compose_level_folder_path(CpuState& c);
void append_text_to_folder_path(CpuState& c);
void append_file_name_to_path(CpuState& c);
void select_data_folder(CpuState& c);
void open_data_file_win(CpuState& c);
void data_file_exists_win(CpuState& c);
void create_data_file(CpuState& c);
void write_whole_data_file(CpuState& c);
void get_data_file_size(CpuState& c);
void read_whole_data_file(CpuState& c);
void read_data_file(CpuState& c);
void write_data_file(CpuState& c);
void close_data_file(CpuState& c);
void save_data_file_name(CpuState& c);
void restore_data_file_name(CpuState& c);
void read_elapsed_ms(CpuState& c);
void format_level_name(CpuState& c);
void clear_level_code_in_name(CpuState& c);

// Memory blocks, bitmap files, display modes.
void global_alloc_and_lock(CpuState& c);
void global_unlock_and_free(CpuState& c);
void alloc_global_block(CpuState& c);
void free_global_block(CpuState& c);
void open_dib_file(CpuState& c);
void read_dib_info(CpuState& c);
void record_display_mode(CpuState& c);

// Link messages, rotated images, pictures, the packed data-file reader.
void link_reset_state(CpuState& c);
void link_clear_peer_entries(CpuState& c);
void link_send_data(CpuState& c);
void link_send_framed(CpuState& c);
void link_send_data_message(CpuState& c);
void scan_polygon_edge(CpuState& c);
void draw_rotated_image(CpuState& c);
void draw_image_unrotated(CpuState& c);
void present_picture_win(CpuState& c);
void load_sized_data_file(CpuState& c);
void unpack_data_file(CpuState& c);
void init_lzss_stream(CpuState& c);
void lzss_next_byte(CpuState& c);
void lzss_put_byte(CpuState& c);
void lzss_copy_match(CpuState& c);
void lzss_decode(CpuState& c);

// Date code, bearing, point chains, stream refill; the exception report.
void special_date_code(CpuState& c);
void angle_between_points(CpuState& c);
void remove_collinear_points(CpuState& c);
void refill_stream_buffer(CpuState& c);
void record_exception(CpuState& c);
void report_exception(CpuState& c);

// Menu items and level lists.
void set_menu_item(CpuState& c);
void update_save_slot_menu(CpuState& c);
void update_level_menu(CpuState& c);
void add_column_text_to_list(CpuState& c);
void fill_level_list(CpuState& c);
void level_at_list_index(CpuState& c);
void select_level_record(CpuState& c);
void add_level_name_to_list(CpuState& c);

// Palette fades and the brightness table.
void clear_palette_fade(CpuState& c);
void set_fade_palette(CpuState& c);
void start_palette_fade(CpuState& c);
void step_palette_fade(CpuState& c);
void apply_brightness_table(CpuState& c);
void build_brightness_table(CpuState& c);

}  // namespace kolv
