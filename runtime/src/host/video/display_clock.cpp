/*
 * Supplies one replaceable global clock, set at start-up to monotonic time and a sleep of the
 * calling thread.
 */
#include "host/video/display_clock.h"

#include <thread>

namespace recomp {

DisplayClock real_display_clock() {
  return {
      .now = [] { return MonotonicClock::now(); },
      .sleep = [](MonotonicClock::duration time) { std::this_thread::sleep_for(time); },
  };
}

DisplayClock display_clock = real_display_clock();

}  // namespace recomp
