#include "host/vga/vga.h"

#include "base/panic.h"

namespace recomp {

VgaState new_vga_state() { return VgaState{}; }

// The window is never switched on until the adapter is emulated, so these are
// reached only if that promise breaks.
u8 vga_window_read_byte(CpuState&, u32) {
  panic("the runtime doesn't have the planar VGA window yet");
}

void vga_window_write_byte(CpuState&, u32, u8) {
  panic("the runtime doesn't have the planar VGA window yet");
}

u32 read_video_window(CpuState& c, u32 address, unsigned count) {
  u32 value = 0;
  for (unsigned n = 0; n < count; ++n) value |= u32{vga_window_read_byte(c, address + n)} << (8 * n);
  return value;
}

void write_video_window(CpuState& c, u32 address, unsigned count, u32 value) {
  for (unsigned n = 0; n < count; ++n) vga_window_write_byte(c, address + n, static_cast<u8>(value >> (8 * n)));
}

bool write_vga_port(CpuState&, u16, unsigned, u32) { return false; }

std::optional<std::vector<u16>> vga_frame_to_rgb(CpuState&) {
  panic("the runtime can't show the DOS release's VGA screen yet");
}

std::string describe_vga_screen(CpuState&) { panic("the runtime can't show the DOS release's VGA screen yet"); }

}  // namespace recomp
