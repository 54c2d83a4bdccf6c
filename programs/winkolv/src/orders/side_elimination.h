// The elimination queue of the sides.
#pragma once

#include "layout/layout.h"

namespace kolv {

// Stores the elimination named by the three elimination globals in a free
// entry of the queue: CF clear and ESI = the entry, CF set when the queue is
// full.
template <class L>
void queue_side_elimination(CpuState& c);

}  // namespace kolv
