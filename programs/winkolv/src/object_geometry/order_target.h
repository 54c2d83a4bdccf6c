// Whether an order's target object lies within the acting object's reach.
#pragma once

#include "layout/layout.h"

namespace kolv {

template <class L>
void check_object_order_target(CpuState& c);

}  // namespace kolv
