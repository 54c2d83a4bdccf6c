// The shots of four-mount objects and the group's fire at a point.
#pragma once

#include "layout/layout.h"

namespace kolv {

template <class L>
void fire_mount_shot(CpuState& c);
template <class L>
void launch_mount_shot_at_target(CpuState& c);
template <class L>
void fire_group_at_point(CpuState& c);

}  // namespace kolv
