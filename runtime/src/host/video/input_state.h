// The shared key and button state that DirectInput's device reads, the DOS
// mouse driver and the message check read, the game pad's state, and the
// input messages that change them.
#pragma once

#include <array>
#include <optional>
#include <vector>

#include "cpu/types.h"
#include "host/timers/timers.h"

namespace recomp {

struct MachineState;

// Codes 0-255 are DirectInput key codes (PC scan code set 1, bit 7 set for
// the keys sent after an 0xE0 prefix); 256 is the left mouse button, 257 the
// right one; 258 and 259 are never set.
inline constexpr u32 input_code_count = 260;
inline constexpr u32 left_button_code = 256;
inline constexpr u32 right_button_code = 257;
inline constexpr u8 input_down = 0x80;

struct InputState {
  // Releases held back until a reader has seen the press.
  std::vector<u64> release_pending;
  // 1: the code went down since a reader last looked at it.
  std::array<u8, input_code_count> pressed{};
  // 0x80 down, 0 up.
  std::array<u8, input_code_count> state{};
  // Left or right Alt went down and nothing else has yet.
  bool alt_alone = false;

  bool down(u32 code) const { return state[code] == input_down; }
};

// A press and its release both falling between two reads show as down to
// the first read and up to the next: the release waits while the press is
// unread.
void press_input_code(InputState& input, u32 code);
void release_input_code(InputState& input, u32 code);

// Applies the releases held back for codes whose press has been read since.
void release_unpressed_keys(InputState& input);

// The PC keyboard scan code (set 1) of a virtual-key code, with bit 7 set for
// an extended key that is sent after an 0xE0 prefix; none for a key without one.
std::optional<u8> virtual_key_to_scan_code(u32 virtual_key);

// Key down and up (0x100, 0x101) press and release the key of the
// virtual-key code in wParam; 0x201/0x202 and 0x204/0x205 the left and right
// buttons. Other messages leave the state as it is.
void apply_input_message(InputState& input, u32 message, u32 w_param);

// Moves the guest pointer (the host pointer on the 640 x 480 game screen) to
// (x, y), taken as unsigned and capped at 639 and 479: the Windows release's
// pointer bridge carries a position the game set itself over to the host, and
// SetCursorPos moves it. DirectInput's mouse reference moves along, so the
// jump is no motion; with a host button held, relative mouse mode goes on.
// (Defined with the host input.)
void warp_guest_pointer(MachineState& machine, u32 x, u32 y);

// An input event of the player's sources (host keys and buttons, the game
// pad, the automation script): applied to the shared state and, unless the
// DOS release runs, appended to the guest message queue.
void push_input_message(MachineState& machine, u32 message, u32 w_param, u32 l_param);

// Game-pad buttons by their SDL number.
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
  float axes[4] = {};       // left stick x and y, right stick x and y; -1 to 1
  bool trigger_on[2] = {};  // left, right
  u32 buttons = 0;          // the mouse buttons the pad holds: 1 left, 2 right
  MonotonicClock::time_point last_pointer_update{};
  float remainder_x = 0.0f;  // pointer motion below a pixel, kept for later
  float remainder_y = 0.0f;
};

}  // namespace recomp
