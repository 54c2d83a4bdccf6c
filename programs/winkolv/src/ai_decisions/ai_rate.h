// The computer player's rate.
#pragma once

#include "layout/layout.h"

namespace kolv {

template <class L> void side_one_region_percent(CpuState& c);
template <class L> void set_ai_rate(CpuState& c);

}  // namespace kolv
