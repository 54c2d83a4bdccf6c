// The DOS platform layer's start-up and shut-down, its DOS memory blocks,
// the low-memory copy of the real-mode interrupt object, the lock list and
// the keyboard and critical-error vectors.
#pragma once

#include "layout/layout.h"

namespace kolv {

// The selector of the real-mode interrupt object (a 16-bit object of the
// image), its size, and the DOS block it is copied into.
inline constexpr u16 real_mode_object_selector = 0x1010;
inline constexpr u32 real_mode_object_size = 0x1040;
inline constexpr u32 real_mode_object_paragraphs = 0x105;
// The large DOS block of the game's buffers, in paragraphs.
inline constexpr u32 large_dos_block_paragraphs = 0x3625;

void start_up_dos_layer(CpuState& c);
void shut_down_dos_layer(CpuState& c);
void allocate_large_dos_block(CpuState& c);
void copy_interrupt_object_to_low_memory(CpuState& c);
void exit_with_fatal_message_dos(CpuState& c);
void free_large_dos_block(CpuState& c);
void free_memory_blocks_dos(CpuState& c);
void free_interrupt_object_block(CpuState& c);
void lock_region_counted(CpuState& c);
void unlock_region_dos(CpuState& c);
void install_keyboard_handler_dos(CpuState& c);
void restore_keyboard_handler_dos(CpuState& c);
void install_critical_error_handler_dos(CpuState& c);
void restore_critical_error_handler_dos(CpuState& c);
void critical_error_handler_dos(CpuState& c);

}  // namespace kolv
