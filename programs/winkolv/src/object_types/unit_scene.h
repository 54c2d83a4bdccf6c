// The panel's unit scene: a living unit of the panel's type, drawn by the
// game's own object drawing.
#pragma once

#include "layout/layout.h"

namespace kolv {

template <class L> void draw_panel_unit_scene(CpuState& c);

}  // namespace kolv
