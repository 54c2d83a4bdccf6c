// The map pointer handler: once per frame of a battle it looks at the
// player's pointer and lets it stretch a selection box, act on hot spots and
// panels, select the object under it, order the current object, place the
// side's chosen object type or jump to the last recorded event.
#pragma once

#include "layout/layout.h"

namespace kolv {

template <class L> void handle_map_input(CpuState& c);
void handle_map_input_minimap(CpuState& c);    // Windows only: the minimap entry
void run_map_input_with_options(CpuState& c);  // Windows only

}  // namespace kolv
