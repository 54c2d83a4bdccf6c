// The computer player's measure of a unit's strength, the sum over a group,
// and the jitter by which the reaction rate blurs its estimates.
#pragma once

#include "layout/layout.h"

namespace kolv {

template <class L> void refresh_unit_record(CpuState& c);
template <class L> void compute_unit_strength(CpuState& c);
template <class L> void jitter_by_reaction_rate(CpuState& c);
template <class L> void jitter_outside_exempt_region(CpuState& c);

}  // namespace kolv
