// The Windows release's entry that saves the player's options: the picture
// screens and the session core call it at fixed moments.
#pragma once

#include "layout/layout.h"

namespace kolv {

void save_settings_call(CpuState& c);

}  // namespace kolv
