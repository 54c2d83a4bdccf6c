// The clock that the window, frame pacing and the game pad read, and the
// sleep of frame pacing. The program uses the monotonic clock; tests put a
// clock of their own here.
#pragma once

#include <functional>

#include "host/timers/timers.h"

namespace recomp {

struct DisplayClock {
  std::function<MonotonicClock::time_point()> now;
  std::function<void(MonotonicClock::duration)> sleep;
};

DisplayClock real_display_clock();

extern DisplayClock display_clock;

}  // namespace recomp
