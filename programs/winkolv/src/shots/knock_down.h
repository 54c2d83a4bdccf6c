// The fall of an object that a moving object ran over.
#pragma once

#include "layout/layout.h"

namespace kolv {

template <class L>
void knock_down_object(CpuState& c);

}  // namespace kolv
