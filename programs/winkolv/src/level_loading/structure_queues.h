// Outside linked games, side 1's structures hand the items queued at them to
// the production code, oldest first.
#pragma once

#include "layout/layout.h"

namespace kolv {

template <class L> void drain_side1_structure_queues(CpuState& c);
template <class L> void drain_structure_queue(CpuState& c);

}  // namespace kolv
