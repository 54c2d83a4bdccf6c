// Object states whose handlers run the object's update and keep their own
// state code, and the burst state.
#pragma once

#include "layout/layout.h"

namespace kolv {

template <class L> void object_state_58_step(CpuState& c);
template <class L> void object_state_55_step(CpuState& c);
template <class L> void object_state_53_step(CpuState& c);
template <class L> void object_state_54_step(CpuState& c);
template <class L> void object_state_60_step(CpuState& c);

}  // namespace kolv
