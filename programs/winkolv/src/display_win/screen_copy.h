// Saving and restoring the screen picture: the 640 x 480 drawing surface
// copied into a packed buffer and back, and the kept picture put back on
// both buffers of the flip chain.
#pragma once

#include "layout/layout.h"

namespace kolv {

void copy_screen_to_buffer(CpuState& c);
void copy_buffer_to_screen(CpuState& c);
void restore_saved_screen(CpuState& c);

}  // namespace kolv
