// Routes over the level's route network: the next-hop test, the gate points
// of the zones on the way, and appending path nodes to a planning's chain.
#pragma once

#include "layout/layout.h"

namespace kolv {

template <class L>
void check_node_link(CpuState &c);
template <class L>
void append_node_hops(CpuState &c);
template <class L>
void append_route_node(CpuState &c);

}  // namespace kolv
