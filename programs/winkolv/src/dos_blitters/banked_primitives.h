// The high-resolution driver's drawing on the banked 640-wide SVGA pages:
// the page copy, points, runs, rectangles and lines, and the map overview
// copy. Video memory is reached through the 64 KiB window at 0xA0000; each
// routine sets the bank of its first byte and steps to the neighbouring bank
// when the window offset wraps.
#pragma once

#include "layout/layout.h"

namespace kolv {

// The fields of `SvgaScreenWindow`: a byte, then dwords from +1.
namespace svga_screen_window {
constexpr u32 lines400 = 0, left = 1, top = 5, copy_remaining = 37;
}

inline constexpr u32 svga_window_base = 0xA0000;
inline constexpr u32 svga_row_bytes = 640;

void blit_to_banked_svga(CpuState& c);
void plot_point_svga(CpuState& c);
void read_point_svga(CpuState& c);
void plot_block_2x2_svga(CpuState& c);
void fill_row_svga(CpuState& c);
void fill_column_svga(CpuState& c);
void fill_rectangle_svga(CpuState& c);
void fill_rectangle_svga_rows(CpuState& c);
void draw_line_svga(CpuState& c);
void draw_map_overview_svga(CpuState& c);

}  // namespace kolv
