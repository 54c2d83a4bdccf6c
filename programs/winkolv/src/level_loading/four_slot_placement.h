// The DOS release's older placement test, with its four slot rectangles in
// the start area.
#pragma once

#include "layout/layout.h"

namespace kolv {

// The start area at the second start position: its size from the corner
// (both edges inclusive), and the number of slot rectangles in it.
inline constexpr u32 four_slot_area_width = 160;
inline constexpr u32 four_slot_area_height = 256;
inline constexpr u16 four_slot_count = 4;
inline constexpr u32 slot_rectangle_size = 8;
// CX of the rectangle search when no rectangle holds the point.
inline constexpr u16 no_slot_rectangle = 0xFFFF;
// CL for the footprint's terrain test.
inline constexpr u8 four_slot_terrain_count = 5;

void check_placement_site_four_slots(CpuState& c);
void find_start_area_slot(CpuState& c);
void find_slot_rectangle(CpuState& c);

}  // namespace kolv
