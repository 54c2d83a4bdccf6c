// The Windows release's platform start, shutdown and session exits.
#pragma once

#include "layout/layout.h"

namespace kolv {

void start_game_platform(CpuState& c);
void stop_game_platform(CpuState& c);
void enable_keyboard_handler(CpuState& c);
void disable_keyboard_handler(CpuState& c);
void quit_game_session(CpuState& c);
void abort_game_session(CpuState& c);
void clear_mouse_present_flag(CpuState& c);
void display_stub_pair(CpuState& c);

}  // namespace kolv
