// The status display: the game clock's numbers in the sidebar and, per
// side, a count and a bar in the status bar, each redrawn only when its
// value changed.
#pragma once

#include "layout/layout.h"

namespace kolv {

template <class L> void update_status_display(CpuState& c);
template <class L> void draw_status_bar(CpuState& c);
// Windows only: the address inside the bar routine, whose bytes read as a
// far return.
void status_bar_inner_far_return(CpuState& c);

}  // namespace kolv
