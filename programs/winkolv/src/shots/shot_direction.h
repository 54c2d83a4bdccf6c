// The eight-way direction from one map point to another.
#pragma once

#include "layout/layout.h"

namespace kolv {

template <class L>
void direction_from_delta(CpuState& c);

}  // namespace kolv
