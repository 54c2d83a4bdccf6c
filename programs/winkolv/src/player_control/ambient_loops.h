// The ambient sound loops: the loop of the world's ambient terrain in view
// and three loops whose trigger bytes other game code sets every frame.
#pragma once

#include "layout/layout.h"

namespace kolv {

template <class L> void reset_ambient_triggers(CpuState& c);
template <class L> void find_ambient_tile_in_view(CpuState& c);
template <class L> void update_ambient_loops(CpuState& c);

}  // namespace kolv
