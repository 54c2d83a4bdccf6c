// Order execution, with the special order codes.
#pragma once

#include "layout/layout.h"

namespace kolv {

// Carries out the order in the order globals.
void execute_order(CpuState& c);

// Shared by both releases' executors: the order's record in the event log,
// and an order for the object in EBP (AL = its code) with the common tail.
template <class R>
void log_order(CpuState& c);
template <class R>
void carry_out_object_order(CpuState& c);
template <class R>
void structure_production(CpuState& c);

}  // namespace kolv
