// The ends of landing debris: impacts, sounds and small-piece bursts where a
// piece comes down, and the exploding debris that turns into an explosion.
#pragma once

#include "layout/layout.h"

namespace kolv {

template <class L> void end_debris_area_hit(CpuState& c);
template <class L> void end_debris_sounded_impact(CpuState& c);
template <class L> void end_debris_heavy_hit(CpuState& c);
void end_debris_discard(CpuState& c);  // DOS only
template <class L> void end_exploding_debris(CpuState& c);
void end_effect_and_reset(CpuState& c);  // DOS only

}  // namespace kolv
