// The display layer as the window and menu calls reach it: the game window,
// the event pump with its frame decision, and the in-game menu overlay.
//
// There is no display layer in this build yet, so every run behaves as a
// headless one: no window is opened, pumping takes no host events and
// presents nothing, the menu overlay never chooses, nothing is drawn with
// OpenGL or Glide, and the presentation's figures stay as they are.
#pragma once

#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "cpu/types.h"
#include "host/user32/windows/menu_state.h"

namespace recomp {

struct CpuState;
struct MachineState;

// The game window's display state, present once the game window exists.
struct VideoState {
  bool relative_mouse_mode = false;  // the host pointer is captured for relative motion
  float motion_remainder_x = 0.0f;   // sub-pixel motion not yet given to the game
  float motion_remainder_y = 0.0f;
  u32 held_mouse_buttons = 0;        // one bit per host button number
};

// What the presentation counts and sums up, read and reset by the script's
// fps step. The time spent asleep is the machine's `idle_seconds`.
struct PresentationStatistics {
  u64 frames_shown = 0;                   // DrawDibDraw raises it too
  u64 glide_swaps = 0;                    // counted while Glide output is open
  double drawing_seconds = 0.0;           // drawing 3D frames
  double two_d_seconds = 0.0;             // on 2D content
  double two_d_locks = 0.0;               // 2D surface locks
  double longest_frame_seconds = 0.0;
  double presenting_seconds = 0.0;        // putting frames on screen
  std::vector<float> frame_intervals_ms;  // between shown frames
  bool frame_counter_overlay = false;     // of the OpenGL window
};

// Whether the game window is drawn with OpenGL.
bool window_drawn_with_opengl(const MachineState& m);

// Whether Glide output is open.
bool glide_output_open(const MachineState& m);

// Opens the host window with its renderer; none in a headless run. The icon
// is used only when it is 64 x 64 RGBA (16,384 bytes).
std::optional<VideoState> create_game_window(std::string_view title, std::span<const u8> icon_rgba);

// Applies every pending host event and shows a frame when one is due; with no
// display state it returns at once and takes no host event.
void present_and_pump_events(CpuState& c);

// The in-game menu overlay, modal: the command id of the item the player
// chose, or none when the overlay was closed or nothing can be chosen.
std::optional<u32> run_menu_overlay(CpuState& c, std::string_view title, const std::vector<MenuItem>& items);

// For scripted runs: draws the menu once with its first choosable item marked
// and saves it as menu.png in the script's output folder; nothing is chosen.
// Does nothing without a display state.
void dump_menu_overlay(CpuState& c, std::string_view title, const std::vector<MenuItem>& items);

}  // namespace recomp
