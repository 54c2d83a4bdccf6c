// The Windows release's map click routines: the click on the map while the
// map buttons hold bit 2, the pointer-press and map-mode flags, and the map
// pointer mode from the pointer's place.
#pragma once

#include "layout/layout.h"

namespace kolv {

void handle_map_click_windows(CpuState& c);
void clear_pointer_press_flags(CpuState& c);
void set_map_mode_block(CpuState& c);
void update_map_pointer_mode(CpuState& c);

}  // namespace kolv
