// Bursts built record by record: object debris that bursts into sparks,
// sparks in the colour of a region's owner, the second mover pass's burst
// of small pieces and a shower of ten dots.
#pragma once

#include "layout/layout.h"

namespace kolv {

template <class L> void spawn_object_debris(CpuState& c);
void spawn_object_debris_grounded(CpuState& c);  // DOS only
template <class L> void end_object_debris(CpuState& c);
template <class L> void spawn_region_sparks(CpuState& c);
template <class L> void spawn_mover_burst(CpuState& c);
template <class L> void spawn_dot_shower(CpuState& c);

}  // namespace kolv
