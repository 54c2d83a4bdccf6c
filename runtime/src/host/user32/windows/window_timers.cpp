/*
 * Keeps the window timers as a list in the machine state: registering appends an entry, and the
 * message check turns due entries into queued timer messages.
 */
#include "host/user32/windows/window_timers.h"

#include <algorithm>
#include <chrono>

#include "host/user32/windows/message_queue.h"
#include "host/machine_state.h"

namespace recomp {

u32 register_window_timer(MachineState& m, MonotonicClock::time_point now, u32 window, u32 id, u32 interval_ms,
                          u32 timer_proc) {
  // Without a window the caller's id is ignored.
  if (window == 0) id = new_guest_handle(m.kernel32);
  // Removing first keeps one entry per window and id.
  remove_window_timer(m, window, id);
  const MonotonicClock::duration period = std::chrono::milliseconds(std::max<u32>(interval_ms, 10));
  m.window.window_timers.push_back({period, now + period, window, id, timer_proc});
  // The entry itself keeps id 0.
  return id == 0 ? 1 : id;
}

bool remove_window_timer(MachineState& m, u32 window, u32 id) {
  return std::erase_if(m.window.window_timers,
                       [&](const WindowTimer& t) { return t.window == window && t.id == id; }) != 0;
}

void post_due_main_window_timers(MachineState& m, MonotonicClock::time_point now) {
  WindowState& w = m.window;
  for (WindowTimer& timer : w.window_timers) {
    if (timer.window != 0 && timer.window != w.main_window) continue;
    if (timer.deadline > now) continue;
    // Counted from now, so a late check posts one message.
    timer.deadline = now + timer.period;
    post_message(m, window_message::timer, timer.id, timer.timer_proc);
  }
}

}  // namespace recomp
