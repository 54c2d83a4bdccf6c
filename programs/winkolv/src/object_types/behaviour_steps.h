// Object states 50 to 52: the behaviour routine run as state 4.
#pragma once

#include "layout/layout.h"

namespace kolv {

template <class L> void object_state_50_step(CpuState& c);
template <class L> void object_state_51_step(CpuState& c);
template <class L> void object_state_52_step(CpuState& c);

}  // namespace kolv
