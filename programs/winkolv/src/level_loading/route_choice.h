// The choice between routes: a planned chain shortened at its ends, priced
// against the straight line and against the grid path, and the response of
// an object whose route is blocked.
#pragma once

#include "layout/layout.h"

namespace kolv {

template <class L>
void shortcut_route_ends(CpuState &c);
template <class L>
void choose_direct_or_network_route(CpuState &c);
template <class L>
void weigh_network_route_against_grid_path(CpuState &c);
template <class L>
void respond_to_blocked_route(CpuState &c);

}  // namespace kolv
