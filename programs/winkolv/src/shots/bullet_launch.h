// The launch of a bullet at an aimed point, and the engagement of the enemy
// standing there.
#pragma once

#include "layout/layout.h"

namespace kolv {

template <class L>
void launch_bullet(CpuState& c);
template <class L>
void engage_object_at_target_point(CpuState& c);

}  // namespace kolv
