// The wall-following walks of a detour and their shortening.
#pragma once

#include "layout/layout.h"

namespace kolv {

// Each walk routine returns nothing to C++ and takes only the CpuState, so its inputs and results
// travel in guest registers and memory; L selects the release the routine is built for.
template <class L>
void follow_wall_single(CpuState& c);
template <class L>
void follow_wall_up(CpuState& c);
template <class L>
void follow_wall_down(CpuState& c);
template <class L>
void follow_wall_right(CpuState& c);
template <class L>
void follow_wall_left(CpuState& c);
template <class L>
void record_walk_cell(CpuState& c);
template <class L>
void shorten_walk_record(CpuState& c);
template <class L>
void probe_straight_move(CpuState& c);
template <class L>
void cell_to_probe_point(CpuState& c);

}  // namespace kolv
