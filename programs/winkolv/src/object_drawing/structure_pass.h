// The per-frame pass over the structure records.
#pragma once

#include "layout/layout.h"

namespace kolv {

// The rate at which the structures of `current_structure_side` work, 100
// at the normal rate.
template <class L> u32 structure_rate(CpuState& c);

template <class L> void run_structure_pass(CpuState& c);
// The Windows entry two bytes into the pass's first call.
void structure_pass_inside_call(CpuState& c);
template <class L> void side_fill_amount(CpuState& c);
template <class L> void queue_structure_event(CpuState& c);

}  // namespace kolv
