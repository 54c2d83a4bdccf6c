// The mover pass and its routines.
#pragma once

#include "layout/layout.h"

namespace kolv {

template <class L>
void update_movers(CpuState& c);
template <class L>
void update_mover_record(CpuState& c);
void update_mover_record_after_spot_choice(CpuState& c);
template <class L>
void check_roamer_near_mover(CpuState& c);
void find_mover_at_point(CpuState& c);
void step_mover_on_timer(CpuState& c);

}  // namespace kolv
