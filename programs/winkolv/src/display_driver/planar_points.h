// The planar driver's pixels, dots, clipped lines and rectangle outlines.
#pragma once

#include "layout/layout.h"

namespace kolv {

void draw_rectangle_outline(CpuState& c);  // DOS only
void plot_view_pixel(CpuState& c);         // DOS only
template <class L> void plot_shaded_dot(CpuState& c);
void plot_relief_dot(CpuState& c);          // DOS only; the Windows copy returns
void plot_terrain_dot(CpuState& c);         // DOS only; the Windows copy returns
void plot_terrain_dot_banked(CpuState& c);  // DOS only; the Windows copy returns
template <class L> void draw_clipped_horizontal_line(CpuState& c);
template <class L> void draw_clipped_vertical_line(CpuState& c);

}  // namespace kolv
