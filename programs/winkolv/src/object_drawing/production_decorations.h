// The animated details a producing structure draws over its base image:
// lamps, frame cycles, a blinking light, a part shown while the pool holds
// more than a fifth, and the smoke above the building.
#pragma once

#include "layout/layout.h"

namespace kolv {

template <class L> void draw_structure_blink_light(CpuState& c);
template <class L> void draw_structure_work_animation(CpuState& c);
template <class L> void emit_structure_smoke(CpuState& c);
template <class L> void draw_structure_cycle_animation(CpuState& c);
template <class L> void draw_structure_running_lights(CpuState& c);
template <class L> void draw_structure_intact_part(CpuState& c);
template <class L> void draw_structure_busy_animation(CpuState& c);
template <class L> void draw_structure_random_lights(CpuState& c);

}  // namespace kolv
