// Frame presentation: every finished frame is flipped to the screen with the
// pointer over it, and the window and the input devices are serviced between
// frames.
#pragma once

#include "layout/layout.h"

namespace kolv {

void is_alt_f4_down(CpuState& c);
void service_frame(CpuState& c);
void present_frame(CpuState& c);
void present_frame_twice(CpuState& c);

}  // namespace kolv
