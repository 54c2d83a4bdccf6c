// The planar driver's rectangles and lines.
#pragma once

#include "layout/layout.h"

namespace kolv {

void fill_exact_rectangle_planar(CpuState& c);         // DOS only
void fill_row_coloured_rectangle_planar(CpuState& c);  // DOS only
void draw_line_planar(CpuState& c);                    // DOS only
void fill_rectangle_planar(CpuState& c);               // DOS only

}  // namespace kolv
