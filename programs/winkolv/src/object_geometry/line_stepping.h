// The three-dimensional line stepping that the sight-line walks and the
// route cost walk share: a set-up that turns the line block's two end points
// (pixels) into tiles, signs, a step count, error terms and the step routine
// of the major axis, and the step routines that advance the block.
#pragma once

#include "layout/layout.h"

namespace kolv {

enum class LineAxis { x = 0, y = 1, z = 2 };

// The set-up, with the step routine of each axis (x, y, z) that it may
// choose: AX, BX, CX = the absolute deltas, DX = half the step count.
template <class L>
void set_up_line(CpuState& c, const u32 (&step_routines)[3]);

// One step along major axis `M`; the deltas are read from `working_point`.
// AX, BX, DX = the new point, SI and DI = the two minor error terms.
template <class L, LineAxis M>
void step_line(CpuState& c);

}  // namespace kolv
