// The map markers on the sprite draw list, and the map items' rating
// overlay.
#pragma once

#include "layout/layout.h"

namespace kolv {

template <class L>
void add_map_markers_to_draw_list(CpuState& c);
template <class L>
void draw_map_item_values(CpuState& c);

}  // namespace kolv
