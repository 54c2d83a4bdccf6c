// The guest input queue, the message check through which the Windows release
// gives the host control once per frame, and calls of the window procedure.
#pragma once

#include <optional>

#include "cpu/types.h"
#include "host/user32/windows/window_state.h"

namespace recomp {

struct CpuState;
struct MachineState;

// Appends a message at the back of the queue; nothing is merged or dropped.
void post_message(MachineState& m, u32 message, u32 w_param, u32 l_param);

// Bit 0 of the remove flags of PeekMessageA.
inline constexpr u32 pm_remove = 1;

// The message check: steps the script, pumps host events and presents, moves
// the game-pad pointer, feeds the sound output, posts due timers, opens the
// window menu when asked, and then writes the front message into the 28-byte
// MSG record at `msg` (taking it off the queue for PM_REMOVE). Gives the
// message written, or none for an empty queue (the record is left alone).
std::optional<QueuedMessage> take_message(CpuState& c, u32 msg, u32 remove_flags);

// The same with the Win32 answer: 1 when a message was written, else 0.
inline u32 check_messages(CpuState& c, u32 msg, u32 remove_flags) {
  return take_message(c, msg, remove_flags) ? 1 : 0;
}

// The guest window procedure called with (main window, message, wParam,
// lParam); its EAX, or 0 without a registered procedure.
u32 call_window_procedure(CpuState& c, u32 message, u32 w_param, u32 l_param);

// Milliseconds since the machine was built, kept to 32 bits: the time of MSG
// records and of timer procedure calls.
u32 milliseconds_since_start(const MachineState& m);

}  // namespace recomp
