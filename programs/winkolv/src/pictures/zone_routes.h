// The zone route table, its search and its rebuild.
#pragma once

#include "layout/layout.h"

namespace kolv {

template <class L>
void zone_table_rebuild_step(CpuState& c);
template <class L>
void zone_table_build_all(CpuState& c);
template <class L>
void clear_zone_next_hops(CpuState& c);
template <class L>
void find_zone_next_hop(CpuState& c);
template <class L>
void relax_zone_routes(CpuState& c);
template <class L>
void reset_zone_distances(CpuState& c);
template <class L>
void reset_zone_first_hops(CpuState& c);
template <class L>
void lookup_zone_first_hop(CpuState& c);
template <class L>
void build_zone_neighbour_lists(CpuState& c);
template <class L>
void collect_adjacent_zones(CpuState& c);

// The DOS link play's message history.
void reset_link_message_history(CpuState& c);

}  // namespace kolv
