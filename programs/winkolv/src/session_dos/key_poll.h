// The DOS session's key poll, the title screen's quit requests.
#pragma once

#include "layout/layout.h"

namespace kolv {

// CF set and AX = the waiting key word (cleared as it is read), or CF clear
// and AX = 0; may leave the session through the abort keys.
void poll_key(CpuState& c);
// The title screen's quit requests: the first asks with a sound, a second
// press inside the count does nothing, the count's end leaves the program.
void quit_request(CpuState& c);
void quit_request_alt(CpuState& c);
// The end of the count where the low resolution's path joins it: the game's
// sequence is left, then the program.
void quit_request_end(CpuState& c);

}  // namespace kolv
