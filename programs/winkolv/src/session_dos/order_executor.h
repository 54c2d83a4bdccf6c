// The DOS release's order executor, with its special order codes.
#pragma once

#include "layout/layout.h"

namespace kolv {

// Carries out the order in the order globals (DOS release).
void execute_order_dos(CpuState& c);

}  // namespace kolv
