// The DOS release's per-frame choice of the pointer mode from what lies
// under the pointer and what the current object can do there.
#pragma once

#include "layout/layout.h"

namespace kolv {

void choose_pointer_mode(CpuState& c);

}  // namespace kolv
