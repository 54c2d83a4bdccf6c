/*
 * Keeps the guest's multimedia timers and lets translated code learn cheaply that one is due.
 * Adding or removing a timer edits the list, then republishes the minimum deadline as one atomic
 * tick count, so the ticker thread compares numbers and needs no lock on the list. Whoever changes
 * a deadline has to publish again afterwards.
 */
#include "host/timers/timers.h"

#include <algorithm>
#include <limits>
#include <mutex>
#include <system_error>
#include <thread>

#include "cpu/guest_memory.h"
#include "host/machine_state.h"
#include "base/panic.h"

namespace recomp {

std::atomic<u8> service_due{0};
std::atomic<MonotonicClock::rep> published_timer_deadline{std::numeric_limits<MonotonicClock::rep>::max()};

namespace {

[[noreturn]] void timer_ticker() {
  for (;;) {
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
    const auto now = MonotonicClock::now().time_since_epoch().count();
    // The flag is raised again on each pass while the published deadline lies in the past;
    // clearing it without publishing a later deadline quiets it for about a millisecond.
    if (now >= published_timer_deadline.load(std::memory_order_acquire))
      service_due.store(1, std::memory_order_relaxed);
  }
}

void start_timer_ticker() {
  static std::once_flag started;
  std::call_once(started, [] {
    try {
      std::thread(timer_ticker).detach();
    } catch (const std::system_error&) {
      panic("failed to spawn thread");
    }
  });
}

}  // namespace

void update_timer_deadline(TimerList& timers, bool dos_release_running) {
  // With no timers this maximum is published as it stands, a tick count the clock doesn't reach.
  auto earliest = MonotonicClock::time_point::max();
  for (const TimerEntry& t : timers.entries)
    if (t.next_deadline < earliest) earliest = t.next_deadline;
  if (dos_release_running) {
    const auto soon = MonotonicClock::now() + std::chrono::milliseconds(1);
    if (soon < earliest) earliest = soon;
  }
  published_timer_deadline.store(earliest.time_since_epoch().count(), std::memory_order_release);
  start_timer_ticker();
}

u32 add_multimedia_timer(CpuState& c) {
  MachineState& m = *c.machine;
  const u32 delay_ms = rd32(c, c.esp + 4);
  const u32 callback = rd32(c, c.esp + 12);
  const u32 user_data = rd32(c, c.esp + 16);
  const u32 flags = rd32(c, c.esp + 20);

  TimerEntry entry;
  entry.id = ++m.timers.last_id;
  // A delay of 0 counts as 1 ms, which keeps the first deadline ahead of the current time.
  entry.period = std::chrono::milliseconds(std::max(delay_ms, 1u));
  entry.next_deadline = MonotonicClock::now() + entry.period;
  entry.callback = callback;
  entry.user_data = user_data;
  entry.periodic = (flags & 1) != 0;  // TIME_PERIODIC; the callback is always a function
  m.timers.entries.push_back(entry);
  update_timer_deadline(m.timers, m.dos_release_running);
  return entry.id;
}

u32 remove_multimedia_timer(CpuState& c) {
  MachineState& m = *c.machine;
  const u32 id = rd32(c, c.esp + 4);
  std::erase_if(m.timers.entries, [id](const TimerEntry& t) { return t.id == id; });
  // Without this the ticker would keep signalling for the deadline of a timer that is gone.
  update_timer_deadline(m.timers, m.dos_release_running);
  return 0;  // TIMERR_NOERROR
}

}  // namespace recomp
