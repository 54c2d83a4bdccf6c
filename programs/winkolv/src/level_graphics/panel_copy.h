// The panel screen copies: the side-panel picture and the bottom-bar
// picture brought to the screen once per drawn frame. The DOS release
// writes its planar VGA page in low resolution and its banked SVGA screen
// in high resolution, copying only the areas whose refresh counters fire;
// the Windows release hands whole rectangles to the display layer.
#pragma once

#include "layout/layout.h"

namespace kolv {

template <class L> void show_panel_areas_low(CpuState& c);
void show_panel_areas_high_dos(CpuState& c);
void show_panel_areas_high_win(CpuState& c);
void copy_panel_rows_high_dos(CpuState& c);
void copy_panel_rows_high_win(CpuState& c);
void copy_bottom_bar_high_dos(CpuState& c);
void copy_bottom_bar_high_win(CpuState& c);
void redraw_dirty_panel_regions(CpuState& c);
void write_side_panel_rows(CpuState& c);
void write_bottom_strip(CpuState& c);
void copy_panel_rows_low_win(CpuState& c);
void copy_bottom_bar_low_win(CpuState& c);

// The refresh counters of the screen areas, by their place among the nine.
namespace panel_area {
inline constexpr u32 bottom_bar = 0;
inline constexpr u32 subject_picture = 1;
inline constexpr u32 gauge = 3;
inline constexpr u32 subject_plate = 4;
inline constexpr u32 upper_values = 5;
inline constexpr u32 lower_values = 6;
inline constexpr u32 monitor = 7;
inline constexpr u32 whole_panel = 8;
}  // namespace panel_area

// Consumes one bit of an area's refresh counter: the counter is shifted
// right by one and stored back, the shifted value left in AL and the bit
// shifted out in CF, which says whether the area is copied.
template <class L>
bool consume_refresh_bit(CpuState& c, u32 area) {
  const u32 at = L::panel_refresh_counters + area;
  const u8 old = recomp::rd8(c, at);
  recomp::wr8(c, at, old >> 1);
  recomp::set_al(c, old >> 1);
  c.cf = old & 1;
  return c.cf != 0;
}

}  // namespace kolv
