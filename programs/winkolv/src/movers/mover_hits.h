// Movers struck by impacts and shots.
#pragma once

#include "layout/layout.h"

namespace kolv {

template <class L>
void hit_movers_near_point(CpuState& c);
template <class L>
void hit_one_mover_near_point(CpuState& c);
template <class L>
void play_mover_hit_effects(CpuState& c);

}  // namespace kolv
