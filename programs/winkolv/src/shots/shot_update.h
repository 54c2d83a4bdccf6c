// The per-frame pass over the shots in flight and the step of one shot.
#pragma once

#include "layout/layout.h"

namespace kolv {

template <class L>
void update_all_shots(CpuState& c);
template <class L>
void update_shot(CpuState& c);

}  // namespace kolv
