// The translated routines of the DOS release's start-up, files and memory.
#include "core_services/empty_routine.h"
#include "dos_startup/angle.h"
#include "dos_startup/brightness_dos.h"
#include "dos_startup/dos_layer.h"
#include "dos_startup/host_probes.h"
#include "dos_startup/locked_memory.h"
#include "dos_startup/movie_entry.h"
#include "dos_startup/speed_probes.h"
#include "function_tables.h"

namespace kolv {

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

const SubsystemFunctions dos_platform_layer_table{"dos_startup platform layer", {dos_platform_layer_functions}, {}};

}  // namespace kolv
