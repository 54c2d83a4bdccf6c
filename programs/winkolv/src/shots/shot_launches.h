// The launch routines of shots: the check of the request, the scatter at the
// aimed point, the launch sound, the record and its heading and height.
#pragma once

#include "layout/layout.h"

namespace kolv {

template <class L>
void launch_direct_shot(CpuState& c);
template <class L>
void launch_shot_kind_66(CpuState& c);
template <class L>
void launch_shot_kind_2(CpuState& c);
template <class L>
void launch_aimed_shot(CpuState& c);

}  // namespace kolv
