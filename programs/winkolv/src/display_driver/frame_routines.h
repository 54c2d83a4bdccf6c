// The requested random sound and the Windows release's blink image.
#pragma once

#include "layout/layout.h"

namespace kolv {

template <class L> void play_requested_random_sound(CpuState& c);
void set_blink_image(CpuState& c);  // Windows only

}  // namespace kolv
