// The emulated VGA adapter: the planar video window at 0xA0000..0xAFFFF, the
// sequencer, graphics controller, CRT controller and DAC ports, and the
// screen as a 640 x 480 picture.
//
// The DOS release draws in mode 13h (one byte a pixel at 0xA0000), in its
// unchained form with four planes behind the window chosen by the map mask,
// and in the VBE modes of the video BIOS with a linear or banked buffer.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <vector>

#include "cpu/types.h"

namespace recomp {

struct CpuState;
struct MachineState;

// The registers behind one data port, by index. A register never written is
// absent, and each reader has its own default for it.
struct VgaRegisterBank {
  std::array<u8, 256> value{};
  std::array<bool, 256> present{};

  u8 get(u8 index, u8 absent) const { return present[index] ? value[index] : absent; }
  void set(u8 index, u8 v) {
    value[index] = v;
    present[index] = true;
  }
};

struct VgaState {
  // Four planes of 64 KiB (plane p from p x 65536) while unchained mode is in
  // use, empty otherwise.
  std::vector<u8> planes;
  // The page shown until the last flip, as one byte a pixel.
  std::optional<std::vector<u8>> page_snapshot;
  VgaRegisterBank sequencer;  // data port 0x3C5
  VgaRegisterBank graphics;   // data port 0x3CF
  VgaRegisterBank crtc;       // data port 0x3D5
  u8 sequencer_index = 0, graphics_index = 0, crtc_index = 0;
  // 256 entries of red, green and blue, 6 bits each.
  std::array<std::array<u8, 3>, 256> palette{};
  u8 dac_write_index = 0, dac_read_index = 0, dac_component = 0;
  u64 dac_writes = 0;
  u32 width = 0, height = 0;  // 0: no graphics picture
  u32 linear_frame = 0;       // guest address of the picture's first byte
  u32 linear_buffer = 0;      // the 4 MiB of the VBE modes; 0 until needed
  u32 bank = 0;               // in 64 KiB
  u32 display_start = 0;      // bytes
  u32 latches = 0;            // plane 0 in bits 0-7 up to plane 3 in bits 24-31
  u16 mode = 3;               // 3, 0x13, 0x100 or 0x101
  // Set while unchained mode 13h is on: guest accesses that begin in the
  // window then go through the window functions.
  bool planar_window_active = false;
  // What the banked window held when it was loaded from its bank.
  std::vector<u8> window_loaded;
};

inline constexpr u32 video_window_start = 0xA0000u;
inline constexpr u32 video_window_size = 0x10000u;

// The frame memory of the VBE modes, at this physical address as the guest
// sees it.
inline constexpr u32 vbe_buffer_size = 0x400000u;
inline constexpr u32 vbe_physical_address = 0xE0000000u;

inline bool in_video_window(u32 address) { return address - video_window_start < video_window_size; }

// Text mode 3, a grey ramp of 64 steps in the DAC, the window off.
VgaState new_vga_state();

// One byte of a guest read or write of the planar window: reads load the
// latches, writes go to the planes the map mask selects.
u8 vga_window_read_byte(CpuState& c, u32 address);
void vga_window_write_byte(CpuState& c, u32 address, u8 value);

// 1 to 4 bytes through the window, byte by byte in ascending address order,
// assembled little-endian.
u32 read_video_window(CpuState& c, u32 address, unsigned count);
void write_video_window(CpuState& c, u32 address, unsigned count, u32 value);

// IN and OUT of the VGA registers; none or false when the port isn't theirs.
std::optional<u8> vga_port_read(CpuState& c, u16 port);
bool vga_port_write(CpuState& c, u16 port, unsigned width, u32 value);

// The DOS release's screen as 640 x 480 pixels of 16 bits (5 red, 6 green,
// 5 blue), rows top first: the graphics picture, or in text mode the text
// screen of 80 x 50 drawn as the Windows release's is; none in text mode of
// 25 rows or before a picture exists.
std::optional<std::vector<u16>> vga_frame_to_rgb(CpuState& c);

// One line describing the screen: mode, size, colours, planar registers.
std::string describe_vga(CpuState& c);
inline std::string describe_vga_screen(CpuState& c) { return describe_vga(c); }

// A guest frame was shown (a display-start change): the flip counter and the
// last frame instant that the window's presentation reads; with the "frames"
// trace, the time since the last frame is printed.
void count_guest_frame(CpuState& c);

// The banked window of the VBE modes is a copy of one 64 KiB stretch of the
// linear buffer: loaded from the bank, and its bytes that the game changed
// stored back before the bank changes and before each picture.
void store_banked_window(CpuState& c);
void load_banked_window(CpuState& c);

// Copies the page of unchained mode 13h that the current start address
// shows into `page_snapshot`, before the start address changes.
void snapshot_display_page(VgaState& vga);

}  // namespace recomp
