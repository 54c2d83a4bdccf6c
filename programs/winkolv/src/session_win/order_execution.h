// Order execution, with the special order codes.
#pragma once

#include "layout/layout.h"

namespace kolv {

// Carries out the order in the order globals.
void execute_order(CpuState& c);

}  // namespace kolv
