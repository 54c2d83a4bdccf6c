/*
 * Binds each service slot the automation script reaches to the runtime's real function, in a table
 * that callers go through instead of calling those functions directly.
 */
#include "host/script/script_services.h"

#include "host/audio/audio_services.h"
#include "host/pc/pc_devices.h"
#include "host/vga/vga.h"
#include "host/video/display_services.h"
#include "host/video/screen_capture.h"

namespace recomp {

ScriptHostServices real_script_host_services() {
  return {
      .now = [] { return MonotonicClock::now(); },
      .capture_game_frame = capture_game_frame,
      .capture_wide_frame = capture_wide_frame,
      .read_gl_window = read_gl_window,
      .window_drawn_with_opengl = window_drawn_with_opengl,
      .glide_output_open = glide_output_open,
      .vga_frame_to_rgb = vga_frame_to_rgb,
      .describe_vga_screen = describe_vga_screen,
      .queue_keyboard_scan_code = queue_keyboard_scan_code,
      .queue_keyboard_scan_code_at = queue_keyboard_scan_code_at,
      .start_sound_recording = start_sound_recording,
      .queue_dialog_action = queue_dialog_action,
  };
}

// Filled during dynamic initialization, so a static initializer in another source file that runs
// earlier would find empty functions, and calling one throws std::bad_function_call.
ScriptHostServices script_host_services = real_script_host_services();

}  // namespace recomp
