// The discharge of an armed object's weapon.
#pragma once

#include "layout/layout.h"

namespace kolv {

template <class L> void launch_object_shot(CpuState& c);

}  // namespace kolv
