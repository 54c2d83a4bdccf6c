// A demolished structure's pieces and the recording of their paths.
#pragma once

#include "layout/layout.h"

namespace kolv {

template <class L> void record_draw_list_part(CpuState& c);
template <class L> void build_collapse_list_1(CpuState& c);
template <class L> void build_collapse_list_2(CpuState& c);
template <class L> void build_collapse_list_3(CpuState& c);
template <class L> void build_collapse_list_4(CpuState& c);
template <class L> void spawn_collapse_debris(CpuState& c);
void spawn_collapse_debris_copy(CpuState& c);

}  // namespace kolv
