// Multimedia timers as the service point sees them, and the flag that tells
// translated code to visit the service point.
#pragma once

#include <atomic>
#include <chrono>
#include <vector>

#include "cpu/types.h"

namespace recomp {

using MonotonicClock = std::chrono::steady_clock;

struct TimerEntry {
  MonotonicClock::duration period{};
  MonotonicClock::time_point next_deadline{};
  u32 id = 0;
  u32 callback = 0;   // guest address
  u32 user_data = 0;
  bool periodic = false;
};

struct TimerList {
  std::vector<TimerEntry> entries;
  u32 last_id = 0;
};

// Set by the timer ticker thread when the earliest deadline has passed; read
// by translated code at every loop back-edge; cleared by the service point.
extern std::atomic<u8> service_due;

// The earliest deadline, published for the ticker thread.
extern std::atomic<MonotonicClock::rep> published_timer_deadline;

// Recomputes and publishes the earliest deadline of the machine's timers.
void update_timer_deadline(TimerList& timers, bool dos_release_running);

}  // namespace recomp
