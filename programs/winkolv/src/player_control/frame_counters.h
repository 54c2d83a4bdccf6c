// The in-game frame's counters, the list rebuild trigger, the cycle counter
// and the ten-number deck.
#pragma once

#include "layout/layout.h"

namespace kolv {

template <class L> void advance_frame_counters(CpuState& c);
template <class L> void start_periodic_trigger(CpuState& c);
template <class L> void check_periodic_trigger(CpuState& c);
template <class L> void advance_cycle_counter(CpuState& c);
void draw_from_digit_deck(CpuState& c);  // DOS only

}  // namespace kolv
