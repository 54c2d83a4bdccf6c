// The SVGA driver's access to the display adapter: the video BIOS call, the
// indexed registers, the hidden DAC register and the BIOS wrappers.
#pragma once

#include "layout/layout.h"

namespace kolv {

void call_video_bios(CpuState& c);
void read_vga_register(CpuState& c);
void write_vga_register(CpuState& c);
void modify_vga_register(CpuState& c);
void copy_video_bios_bytes(CpuState& c);
void test_vga_register_bits(CpuState& c);
void test_vga_register(CpuState& c);
void reset_hidden_dac_sequence(CpuState& c);
void open_hidden_dac_register(CpuState& c);
void set_bios_video_mode(CpuState& c);
void call_video_bios_ax_bx(CpuState& c);
void read_vesa_current_mode(CpuState& c);

}  // namespace kolv
