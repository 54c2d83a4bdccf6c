// The Windows release's routines that stand where the DOS release's copy of
// the game's modules issues a DPMI, DOS, BIOS or mouse-driver interrupt: each
// keeps that interrupt's register contract.
#pragma once

#include "layout/layout.h"

namespace kolv {

// Memory blocks and files.
void alloc_memory_shim(CpuState& c);
void store_block_pointer(CpuState& c);
void store_block_pointer_from_esi(CpuState& c);
void take_block_pointer(CpuState& c);
void alloc_paragraphs_shim(CpuState& c);
void free_paragraphs_shim(CpuState& c);
void free_memory_shim(CpuState& c);
void write_shim(CpuState& c);
void close_file_block(CpuState& c);
void read_file_block(CpuState& c);
void seek_file_block(CpuState& c);
void get_psp_selector(CpuState& c);

// Messages, keys, the keyboard device, the mouse and the video mode.
void show_dollar_terminated_message(CpuState& c);
void key_pending_shim(CpuState& c);
void read_key_shim(CpuState& c);
void interrupt_handler_shim(CpuState& c);
void call_mouse_service(CpuState& c);
void set_video_mode_shim(CpuState& c);

}  // namespace kolv
