// The movie frame loop and its clock.
#pragma once

#include "layout/layout.h"

namespace kolv {

// DOS: EAX = options, EDX = time scale. Windows: stack (options, time
// scale). EAX = 0 played or stopped, 9 late (option bit 0), otherwise the
// error of a failed frame step.
template <class L>
void run_movie_frames(CpuState& c);

// The Windows release's movie clock: milliseconds of the game timer since
// the start, at the time scale.
void movie_clock_win(CpuState& c);

// Returns after 20 changes of the game's tick count.
void wait_20_ticks_dos(CpuState& c);

}  // namespace kolv
