// The details drawn over a structure whose units leave by one fixed exit,
// and its smoke puffs.
#pragma once

#include "layout/layout.h"

namespace kolv {

template <class L> void emit_exit_structure_smoke(CpuState& c);
template <class L> void draw_exit_blink_light(CpuState& c);
template <class L> void draw_exit_cycle_animation(CpuState& c);
template <class L> void draw_exit_status_lamp(CpuState& c);
template <class L> void draw_exit_work_animation(CpuState& c);
// The DOS release only.
void draw_exit_spare_lamp(CpuState& c);

}  // namespace kolv
