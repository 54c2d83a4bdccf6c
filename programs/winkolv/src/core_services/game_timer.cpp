// The Windows release's game clock. The display layer's 14 ms multimedia
// timer calls the tick at the runtime's service points on the game thread;
// it only counts: frame ticks, the play-time clock (70 ticks a second, up to
// 9:59:59), countdowns and an alternating two-period countdown.
#include "core_services/game_timer.h"

namespace kolv {

namespace {

using W = Win;

constexpr u16 ticks_per_second = 70;
constexpr u32 last_play_second = 35999;

template <class T>
void add(CpuState& c, recomp::Global<T> g, int by) {
  put(c, g, get(c, g) + by);
}

}  // namespace

void game_timer_tick(CpuState& c) {
  recomp::function_entry(c, W::game_timer_tick);
  c.df = 0;
  recomp::push_all_registers(c);
  put(c, W::in_timer_callback, 1);
  add(c, W::tick_countdown, -1);
  add(c, W::ticks_since_frame, 1);
  add(c, W::graphics_ticks, 1);
  add(c, W::spare_tick_count, 1);
  add(c, W::session_ticks, 1);
  add(c, W::render_ticks, 1);
  add(c, W::click_ticks, 1);
  put(c, W::tick_phase, (get(c, W::tick_phase) + 1) & 0x1F);
  if (get(c, W::sound_cue_countdown) != 0) add(c, W::sound_cue_countdown, -1);

  if (get(c, W::display_layer_hold) == 0 && get(c, W::menu_active_flag) == 0) {
    add(c, W::play_time_ticks, 1);
    if (get(c, W::play_time_ticks) == ticks_per_second) {
      if (static_cast<i32>(get(c, W::play_time_seconds)) < static_cast<i32>(last_play_second))
        add(c, W::play_time_seconds, 1);
      put(c, W::play_time_ticks, 0);
    }
  }

  if (get(c, W::alternating_timer_enable) != 0 || get(c, W::alternating_timer_enable2) != 0) {
    add(c, W::alternating_timer, -1);
    if (get(c, W::alternating_timer) == 0) {
      put(c, W::alternating_timer, get(c, W::alternating_timer_reload));
      put(c, W::alternating_timer_reload, get(c, W::alternating_timer_reload) ^ 7);
    } else {
      put(c, W::alternating_timer_clear, 0);
    }
  }
  put(c, W::in_timer_callback, 0);
  recomp::pop_all_registers(c);
  recomp::guest_return(c);
}

}  // namespace kolv
