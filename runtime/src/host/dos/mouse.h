// The mouse driver of int 33h: reset, ranges, position and buttons, motion
// counters and the user handler that the device tick calls when the pointer
// moves or a button changes. Its input is the guest pointer on the 640 x 480
// game screen and the left and right buttons of the shared input state.
#pragma once

#include "cpu/types.h"

namespace recomp {

struct CpuState;
struct MachineState;

struct MouseDriver {
  bool motion_base_valid = false;
  i32 motion_base[2] = {};  // the pointer at the last read of the motion counters
  bool handler_on = false;
  u32 handler = 0;  // guest address
  u16 event_mask = 0;
  bool last_valid = false;  // the state at the last event delivery
  i32 last_position[2] = {};
  u32 last_buttons = 0;  // bit 0 left, bit 1 right
  i32 x_min = 0, x_max = 639, y_min = 0, y_max = 479;
  u32 mickey_ratio[2] = {8, 16};  // mickeys per 8 pixels
  i32 mickeys[2] = {};            // handed to the user handler so far
};

// The function in AX; false when it is not one the driver answers.
bool dos_mouse_call(CpuState& c);

// Calls the user handler when the pointer moved or a button changed since the
// last delivery and the handler's mask asks for it.
void deliver_mouse_events(CpuState& c);

// The guest pointer and the buttons (bit 0 left, bit 1 right) as the mouse
// driver reads them from the shared input state: a read applies the held-back
// releases first and marks the buttons' presses as seen, so a click that
// falls between two reads shows as down to the first and up to the next.
struct PointerReading {
  i32 x = 0, y = 0;
  u32 buttons = 0;
};
PointerReading read_pointer(MachineState& m);

}  // namespace recomp
