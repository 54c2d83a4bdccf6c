// The ambient sprite pair and its spawning; the Windows release's test for
// an owned structure of type 8.
#pragma once

#include "layout/layout.h"

namespace kolv {

template <class L> void update_ambient_sprites(CpuState& c);
template <class L> void step_ambient_sprite(CpuState& c);
template <class L> void nearest_object_distance_sq(CpuState& c);
template <class L> void reset_paired_state_records(CpuState& c);
template <class L> void schedule_ambient_sprites(CpuState& c);
template <class L> void spawn_ambient_sprites(CpuState& c);
template <class L> void test_spawn_terrain(CpuState& c);
void local_side_owns_structure_type_8(CpuState& c);  // Windows only

}  // namespace kolv
