// The information panel's picture in the planar image layout, and the route
// preview to the pointer.
#pragma once

#include "layout/layout.h"

namespace kolv {

template <class L> void build_planar_panel_image(CpuState& c);
template <class L> void preview_route_to_pointer(CpuState& c);

}  // namespace kolv
