// Pixels of the minimap at screen points: the point is taken relative to
// the clip rectangle's top-left corner (the minimap's rectangle while its
// pulses are drawn) and handed to the minimap's own pixel routines, which
// clip against the minimap.
#pragma once

#include "layout/layout.h"

namespace kolv {

template <class L> void plot_minimap_pixel_at_screen_point(CpuState& c);
template <class L> void read_minimap_pixel_at_screen_point(CpuState& c);

}  // namespace kolv
