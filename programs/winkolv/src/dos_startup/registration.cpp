// The translated routines of the DOS release's start-up, files and memory.
#include "core_services/empty_routine.h"
#include "dos_startup/angle.h"
#include "dos_startup/brightness_dos.h"
#include "dos_startup/data_files_dos.h"
#include "dos_startup/devices.h"
#include "dos_startup/dos_layer.h"
#include "dos_startup/fault_handlers.h"
#include "dos_startup/host_probes.h"
#include "dos_startup/locked_memory.h"
#include "dos_startup/main_routine.h"
#include "dos_startup/movie_entry.h"
#include "dos_startup/speed_probes.h"
#include "dos_startup/text_screen_return.h"
#include "function_tables.h"
#include "text/entry_traps.h"

namespace kolv {

// The device layer: text screen, keyboard, key reading, timer and mouse.
static constexpr recomp::FunctionEntry dos_devices_functions[] = {
    {Dos::park_text_cursor.address, &park_text_cursor},
    {Dos::report_com_port_types.address, &report_com_port_types},
    {Dos::print_com_port_line.address, &print_com_port_line},
    {Dos::show_mouse_status_texts.address, &show_mouse_status_texts},
    {Dos::format_debug_words.address, &format_debug_words},
    {Dos::copy_text_screen.address, &copy_text_screen},
    {Dos::show_debug_number.address, &show_debug_number},
    {Dos::keyboard_irq_handler.address, &keyboard_irq_handler},
    {Dos::acknowledge_keyboard_irq.address, &acknowledge_keyboard_irq},
    {Dos::acknowledge_keyboard_irq_copy.address, &acknowledge_keyboard_irq_copy},
    {Dos::read_bios_key_dos.address, &read_bios_key_dos},
    {Dos::take_key_word_dos.address, &take_key_word_dos},
    {Dos::wait_for_key_dos.address, &wait_for_key_dos},
    {Dos::wait_for_input_dos.address, &wait_for_input_dos},
    {Dos::flush_bios_keyboard_dos.address, &flush_bios_keyboard_dos},
    {Dos::translate_key_dos.address, &translate_key_dos},
    {Dos::check_control_hotkeys_dos.address, &check_control_hotkeys_dos},
    {Dos::set_timer_rate_dos.address, &set_timer_rate_dos},
    {Dos::install_timer_handler_dos.address, &install_timer_handler_dos},
    {Dos::restore_timer_handler_dos.address, &restore_timer_handler_dos},
    {Dos::wait_ticks_dos.address, &wait_ticks_dos},
    {Dos::game_tick_dos.address, &game_tick_dos},
    {Dos::timer_irq_handler_dos.address, &timer_irq_handler_dos},
    {Dos::call_mouse_driver.address, &call_mouse_driver},
    {Dos::init_mouse_dos.address, &init_mouse_dos},
    {Dos::shut_down_mouse_dos.address, &shut_down_mouse_dos},
};

// A row pairs a guest address with the C++ routine that stands for it. The routines share one
// signature, so the compiler accepts a row whose two halves do not belong together: exchanging
// acknowledge_keyboard_irq with its copy would build without complaint. Read both halves when a
// row is added or moved. The array's length is deduced, so a new row needs no count changed. The
// table itself is const, which in C++ keeps a name private to its source file unless it was first
// declared extern, so the declaration has to be visible above.
const SubsystemFunctions dos_startup_devices_table{
    "dos_startup devices",
    {dos_devices_functions},
    {},
};

// Data files by category, the game folders, the whole-file and handle
// routines, the saved-game code's file routines, the mouse event routine and
// the memory module's file routines and module loader.
static constexpr recomp::FunctionEntry dos_files_functions[] = {
    {Dos::open_data_file_dos.address, &open_data_file_dos},
    {Dos::data_file_exists_dos.address, &data_file_exists_dos},
    {Dos::data_file_exists_in_category_dos.address, &data_file_exists_in_category_dos},
    {Dos::open_data_stream_dos.address, &open_data_stream_dos},
    {Dos::open_file_with_retry.address, &open_file_with_retry},
    {Dos::open_stream_with_retry.address, &open_stream_with_retry},
    {Dos::save_name_buffer.address, &save_name_buffer},
    {Dos::restore_name_buffer.address, &restore_name_buffer},
    {Dos::open_data_file_dos_inside.address, &entry_inside_code<Dos::open_data_file_dos_inside>},
    {Dos::data_file_exists_dos_inside.address, &entry_inside_code<Dos::data_file_exists_dos_inside>},
    {Dos::enter_data_folder.address, &enter_data_folder},
    {Dos::enter_game_folder.address, &enter_game_folder},
    {Dos::enter_game_folder_inside.address, &entry_inside_code<Dos::enter_game_folder_inside>},
    {Dos::enter_category1_folder.address, &enter_category1_folder},
    {Dos::enter_category2_folder.address, &enter_category2_folder},
    {Dos::enter_shared_data_folder.address, &enter_shared_data_folder},
    {Dos::compose_drive_path_dos.address, &compose_drive_path_dos},
    {Dos::enter_category5_folder.address, &enter_category5_folder},
    {Dos::stay_in_current_folder.address, &stay_in_current_folder},
    {Dos::enter_priority_folder.address, &enter_priority_folder},
    {Dos::enter_or_create_subfolder.address, &enter_or_create_subfolder},
    {Dos::change_drive_and_folder.address, &change_drive_and_folder},
    {Dos::record_game_folder.address, &record_game_folder},
    {Dos::game_cd_present.address, &game_cd_present},
    {Dos::read_whole_open_file_dos.address, &read_whole_open_file_dos},
    {Dos::write_whole_file_dos.address, &write_whole_file_dos},
    {Dos::find_free_numbered_name.address, &find_free_numbered_name},
    {Dos::raise_break_signal.address, &raise_break_signal},
    {Dos::read_clock_into_edx.address, &read_clock_into_edx},
    {Dos::create_data_file_dos.address, &create_data_file_dos},
    {Dos::write_data_file_dos.address, &write_data_file_dos},
    {Dos::read_data_file_dos.address, &read_data_file_dos},
    {Dos::close_data_file_dos.address, &close_data_file_dos},
    {Dos::mouse_event_routine_dos.address, &mouse_event_routine_dos},
    {Dos::load_whole_data_file_dos.address, &load_whole_data_file_dos},
    {Dos::read_open_data_file_dos.address, &read_open_data_file_dos},
    {Dos::write_save_file_dos.address, &write_save_file_dos},
    {Dos::close_file_handle_dos.address, &close_file_handle_dos},
    {Dos::close_write_handle_dos.address, &close_write_handle_dos},
    {Dos::load_word_table_dos.address, &load_word_table_dos},
    {Dos::read_block_from_source.address, &read_block_from_source},
    {Dos::get_file_size.address, &get_file_size},
    {Dos::load_whole_file.address, &load_whole_file},
    {Dos::save_whole_file.address, &save_whole_file},
    {Dos::load_lx_module.address, &load_lx_module},
    {Dos::load_lx_module_page_step.address, &load_lx_module_page_step},
};

// Three rows, those ending in `_inside`, stand for addresses within another routine's code and
// take their function from entry_inside_code. That template is given the same entry as the address
// beside it, so a copied row has to be changed in two places. The module loader also has two rows,
// and they are not interchangeable: load_lx_module expects ESP at its finished frame, while
// load_lx_module_page_step expects one more dword pushed and the state of the page loop in EAX,
// ECX, EDI and EBP. mouse_event_routine_dos is listed here and not with the mouse driver's
// routines in the device table.
const SubsystemFunctions dos_files_table{
    "dos_files",
    {dos_files_functions},
    {},
};

// The bearing, the host probes, the DOS layer's start-up and shut-down, the
// movie entry, locked memory, the brightness table and the speed probes.
static constexpr recomp::FunctionEntry dos_platform_layer_functions[] = {
    {Dos::angle_between_points.address, &angle_between_points_dos},
    {Dos::probe_windows_version.address, &probe_windows_version},
    {Dos::release_time_slice.address, &release_time_slice},
    {Dos::end_critical_section_dos.address, &end_critical_section_dos},
    {Dos::special_date_code.address, &special_date_code_dos},
    {Dos::run_program_dos.address, &run_program_dos},
    {Dos::run_program_from_environment_dos.address, &run_program_from_environment_dos},
    {Dos::run_program_in_game_folder_dos.address, &run_program_in_game_folder_dos},
    {Dos::start_up_dos_layer.address, &start_up_dos_layer},
    {Dos::shut_down_dos_layer.address, &shut_down_dos_layer},
    {Dos::allocate_large_dos_block.address, &allocate_large_dos_block},
    {Dos::copy_interrupt_object_to_low_memory.address, &copy_interrupt_object_to_low_memory},
    {Dos::exit_with_fatal_message_dos.address, &exit_with_fatal_message_dos},
    {Dos::free_large_dos_block.address, &free_large_dos_block},
    {Dos::free_memory_blocks_dos.address, &free_memory_blocks_dos},
    {Dos::free_interrupt_object_block.address, &free_interrupt_object_block},
    {Dos::lock_region_counted.address, &lock_region_counted},
    {Dos::unlock_region_dos.address, &unlock_region_dos},
    {Dos::install_keyboard_handler_dos.address, &install_keyboard_handler_dos},
    {Dos::restore_keyboard_handler_dos.address, &restore_keyboard_handler_dos},
    {Dos::install_critical_error_handler_dos.address, &install_critical_error_handler_dos},
    {Dos::restore_critical_error_handler_dos.address, &restore_critical_error_handler_dos},
    {Dos::critical_error_handler_dos.address, &critical_error_handler_dos},
    {Dos::start_up_hook_dos.address, &empty_routine<Dos::start_up_hook_dos>},
    {Dos::spare_return_dos.address, &empty_routine<Dos::spare_return_dos>},
    {Dos::play_movie_dos.address, &play_movie_dos},
    {Dos::clear_both_video_pages.address, &clear_both_video_pages},
    {Dos::lock_linear_range.address, &lock_linear_range},
    {Dos::unlock_linear_range.address, &unlock_linear_range},
    {Dos::call_dpmi_entry_one.address, &call_dpmi_entry_one},
    {Dos::call_dpmi_entry_two.address, &call_dpmi_entry_two},
    {Dos::lock_memory_block.address, &lock_memory_block},
    {Dos::unlock_memory_block.address, &unlock_memory_block},
    {Dos::set_allocation_hook.address, &set_allocation_hook},
    {Dos::allocate_locked_block.address, &allocate_locked_block},
    {Dos::free_locked_block.address, &free_locked_block},
    {Dos::allocate_dos_memory_block_dos.address, &allocate_dos_memory_block_dos},
    {Dos::free_dos_memory_block_dos.address, &free_dos_memory_block_dos},
    {Dos::build_brightness_table.address, &build_brightness_table_dos},
    {Dos::apply_brightness_table.address, &apply_brightness_table_dos},
    {Dos::write_long_big_endian.address, &write_long_big_endian},
    {Dos::finish_word_big_endian.address, &finish_word_big_endian},
    {Dos::detect_cpu_type.address, &detect_cpu_type},
    {Dos::measure_cpu_speed.address, &measure_cpu_speed},
    {Dos::rate_video_memory_speed.address, &rate_video_memory_speed},
};

// In four rows the C++ function has a `_dos` ending that the address name lacks:
// angle_between_points, special_date_code, build_brightness_table and apply_brightness_table.
// Searching for one name alone will therefore miss the other. The two rows using empty_routine
// name their entry twice, once for the address and once as the template's argument, and both must
// agree. play_movie_dos belongs to this table although it ends by calling init_mouse_dos from the
// device table, so a change to the mouse set-up has to be checked against the movie's way back as
// well.
const SubsystemFunctions dos_platform_layer_table{"dos_startup platform layer", {dos_platform_layer_functions}, {}};

// The main routine, the fault machinery and the text-screen mode.
static constexpr recomp::FunctionEntry dos_startup_main_functions[] = {
    {Dos::dos_program_main.address, &dos_program_main},
    {Dos::quit_to_dos.address, &quit_to_dos},
    {Dos::print_start_help.address, &print_start_help},
    {Dos::install_fault_handlers.address, &install_fault_handlers},
    {Dos::install_signal_handlers.address, &install_signal_handlers},
    {Dos::set_fault_return_point.address, &set_fault_return_point},
    {fault_return_point_resume_address, &fault_return_point_resume},
    {Dos::jump_to_fault_point.address, &jump_to_fault_point},
    {Dos::null_code_trap.address, &null_code_trap},
    {Dos::null_code_trap_jump.address, &null_code_trap_jump},
    {Dos::set_text_screen_mode.address, &set_text_screen_mode},
};

// One row takes its address from a separate constant, fault_return_point_resume_address, and not
// from an entry of `Dos`; a search through the `Dos` entries will not lead to it. It sits beside
// set_fault_return_point and jump_to_fault_point, and the three should be read together before one
// of them is changed. null_code_trap and null_code_trap_jump are likewise two addresses with a
// routine each, so neither row replaces the other.
const SubsystemFunctions dos_startup_main_table{
    "DOS start-up: main routine and faults",
    {dos_startup_main_functions},
    {},
};

}  // namespace kolv
