// The DOS release's movie clock: milliseconds since the start of playback
// at time scale 1000, from the sound played or from the tick count.
#pragma once

#include "layout/layout.h"

namespace kolv {

void movie_clock(CpuState& c);
void movie_sound_clock_dos(CpuState& c);
void movie_tick_clock_dos(CpuState& c);

}  // namespace kolv
