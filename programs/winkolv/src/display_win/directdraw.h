// DirectDraw set-up of the Windows release: the DirectDraw object with its
// cooperative level, display mode and capability flags, the display surfaces
// with their colour keys, off-screen surfaces, and clearing the flip chain.
#pragma once

#include "layout/layout.h"

namespace kolv {

void set_up_directdraw(CpuState& c);
void release_display_surfaces(CpuState& c);
void clear_display_surfaces(CpuState& c);
void clear_display_surfaces_exit(CpuState& c);
void clear_display_surfaces_jump(CpuState& c);
void create_display_surfaces(CpuState& c);
void create_offscreen_surface(CpuState& c);
void direct_draw_create_thunk(CpuState& c);

}  // namespace kolv
