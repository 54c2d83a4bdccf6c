// The Windows release's per-frame pointer intent: what a click at the
// pointer would mean, with the pointer's image and hot spot.
#pragma once

#include "layout/layout.h"

namespace kolv {

void update_pointer_intent(CpuState& c);

}  // namespace kolv
