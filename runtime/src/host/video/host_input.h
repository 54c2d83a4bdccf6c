// Host keyboard, mouse and game-pad events turned into the game's input: the
// guest message queue of the Windows release, the shared key and button state
// that DirectInput and the DOS mouse driver read, and the keyboard
// controller's scan codes while the DOS release runs. The runtime's own
// hotkeys (frame counter, full screen) and the Alt tap that asks for the
// window's menu are taken here and never reach the game.
#pragma once

#include <optional>

#include "cpu/types.h"
#include "host/video/input_state.h"
#include "host/video/sdl_video.h"

namespace recomp {

struct CpuState;
struct MachineState;

// Applies one SDL event. Mouse positions and motion are already in the
// 640 x 480 picture's terms. A quit event ends the process with status 0.
void handle_host_event(CpuState& c, const sdl3::Event& event);

// The DirectInput code of an SDL scan code; none for keys without one.
std::optional<u8> sdl_scancode_to_input_code(u32 scancode);

// The virtual-key code of an SDL key code; none for keys the game doesn't get.
std::optional<u32> sdl_key_to_virtual_key(u32 keycode);

// Axes 0-3 are stored (-1 to 1); axes 4 and 5 are the left and right triggers
// (0 to 1), which press at 0.5 and let go below 0.3, and work the right and
// the left mouse button. Other axes are ignored.
void apply_gamepad_axis(CpuState& c, u32 axis, float value);

// South and East are the left and right mouse buttons, Start the Escape key,
// the d-pad the arrow keys; releasing Back asks for the window's menu, and
// pressing the right shoulder toggles the frame counter of a window. Other
// buttons do nothing.
void apply_gamepad_button(CpuState& c, u32 button, bool pressed);

// Moves the guest pointer by the game pad's sticks, scaled by the time since
// the previous call (at most a tenth of a second).
void update_gamepad_pointer(CpuState& c);

}  // namespace recomp
