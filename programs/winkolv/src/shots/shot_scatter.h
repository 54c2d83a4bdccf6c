// The group standing where a shot is aimed scatters.
#pragma once

#include "layout/layout.h"

namespace kolv {

template <class L>
void scatter_group_at_target_point(CpuState& c);
template <class L>
void scatter_group_members(CpuState& c);

}  // namespace kolv
