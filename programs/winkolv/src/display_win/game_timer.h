// The game timer: a periodic multimedia timer of 14 ms whose callback runs
// the game's timer tick and counts the ticks.
#pragma once

#include "layout/layout.h"

namespace kolv {

void game_timer_callback(CpuState& c);
void start_game_timer(CpuState& c);
void stop_game_timer(CpuState& c);

}  // namespace kolv
