// What stops a bullet: the terrain under it, or an object of another side in
// one of the coarse cells around it.
#pragma once

#include "layout/layout.h"

namespace kolv {

template <class L>
void hit_objects_in_cell(CpuState& c);
template <class L>
void check_bullet_hits(CpuState& c);
template <class L>
void test_bullet_terrain_stop(CpuState& c);
template <class L>
void count_blocked_bullet(CpuState& c);
template <class L>
void clear_blocked_bullets(CpuState& c);

}  // namespace kolv
