// The marked map-item search and the action hooks of objects of mode 2.
#pragma once

#include "layout/layout.h"

namespace kolv {

template <class L> void find_map_item_of_kind_near_point(CpuState& c);
template <class L> void test_no_marked_item_near_point(CpuState& c);
template <class L> void run_mode_2_hook(CpuState& c);
template <class L> void run_mode2_action_hook(CpuState& c);
template <class L> void find_special_item_at_point(CpuState& c);
template <class L> void order_object_to_point(CpuState& c);

}  // namespace kolv
