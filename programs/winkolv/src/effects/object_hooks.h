// Small routines on an object's record: two hooks that test bit 2 of its
// direction, and a countdown that stops at 0.
#pragma once

#include "layout/layout.h"

namespace kolv {

template <class L> void direction_bit2_hook_1(CpuState& c);
template <class L> void direction_bit2_hook_2(CpuState& c);
template <class L> void count_down_step_countdown(CpuState& c);

}  // namespace kolv
