// A captured region's hand-over to its new owner.
#pragma once

#include "layout/layout.h"

namespace kolv {

template <class L> void transfer_region_to_side(CpuState& c);

}  // namespace kolv
