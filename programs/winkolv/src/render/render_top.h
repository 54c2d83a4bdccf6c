// The top of the panel renderer: once per in-game frame the status bar and
// the side panel are brought up to date and presented.
#pragma once

#include "layout/layout.h"

namespace kolv {

template <class L> void draw_panels_frame(CpuState& c);

}  // namespace kolv
