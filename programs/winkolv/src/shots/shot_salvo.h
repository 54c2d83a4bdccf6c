// The three-barrel salvo of an attacking object.
#pragma once

#include "layout/layout.h"

namespace kolv {

template <class L>
void compute_barrel_launch_point(CpuState& c);
template <class L>
void step_salvo_attack(CpuState& c);

}  // namespace kolv
