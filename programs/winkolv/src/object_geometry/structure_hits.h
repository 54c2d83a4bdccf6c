// Which structure lies under a map point, and the inclusive rectangle test.
#pragma once

#include "layout/layout.h"

namespace kolv {

template <class L>
void point_in_rectangle(CpuState& c);
template <class L>
void find_structure_at_point(CpuState& c);
template <class L>
void find_structure_at_point_all_types(CpuState& c);
template <class L>
void find_inactive_structure_at_point(CpuState& c);
template <class L>
void find_structure_at_point_by_height(CpuState& c);
template <class L>
void find_type0_structure_front_at_point(CpuState& c);
template <class L>
void is_type_zero_structure_at_point(CpuState& c);

}  // namespace kolv
