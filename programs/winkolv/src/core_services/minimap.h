// Moving the view from the minimap: the DOS release's two click routines, and
// the Windows release's minimap-to-map mapping and centring.
#pragma once

#include "layout/layout.h"

namespace kolv {

void center_view_on_minimap_point_dos(CpuState& c);
void jump_view_to_minimap_point_dos(CpuState& c);
void minimap_point_to_map(CpuState& c);          // Windows only
void center_view_on_minimap_point(CpuState& c);  // Windows only

}  // namespace kolv
