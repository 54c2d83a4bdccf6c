// One or two small shapes side by side, drawn into the span destination
// with transparent zero bytes: 4 x 5 each, 8 x 10 in high resolution.
#pragma once

#include "layout/layout.h"

namespace kolv {

template <class L> void draw_shape_pair(CpuState& c);

}  // namespace kolv
