// The marked map item clearing and the side marker orders.
#pragma once

#include "layout/layout.h"

namespace kolv {

void clear_marked_map_item_near_object(CpuState& c);
void submit_side_marker_order(CpuState& c);
void submit_side_marker_order_2(CpuState& c);

}  // namespace kolv
