// The statistics screens at the end of a single-player level: the level
// complete screen with the score, the rating and the stored result, and the
// level failed screen with its choice between giving up (CF = 1) and
// playing the level again (CF = 0).
#pragma once

#include "layout/layout.h"

namespace kolv {

template <class L>
void show_level_complete_screen(CpuState& c);
template <class L>
void show_level_failed_screen(CpuState& c);

}  // namespace kolv
