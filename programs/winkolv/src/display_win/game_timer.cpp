// The game timer. The runtime marks the timer due on its ticker thread and
// runs the callback on the game thread at a service point.
#include "display_win/game_timer.h"

#include "display_win/directx.h"

namespace kolv {
namespace {

using L = Win;
using recomp::rd32;
using recomp::return_point;

inline constexpr u32 period_ms = 14;
inline constexpr u32 resolution_ms = 5;
inline constexpr u32 periodic = 1;  // TIME_PERIODIC

}  // namespace

// A TIMECALLBACK: five stdcall arguments (id, message, user data, two
// reserved), removed on return.
void game_timer_callback(CpuState& c) {
  recomp::function_entry(c, L::game_timer_callback);
  const u32 id = stack_argument(c, 1);
  GUEST_CALL(c, L::game_timer_tick, return_point(L::game_timer_callback, 1));
  put(c, L::game_tick_count, get(c, L::game_tick_count) + 1);
  put(c, L::last_timer_event_id, id);
  c.eax = id;
  recomp::guest_return(c, 20);
}

void start_game_timer(CpuState& c) {
  recomp::function_entry(c, L::start_game_timer);
  if (get(c, L::game_timer_running) == 0) {
    GUEST_CALL_IMPORT(c, L::import_time_set_event, return_point(L::start_game_timer, 1), period_ms, resolution_ms,
                      L::game_timer_callback.address, 0, periodic);
    put(c, L::game_timer_id, c.eax);
    put(c, L::game_timer_running, 1);
  }
  recomp::guest_return(c);
}

void stop_game_timer(CpuState& c) {
  recomp::function_entry(c, L::stop_game_timer);
  if (get(c, L::game_timer_running) != 0) {
    GUEST_CALL_IMPORT(c, L::import_time_kill_event, return_point(L::stop_game_timer, 1), get(c, L::game_timer_id));
  }
  put(c, L::game_timer_running, 0);
  recomp::guest_return(c);
}

}  // namespace kolv
