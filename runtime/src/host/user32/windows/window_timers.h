// Window timers (SetTimer and KillTimer). The main window's timers, and those
// made without a window, fire in the message check; a dialog's timers fire in
// its dialog loop.
#pragma once

#include "cpu/types.h"
#include "host/timers/timers.h"

namespace recomp {

struct MachineState;

// Makes or replaces the timer (window, id) firing every `interval_ms` (at
// least 10 ms) from `now`. Without a window the id is a fresh handle. Gives
// the id, or 1 when it is 0.
u32 register_window_timer(MachineState& m, MonotonicClock::time_point now, u32 window, u32 id, u32 interval_ms,
                          u32 timer_proc);

// Removes every timer of the window with the id; whether there was one.
bool remove_window_timer(MachineState& m, u32 window, u32 id);

// Posts WM_TIMER (id, timer procedure) for every timer of no window or of the
// main window that is due at `now`, in list order, and sets its next deadline
// one period after `now`: at most one message per timer, missed periods are
// not made up.
void post_due_main_window_timers(MachineState& m, MonotonicClock::time_point now);

}  // namespace recomp
