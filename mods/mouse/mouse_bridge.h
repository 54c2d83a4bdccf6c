// The host pointer bridge: the Windows release's mouse update, replaced so
// that the game's pointer sits where the player's mouse is on the 640 x 480
// game screen, and a position the game sets itself moves the host pointer.
#pragma once

#include "cpu/cpu_state.h"

namespace kolv::mouse_bridge {

// The function-table entry of the game's mouse update. Runs the game's own
// update for the device read, the buttons and the result, then puts the host
// pointer's position (4 units a pixel, clamped to the game's box, a bound
// that the game gave as a negative word being negative) in place of the
// position and motion it computed. A box that is disordered even so stops
// the game. EAX is the update's result.
void update_mouse_from_host(recomp::CpuState& c);

// Forgets the position the bridge wrote last, as at program start.
void forget_written_position();

}  // namespace kolv::mouse_bridge
