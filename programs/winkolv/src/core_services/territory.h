// The four sides' shares of the territories, refreshed by the frame code.
#pragma once

#include "layout/layout.h"

namespace kolv {

template <class L> void update_side_territory_shares(CpuState& c);

}  // namespace kolv
