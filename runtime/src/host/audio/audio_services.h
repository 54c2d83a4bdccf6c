// The sound host and the game pad as the message check and the automation
// script reach them.
//
// There is no sound host in this build yet, so every run behaves as one
// without an audio device or a game pad: pushing audio and moving the pointer
// by the stick do nothing, the sound peaks stay 0, and a recording can't be
// made. The game pad's buttons and axes, as the script gives them, already
// turn into the input they stand for.
#pragma once

#include <string>
#include <string_view>

#include "cpu/types.h"

namespace recomp {

struct CpuState;

// Where CD-audio music files lie and when each source applies.
struct AudioTrackSource {
  std::string_view path;  // relative to the game folder; its last component is the files' stem
  u32 guest_address;
  u32 guest_value;
};

// Mixes the sound channels, MIDI and CD-track output and pushes it into the
// host audio stream.
void pump_audio(CpuState& c);

// Moves `pointer_x` and `pointer_y` by the game pad's stick, scaled by the
// time since the previous call.
void update_gamepad_pointer(CpuState& c);

// Game-pad buttons by their number.
namespace gamepad_button {
inline constexpr u32 south = 0;
inline constexpr u32 east = 1;
inline constexpr u32 back = 4;
inline constexpr u32 start = 6;
inline constexpr u32 right_shoulder = 10;
inline constexpr u32 dpad_up = 11;
inline constexpr u32 dpad_down = 12;
inline constexpr u32 dpad_left = 13;
inline constexpr u32 dpad_right = 14;
}  // namespace gamepad_button

struct GamepadState {
  float axes[4] = {};           // left stick x and y, right stick x and y; -1 to 1
  bool trigger_on[2] = {};      // left, right
  u32 held_mouse_buttons = 0;   // the mouse buttons the pad holds: 1 left, 2 right
};

// Axes 0-3 are stored; axes 4 and 5 are the left and right triggers (0 to 1),
// which switch on at 0.5 and off at 0.3. The left trigger is the right mouse
// button. Other axes are ignored.
void apply_gamepad_axis(CpuState& c, u32 axis, float value);

// South is the left mouse button, East the right one, Start the Escape key
// and the d-pad the arrow keys; releasing Back asks for the window's menu and
// pressing the right shoulder toggles the frame-counter overlay of the OpenGL
// window. Other buttons do nothing.
void apply_gamepad_button(CpuState& c, u32 button, bool pressed);

// The highest levels of the sound effects and of the music since their last
// reset; the sound output raises them.
struct SoundPeaks {
  float sound = 0.0f;
  float music = 0.0f;
};

// Records the next `seconds` of sound output (44,100 frames a second) and
// writes them as a WAV file at `path`, replacing a recording under way.
void start_sound_recording(CpuState& c, const std::string& path, double seconds);

}  // namespace recomp
