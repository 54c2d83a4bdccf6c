// The SVGA bank switch.
#pragma once

#include "layout/layout.h"

namespace kolv {

void set_svga_bank(CpuState& c);

}  // namespace kolv
