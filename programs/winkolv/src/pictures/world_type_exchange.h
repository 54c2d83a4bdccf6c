// The DOS link set-up's exchange of the chosen world type.
#pragma once

#include "layout/layout.h"

namespace kolv {

void exchange_link_world_type(CpuState& c);

}  // namespace kolv
