// The text screen that the game goes back to after a fault or at its end.
#pragma once

#include "layout/layout.h"

namespace kolv {

void set_text_screen_mode(CpuState& c);

}  // namespace kolv
