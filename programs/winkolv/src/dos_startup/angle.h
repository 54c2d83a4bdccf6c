// The DOS release's bearing between two points.
#pragma once

#include "layout/layout.h"

namespace kolv {

// EAX, EBX = x and y of the first point, ECX, EDX = x and y of the second;
// EAX = whole degrees clockwise from straight up.
void angle_between_points_dos(CpuState& c);

}  // namespace kolv
