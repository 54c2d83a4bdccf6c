// Pulses on the minimap around the local side's coverage structures: a
// shape that grows from size 2 to the structure's coverage range in minimap
// pixels and starts again, drawn by the display driver with the clip
// rectangle narrowed to the minimap.
#pragma once

#include "layout/layout.h"

namespace kolv {

template <class L> void draw_coverage_pulses_if_allowed(CpuState& c);
template <class L> void draw_coverage_pulses(CpuState& c);
template <class L> void map_point_to_minimap(CpuState& c);
template <class L> void draw_pulse_ring(CpuState& c);

}  // namespace kolv
