// The per-frame step of the shots in flight: the flight kinds and the
// objects that run out of a shot's way.
#pragma once

#include "layout/layout.h"

namespace kolv {

template <class L>
void step_trail_shot(CpuState& c);
template <class L>
void step_shot_with_sound_4(CpuState& c);
template <class L>
void step_shot_with_sound_5(CpuState& c);
template <class L>
void make_objects_dodge_shot(CpuState& c);

}  // namespace kolv
