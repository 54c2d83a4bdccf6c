// Whether a map point lies in or just around the player's view.
#pragma once

#include "layout/layout.h"

namespace kolv {

template <class L> void is_on_screen(CpuState& c);

}  // namespace kolv
