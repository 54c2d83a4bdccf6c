// The DOS release's data files: the open and existence test by data
// category, the game folders and the folder of each category, the
// whole-file transfer, the thin file routines of the saved-game code, the
// data-file handle slots, the mouse event routine, and the file routines and
// module loader of the memory module.
#pragma once

#include "dos_library/kept_registers.h"
#include "layout/layout.h"

namespace kolv {

// Values of the library that the routines pass.
namespace dos_data_files {
inline constexpr u32 read_binary = 0x200;            // open: read-only, binary
inline constexpr u32 write_create_truncate = 0x261;  // open: write-only, create, truncate, binary
inline constexpr u32 write_permission = 0x1B0;       // read and write for owner and group
inline constexpr u32 create_permission = 0x380;      // owner read and write
inline constexpr u32 read_write_create = 0x262;      // open: read-write, create, truncate, binary
inline constexpr u32 save_permission = 0x180;
inline constexpr u32 name_buffer_size = 128;
inline constexpr u32 priority_category = 7;
inline constexpr u32 last_category = 8;
inline constexpr u32 subfolder_limit = 20;
inline constexpr u32 root_text_limit = 10;
inline constexpr u32 level_text_limit = 128;
inline constexpr u32 local_path_size = 144;
inline constexpr u32 numbered_name_limit = 100000;
inline constexpr u32 find_record_size = 44;
inline constexpr u32 break_signal = 7;
inline constexpr u32 word_table_words = 640;
inline constexpr u32 word_table_category = 3;
// Critical errors off the disc drive: the folder change is repeated this often.
inline constexpr u32 critical_error_repeats = 3;
}  // namespace dos_data_files

// Data-file open and existence test.
void open_data_file_dos(CpuState& c);
void data_file_exists_dos(CpuState& c);
void data_file_exists_in_category_dos(CpuState& c);
void open_data_stream_dos(CpuState& c);
void open_file_with_retry(CpuState& c);
void open_stream_with_retry(CpuState& c);
void save_name_buffer(CpuState& c);
void restore_name_buffer(CpuState& c);

// Game folders and the data-folder choice.
void enter_data_folder(CpuState& c);
void enter_game_folder(CpuState& c);
void enter_category1_folder(CpuState& c);
void enter_category2_folder(CpuState& c);
void enter_shared_data_folder(CpuState& c);
void compose_drive_path_dos(CpuState& c);
void enter_category5_folder(CpuState& c);
void stay_in_current_folder(CpuState& c);
void enter_priority_folder(CpuState& c);
void enter_or_create_subfolder(CpuState& c);
void change_drive_and_folder(CpuState& c);
void record_game_folder(CpuState& c);
void game_cd_present(CpuState& c);

// Whole-file transfer and small services.
void read_whole_open_file_dos(CpuState& c);
void write_whole_file_dos(CpuState& c);
void find_free_numbered_name(CpuState& c);
void raise_break_signal(CpuState& c);
void read_clock_into_edx(CpuState& c);

// File routines and the mouse event routine.
void create_data_file_dos(CpuState& c);
void write_data_file_dos(CpuState& c);
void read_data_file_dos(CpuState& c);
void close_data_file_dos(CpuState& c);
void mouse_event_routine_dos(CpuState& c);

// The data-file handle slots.
void load_whole_data_file_dos(CpuState& c);
void read_open_data_file_dos(CpuState& c);
void write_save_file_dos(CpuState& c);
void close_file_handle_dos(CpuState& c);
void close_write_handle_dos(CpuState& c);
void load_word_table_dos(CpuState& c);

// The memory module's file routines and module loader.
void read_block_from_source(CpuState& c);
void get_file_size(CpuState& c);
void load_whole_file(CpuState& c);
void save_whole_file(CpuState& c);
void load_lx_module(CpuState& c);
void load_lx_module_page_step(CpuState& c);

}  // namespace kolv
