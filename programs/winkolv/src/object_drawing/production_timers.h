// The production time of a structure's product and the work left on it.
#pragma once

#include "layout/layout.h"

namespace kolv {

template <class L> void compute_record_timer_a(CpuState& c);
template <class L> void compute_record_timer_b(CpuState& c);
template <class L> void set_record_timer_from_count(CpuState& c);
void rescale_production_work(CpuState& c);

}  // namespace kolv
