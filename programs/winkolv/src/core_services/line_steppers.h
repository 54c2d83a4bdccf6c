// The grid code's line-walk steppers.
#pragma once

#include "layout/layout.h"

namespace kolv {

template <class L>
void line_step_y_major(CpuState& c);
template <class L>
void line_step_x_major(CpuState& c);

}  // namespace kolv
