// The effects test screen's routines: an effect kind started by number,
// the projection's eye moved with the pointer, and a grid of the ground
// plane drawn through the projection.
#pragma once

#include "layout/layout.h"

namespace kolv {

template <class L> void spawn_effect_type(CpuState& c);
void draw_projection_grid(CpuState& c);
void steer_effect_eye(CpuState& c);

}  // namespace kolv
