// The front end's hot-spot lists fitted to the display mode: the copy of the
// current mode's rectangles or list image, and the wrappers the mode
// switches call.
#pragma once

#include "layout/layout.h"

namespace kolv {

template <class L>
void load_menu_hotspot_layout(CpuState& c);
void copy_high_resolution_hotspot_rects(CpuState& c);
void copy_high_resolution_hotspot_lists(CpuState& c);
template <class L>
void refresh_menu_hotspots_on_high_resolution(CpuState& c);
template <class L>
void refresh_menu_hotspots_on_low_resolution(CpuState& c);

}  // namespace kolv
