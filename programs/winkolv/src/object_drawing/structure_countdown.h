// The label over a working structure: the minutes and seconds its work
// still takes, or "*:**" when it cannot work.
#pragma once

#include "layout/layout.h"

namespace kolv {

template <class L> void draw_structure_countdown_label(CpuState& c);

}  // namespace kolv
