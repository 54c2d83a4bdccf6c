// The in-game menu, the screen reset around full-screen pages, the sound
// stop that goes with it, the event log's indicator with the play time, and
// the DOS release's keyboard flush.
#pragma once

#include "layout/layout.h"

namespace kolv {

template <class L> void stop_sounds_and_clear_ambient_flags(CpuState& c);
template <class L> void clear_screen_and_set_menu_origin(CpuState& c);
template <class L> void run_in_game_menu(CpuState& c);
template <class L> void draw_event_log_indicator(CpuState& c);
template <class L> void draw_elapsed_play_time(CpuState& c);
void flush_keyboard_if_requested(CpuState& c);  // DOS only

}  // namespace kolv
