// Multimedia timers as the service point sees them, and the flag that tells
// translated code to visit the service point.
//
// Timer callbacks always run on the game thread, at a service point. A ticker
// thread only watches the clock: it wakes every millisecond and raises
// `service_due` once the earliest deadline, published by the game thread, has
// passed.
#pragma once

#include <atomic>
#include <chrono>
#include <vector>

#include "cpu/types.h"

namespace recomp {

struct CpuState;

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
  std::vector<TimerEntry> entries;  // in creation order
  u32 last_id = 0;                  // ids are 1, 2, 3, ... and never reused
};

// Set by the timer ticker thread when the earliest deadline has passed; read
// by translated code at every loop back-edge; cleared by the service point.
extern std::atomic<u8> service_due;

// The earliest deadline, published for the ticker thread; the largest value
// when nothing is due.
extern std::atomic<MonotonicClock::rep> published_timer_deadline;

// Recomputes and publishes the earliest deadline of the machine's timers (no
// later than 1 ms from now while the DOS release runs, whose devices need a
// steady beat) and starts the ticker thread on first use.
void update_timer_deadline(TimerList& timers, bool dos_release_running);

// The body of timeSetEvent: reads uDelay, lpTimeProc, dwUser and fuEvent from
// the guest stack (ESP+4, +12, +16, +20), adds a timer and returns its id.
u32 add_multimedia_timer(CpuState& c);

// The body of timeKillEvent: removes every timer with the id at ESP+4 and
// returns 0, also when there is none.
u32 remove_multimedia_timer(CpuState& c);

}  // namespace recomp
