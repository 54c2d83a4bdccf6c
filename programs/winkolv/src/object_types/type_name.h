// The picture of the panel's type, and the one type name the game rewrites.
#pragma once

#include "layout/layout.h"

namespace kolv {

template <class L> void draw_panel_type_name(CpuState& c);

}  // namespace kolv
