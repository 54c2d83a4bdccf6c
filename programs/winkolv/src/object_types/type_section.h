// The panel's type section: the picture or unit scene of the type the
// structure is about to deliver, with its part count.
#pragma once

#include "layout/layout.h"

namespace kolv {

template <class L> void draw_panel_type_section(CpuState& c);
template <class L> void draw_panel_type_picture(CpuState& c);

}  // namespace kolv
