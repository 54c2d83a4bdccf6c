// The delivery of a finished product at a structure's fixed exit.
#pragma once

#include "layout/layout.h"

namespace kolv {

template <class L> void deliver_product_at_fixed_exit(CpuState& c);

}  // namespace kolv
