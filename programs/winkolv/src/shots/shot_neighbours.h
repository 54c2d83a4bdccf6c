// The objects near a shot, and the size and shade a shot is drawn with.
#pragma once

#include "layout/layout.h"

namespace kolv {

template <class L>
void start_state_43_near_shot(CpuState& c);
// The DOS release only.
void is_object_near_shot(CpuState& c);
template <class L>
void compute_shot_height_and_shade(CpuState& c);

}  // namespace kolv
