// The shared key and button state that DirectInput's device read, the DOS
// mouse driver and the message check read, and the input messages that change
// it.
#pragma once

#include <bitset>
#include <optional>

#include "cpu/types.h"

namespace recomp {

struct MachineState;

struct InputState {
  std::bitset<256> keys_down;  // by PC scan code; bit 7 of the code marks an extended key
  bool left_button = false;
  bool right_button = false;
};

// The PC keyboard scan code (set 1) of a virtual-key code, with bit 7 set for
// an extended key that is sent after an 0xE0 prefix; none for a key without one.
std::optional<u8> virtual_key_to_scan_code(u32 virtual_key);

// Key down and up (0x100, 0x101) mark the key of the virtual-key code in
// wParam; 0x201/0x202 and 0x204/0x205 press and release the left and right
// buttons. Other messages leave the state as it is.
void apply_input_message(InputState& input, u32 message, u32 w_param);

// Moves the guest pointer (the host pointer on the 640 x 480 game screen) to
// (x, y), taken as unsigned and capped at 639 and 479: the Windows release's
// pointer bridge carries a position the game set itself over to the host.
// DirectInput's mouse reference and the window's relative pointer mode follow
// the move once they exist.
void warp_guest_pointer(MachineState& machine, u32 x, u32 y);

// An input event of the player's sources (host keys and buttons, the game
// pad, the automation script): applied to the shared state and, unless the
// DOS release runs, appended to the guest message queue.
void push_input_message(MachineState& machine, u32 message, u32 w_param, u32 l_param);

}  // namespace recomp
