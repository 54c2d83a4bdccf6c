// Presses on the information panel: its buttons and arrows, and the drag
// that moves it over the map.
#pragma once

#include "layout/layout.h"

namespace kolv {

template <class L> void handle_info_panel_pointer(CpuState& c);
template <class L> void drag_info_panel(CpuState& c);
template <class L> void end_panel_drag(CpuState& c);

}  // namespace kolv
