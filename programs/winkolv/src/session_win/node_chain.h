// The node chain step of an object, and the computer player's pass that
// sends groups back to their regions: both releases.
#pragma once

#include "layout/layout.h"

namespace kolv {

// EBP = the object: EAX = the value of the node left.
template <class L>
void advance_object_node_chain(CpuState& c);
template <class L>
void return_groups_to_regions(CpuState& c);

}  // namespace kolv
