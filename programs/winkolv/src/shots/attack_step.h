// The attack step of an object, its launch sound and the engagement of the
// target its queued record names.
#pragma once

#include "layout/layout.h"

namespace kolv {

template <class L>
void step_object_attack(CpuState& c);
template <class L>
void set_launch_sound_by_kind(CpuState& c);
template <class L>
void engage_queued_target(CpuState& c);

}  // namespace kolv
