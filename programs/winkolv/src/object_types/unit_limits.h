// A side's unit limit and a region's capacity: the counts and tests that
// decide whether a production structure may go on.
#pragma once

#include "layout/layout.h"

namespace kolv {

template <class L> void type_needs_region_capacity(CpuState& c);
template <class L> void count_side_waiting_units(CpuState& c);
void add_side_unit_total(CpuState& c);  // DOS only
template <class L> void check_side_unit_limit(CpuState& c);
template <class L> void count_region_occupants(CpuState& c);
template <class L> void check_region_capacity_for_type(CpuState& c);
template <class L> void check_region_capacity(CpuState& c);
template <class L> void check_production_allowed(CpuState& c);
template <class L> void count_side_units_in_region(CpuState& c);
void count_side_busy_structures(CpuState& c);  // Windows only

}  // namespace kolv
