// What the routines of the display driver share: the slots of the render
// driver table, calls through them, and the VGA's ports and registers as the
// DOS copies program them.
#pragma once

#include "layout/layout.h"

namespace kolv {

// Slots of the active render-driver table whose role the game's callers fix.
namespace slot {
enum : u32 {
  draw_image = 0,             // image CX at AX, BX
  draw_image_alt = 1,         // the same registers
  after_level_map_load = 8,   // the level's tile graphics
  fill_rectangle = 11,        // [AX, CX) x [BX, DX) in colour BP
  plot_point_dl = 14,         // the point AX, BX in colour DL
  plot_dot = 15,              // one dot at a view position, colour DL
  draw_horizontal_line = 16,  // AX, BX, length CX, colour DL; all registers kept
  draw_vertical_line = 17,
  refresh_after_setup = 18,
  interrupt_pointer = 19,     // the timer interrupt's pointer drawing
  pointer_background = 20,    // puts back and keeps the pixels under the pointer at AX, BX
  wait_frame_2 = 21,
  copy_video_page = 22,       // ESI, EDI = source and destination page
  show_screen = 23,           // shows the drawn page, waits AL ticks
  init_driver = 24,
  wait_frame = 25,
  draw_unclipped_line = 26,   // AX, BX - CX, DX in colour BP
  pointer_hand_off = 29,      // before a page is shown
  begin_direct_drawing = 32,
  convert_image_for_alternate_drivers = 33,
  plot_point = 34,            // a circle point AX, BX in colour DX
  plot_circle_point = 36,     // AX, BX, colour ECX
  draw_pulse_shape = 37,      // the minimap pulse of size BP around AX, BX
  convert_image_for_standard_drivers = 39,
};
}  // namespace slot

inline constexpr u32 driver_slots = 40;

// The guest address held in slot `k` of the active table.
template <class L>
u32 slot_routine(CpuState& c, u32 k) {
  return recomp::rd32(c, L::render_driver_table + 4 * k);
}

// A guest CALL through slot `k` of the active table; whether the caller goes
// on.
template <class L>
[[nodiscard]] bool call_slot(CpuState& c, u32 k, u32 return_address) {
  return recomp::call_guest_indirect(c, slot_routine<L>(c, k), return_address);
}

// In a routine's own body: a call through a slot that returns from the
// routine when the guest stack went elsewhere.
#define CALL_SLOT(L, c, k, return_address)                                  \
  do {                                                                      \
    if (!::kolv::call_slot<L>((c), (k), (return_address))) return;          \
  } while (0)

// The VGA's ports.
namespace vga {
inline constexpr u16 sequencer_index = 0x3C4, sequencer_data = 0x3C5;
inline constexpr u16 graphics_index = 0x3CE, graphics_data = 0x3CF;
inline constexpr u16 crtc_index = 0x3D4, crtc_data = 0x3D5;
inline constexpr u16 dac_write_index = 0x3C8, dac_data = 0x3C9;
inline constexpr u16 input_status = 0x3DA;
// Input status bits: display disabled (any blanking), vertical retrace.
inline constexpr u8 display_disabled = 1, vertical_retrace = 8;
// A word OUT to an index port: the index in the low byte, the value in the
// high byte. The map mask of all four planes, and of plane `p` alone.
inline constexpr u32 all_planes_mask = 0x0F02;
constexpr u32 map_mask(u32 planes) { return (planes & 0xFF) << 8 | 2; }

inline void out8(CpuState& c, u16 port, u32 value) { recomp::write_io_port(c, port, 1, value & 0xFF); }
inline void out16(CpuState& c, u16 port, u32 value) { recomp::write_io_port(c, port, 2, value & 0xFFFF); }
inline u8 in8(CpuState& c, u16 port) { return static_cast<u8>(recomp::read_io_port(c, port, 1)); }

// Selects a register of an index/data pair and reads it.
inline u8 read_register(CpuState& c, u16 index_port, u32 index) {
  out8(c, index_port, index);
  return in8(c, static_cast<u16>(index_port + 1));
}
}  // namespace vga

// The DOS planar pages: rows of 82 bytes, 200 rows.
inline constexpr u32 planar_row_bytes = 82;
inline constexpr u32 planar_page_bytes = 16400;

// The planar window as the display driver uses it (addresses of one plane;
// each byte holds four pixels, one in each plane).
namespace planar {
inline constexpr u32 latch_save_address = 0xA0000;          // the latches of interrupted drawing
inline constexpr u32 pointer_background_address = 0xA8030;  // 16 rows of 5 bytes under the pointer
inline constexpr u32 column_buffer_address = 0xA8080;       // 184 rows of 2 bytes of the map view
inline constexpr u32 blink_buffer_a_address = 0xA8080;      // 13 rows of 20 bytes (picture screens)
inline constexpr u32 tile_cache_address = 0xA81F0;          // 480 tile images of 64 bytes
inline constexpr u32 blink_buffer_b_address = 0xA9080;      // inside the tile cache
}  // namespace planar

// The flat address of a real-mode segment.
inline constexpr u32 segment_address(u32 segment) { return (segment & 0xFFFF) << 4; }

}  // namespace kolv
