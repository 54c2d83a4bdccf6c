// Debris: heavier pieces from explosions and hits. Every kind but one starts
// from init_debris and then changes its lift, life, period and end.
#pragma once

#include "layout/layout.h"

namespace kolv {

template <class L> void spawn_effects_forced(CpuState& c);
template <class L> void init_debris(CpuState& c);
template <class L> void spawn_exploding_debris(CpuState& c);
template <class L> void init_exploding_debris(CpuState& c);
template <class L> void spawn_bursting_debris(CpuState& c);
template <class L> void init_bursting_debris(CpuState& c);
template <class L> void end_bursting_debris(CpuState& c);
template <class L> void spawn_high_bursting_debris_forced(CpuState& c);
template <class L> void init_high_bursting_debris(CpuState& c);
template <class L> void spawn_heavy_hit_debris(CpuState& c);
template <class L> void init_heavy_hit_debris(CpuState& c);
template <class L> void spawn_sounded_impact_debris(CpuState& c);
template <class L> void init_sounded_impact_debris(CpuState& c);
template <class L> void spawn_sounded_impact_debris_b(CpuState& c);
template <class L> void init_sounded_impact_debris_b(CpuState& c);
template <class L> void spawn_area_hit_debris(CpuState& c);
template <class L> void init_area_hit_debris(CpuState& c);

}  // namespace kolv
