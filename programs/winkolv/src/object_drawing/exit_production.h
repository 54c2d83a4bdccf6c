// The per-frame routine of a producing structure whose units leave by one
// fixed exit: its drawing, its production step and its overlays.
#pragma once

#include "layout/layout.h"

namespace kolv {

inline constexpr u16 DELIVERY_HOLD_FRAMES = 68;

template <class L> void run_exit_production_structure(CpuState& c);

}  // namespace kolv
