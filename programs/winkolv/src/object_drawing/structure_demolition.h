// A structure taken out of play, and the damage impacts and fire do to it.
#pragma once

#include "layout/layout.h"

namespace kolv {

template <class L> void demolish_structure(CpuState& c);
template <class L> void seek_unpowered_overlay_entry(CpuState& c);
template <class L> void spawn_demolition_map_sprites(CpuState& c);
template <class L> void damage_structure_at_point(CpuState& c);
void burn_damaged_structures(CpuState& c);
void burn_structure_step(CpuState& c);
void count_used_structures(CpuState& c);

}  // namespace kolv
