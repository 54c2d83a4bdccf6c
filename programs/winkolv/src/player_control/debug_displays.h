// The debug displays of the in-game frame: the computer player's view of its
// units, a two-digit debug number and a statistics line.
#pragma once

#include "layout/layout.h"

namespace kolv {

template <class L> void draw_unit_debug_display(CpuState& c);
template <class L> void format_debug_number(CpuState& c);
template <class L> void draw_statistics_line(CpuState& c);

}  // namespace kolv
