// Dots, rectangles and lines clipped to the clip rectangle.
#pragma once

#include "layout/layout.h"

namespace kolv {

template <class L> void plot_clipped_dot(CpuState& c);
template <class L> void plot_clipped_dot_keep_registers(CpuState& c);
template <class L> void fill_clipped_rectangle(CpuState& c);
template <class L> void draw_clipped_line(CpuState& c);

}  // namespace kolv
