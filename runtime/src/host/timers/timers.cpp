#include "host/timers/timers.h"

#include <limits>

namespace recomp {

std::atomic<u8> service_due{0};
std::atomic<MonotonicClock::rep> published_timer_deadline{std::numeric_limits<MonotonicClock::rep>::max()};

// The ticker thread that turns the published deadline into `service_due`
// comes with the sound and device host; until then a deadline is only
// published.
void update_timer_deadline(TimerList& timers, bool dos_release_running) {
  auto earliest = MonotonicClock::time_point::max();
  for (const TimerEntry& t : timers.entries)
    if (t.next_deadline < earliest) earliest = t.next_deadline;
  if (dos_release_running) {
    const auto soon = MonotonicClock::now() + std::chrono::milliseconds(1);
    if (soon < earliest) earliest = soon;
  }
  published_timer_deadline.store(earliest.time_since_epoch().count(), std::memory_order_release);
}

}  // namespace recomp
