// The end of a frame on the DOS release's page-flipped display.
#pragma once

#include "layout/layout.h"

namespace kolv {

// AL = the least number of timer ticks per frame (0 counts as 1).
void flip_and_wait_frame(CpuState& c);  // DOS only

}  // namespace kolv
