// The creators of the movers' fixed combinations (entry creators and the
// event routines that continue them) and the terrain tests under a point.
#pragma once

#include "layout/layout.h"

namespace kolv {

// Declares guest routines that put movers on the map or test terrain, with no code of their own
// here. Each takes only the CPU state, so inputs and results pass through its registers, flags and
// memory rather than C++ arguments or return values. The templates take a layout L, and since
// their bodies aren't visible to includers, each needs an explicit instantiation for every layout
// it is used with.
template <class L>
void create_kind5_and_kind12_event(CpuState& c);
template <class L>
void create_kind13_one_shot_event(CpuState& c);
template <class L>
void create_kind14_one_shot_event(CpuState& c);
template <class L>
void start_chain_a(CpuState& c);
// An event routine that runs because a mover ended is called by end_mover in mover_motion.cpp. It
// then gets the ended mover's x in AX, y in BX and direction in CX, while that mover's slot
// already reads as free. Whatever it leaves in CF is lost, because end_mover sets CF again
// afterwards.
template <class L>
void chain_a_first_link_event(CpuState& c);
template <class L>
void chain_a_turn_link_event_1(CpuState& c);
template <class L>
void chain_a_turn_link_event_2(CpuState& c);
template <class L>
void chain_a_last_event(CpuState& c);
template <class L>
void place_quadrant_mover_a(CpuState& c);
template <class L>
void quadrant_marker_a_event(CpuState& c);
template <class L>
void place_mover_pair(CpuState& c);
template <class L>
void create_kind45_event(CpuState& c);
template <class L>
void create_kind47_event(CpuState& c);
template <class L>
void create_kind48_event(CpuState& c);
template <class L>
void start_chain_b(CpuState& c);
template <class L>
void chain_b_first_link_event(CpuState& c);
template <class L>
void chain_b_turn_link_event_1(CpuState& c);
template <class L>
void chain_b_turn_link_event_2(CpuState& c);
template <class L>
void chain_b_last_event(CpuState& c);
template <class L>
void start_chain_c(CpuState& c);
template <class L>
void chain_c_first_link_event(CpuState& c);
template <class L>
void chain_c_turn_link_event_1(CpuState& c);
template <class L>
void chain_c_turn_link_event_2(CpuState& c);
template <class L>
void chain_c_last_event(CpuState& c);
template <class L>
void place_quadrant_mover_c(CpuState& c);
template <class L>
void quadrant_marker_c_event(CpuState& c);
template <class L>
void place_kind1_mover(CpuState& c);
template <class L>
void place_kind38_or_40_mover(CpuState& c);
template <class L>
void create_kind7_and_kind0_event(CpuState& c);

template <class L>
void terrain_ahead_test_at_point(CpuState& c);
template <class L>
void terrain_cross_test_at_point(CpuState& c);
template <class L>
void terrain_ahead_test(CpuState& c);
template <class L>
void terrain_behind_test(CpuState& c);
template <class L>
void terrain_cross_test(CpuState& c);
template <class L>
void terrain_code_zero_test(CpuState& c);
// The DOS copy only.
void read_terrain_byte(CpuState& c);

}  // namespace kolv
