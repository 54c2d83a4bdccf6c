// The information panel's step in the frame: whether it stays open, where it
// lies on the screen, and the drawing of all its elements.
#pragma once

#include "layout/layout.h"

namespace kolv {

template <class L> void update_info_panel(CpuState& c);
template <class L> void compute_panel_screen_position(CpuState& c);
template <class L> void check_panel_on_screen(CpuState& c);
template <class L> void return_carry_clear(CpuState& c);

}  // namespace kolv
