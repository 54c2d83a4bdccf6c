// The side panel's gauge: a frame picture across the panel and a row of
// one-pixel columns in it, filled from the left by a first and a second
// amount measured against a total.
#pragma once

#include "layout/layout.h"

namespace kolv {

template <class L> void draw_panel_gauge(CpuState& c);

}  // namespace kolv
