// Damage taken off one object; the sign flag tells whether it is destroyed.
#pragma once

#include "layout/layout.h"

namespace kolv {

template <class L> void set_object_after_impact(CpuState& c);
template <class L> void damage_object_by_shot(CpuState& c);
template <class L> void degrade_queued_record(CpuState& c);
void damage_object_scaled(CpuState& c);          // Windows only
void damage_object_by_shot_scaled(CpuState& c);  // Windows only

}  // namespace kolv
