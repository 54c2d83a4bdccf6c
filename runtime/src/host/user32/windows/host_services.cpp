/*
 * Binds the host services to the functions that do the work, and the clock and sleep to the steady
 * clock and the calling thread.
 */
#include "host/user32/windows/host_services.h"

#include <thread>

#include "host/audio/audio_services.h"
#include "host/script/script_player.h"
#include "host/video/host_input.h"

namespace recomp {

WindowHostServices real_window_host_services() {
  return {
      .step_script = step_automation_script,
      .present_and_pump = present_and_pump_events,
      .move_gamepad_pointer = update_gamepad_pointer,
      .push_audio = pump_audio,
      .open_game_window = create_game_window,
      .show_menu = run_menu_overlay,
      .save_menu_picture = dump_menu_overlay,
      .now = [] { return MonotonicClock::now(); },
      .sleep = [](MonotonicClock::duration time) { std::this_thread::sleep_for(time); },
  };
}

// Filled during static initialisation, so initialisers in other source files can't count on it
// being ready.
WindowHostServices window_host_services = real_window_host_services();

}  // namespace recomp
