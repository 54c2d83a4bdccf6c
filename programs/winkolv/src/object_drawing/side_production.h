// The per-frame routine of the structures that stand on a side's base point
// and work from their side's pool.
#pragma once

#include "layout/layout.h"

namespace kolv {

template <class L> void run_side_production_structure(CpuState& c);

}  // namespace kolv
