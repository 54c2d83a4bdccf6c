// The emulated VGA adapter as the execution core sees it: the planar video
// window at 0xA0000..0xAFFFF and the register ports.
//
// The adapter itself is not emulated yet: the planar window stays off, so
// guest memory in the window is plain memory, and no VGA port is taken.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "cpu/types.h"

namespace recomp {

struct CpuState;

struct VgaState {
  // Set while the emulated VGA is in a planar mode; guest memory accesses
  // that begin in 0xA0000..0xAFFFF then go through the window functions.
  bool planar_window_active = false;
};

inline constexpr u32 video_window_start = 0xA0000u;
inline constexpr u32 video_window_size = 0x10000u;

inline bool in_video_window(u32 address) { return address - video_window_start < video_window_size; }

VgaState new_vga_state();

// One byte of a guest read or write of the planar window.
u8 vga_window_read_byte(CpuState& c, u32 address);
void vga_window_write_byte(CpuState& c, u32 address, u8 value);

// 1 to 4 bytes through the window, byte by byte in ascending address order,
// assembled little-endian.
u32 read_video_window(CpuState& c, u32 address, unsigned count);
void write_video_window(CpuState& c, u32 address, unsigned count, u32 value);

// An OUT to the VGA registers; returns whether the port was one of theirs.
bool write_vga_port(CpuState& c, u16 port, unsigned width, u32 value);

// The DOS release's current screen as 640 x 480 pixels of 16 bits (5 red,
// 6 green, 5 blue), rows top first; none when the screen can't be shown yet.
std::optional<std::vector<u16>> vga_frame_to_rgb(CpuState& c);

// One line describing the current VGA or VBE screen: its mode and the colours
// in use.
std::string describe_vga_screen(CpuState& c);

}  // namespace recomp
