// The handlers of the two choice buttons of the level failed screen.
#pragma once

#include "layout/layout.h"

namespace kolv {

template <class L>
void choice_a_press(CpuState& c);
template <class L>
void choice_b_press(CpuState& c);
template <class L>
void choice_a_choose(CpuState& c);
template <class L>
void choice_b_choose(CpuState& c);

}  // namespace kolv
