// The Windows release's game timer tick.
#pragma once

#include "layout/layout.h"

namespace kolv {

void game_timer_tick(CpuState& c);

}  // namespace kolv
