// Circle outlines around map positions.
#pragma once

#include "layout/layout.h"

namespace kolv {

template <class L> void draw_circle(CpuState& c);
template <class L> void draw_dotted_circle(CpuState& c);
template <class L> void plot_map_circle_octants(CpuState& c);

}  // namespace kolv
