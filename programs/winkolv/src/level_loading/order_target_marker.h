// The order-target marker: an animated image at the point or on the object
// that the last pointer order named, drawn for as long as its countdown runs.
#pragma once

#include "layout/layout.h"

namespace kolv {

template <class L> void draw_order_target_marker(CpuState& c);
// The Windows release's entry inside it: the image comes from the stack.
void draw_order_target_marker_at_point(CpuState& c);

}  // namespace kolv
