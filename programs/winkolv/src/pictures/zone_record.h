// The zone record: a rectangle of the map with its waypoint cell, the zones
// beside it with the cost of stepping to each, and its next-hop row.
#pragma once

#include "layout/layout.h"

namespace kolv {

namespace ZoneRecord {
constexpr u32 x1 = 0;  // 0 marks an absent zone
constexpr u32 y1 = 2;
constexpr u32 x2 = 4;
constexpr u32 y2 = 6;
constexpr u32 waypoint_cell = 8;
constexpr u32 neighbours = 10;
constexpr u32 edge_costs = 25;
constexpr u32 next_hop = 40;
}  // namespace ZoneRecord

// Room of the neighbour list and of the candidate list.
constexpr u32 zone_neighbour_slots = 15;
// The byte that ends a neighbour list and marks "no route".
constexpr u8 no_zone = 255;

template <class L>
constexpr u32 zone_record(u32 table, u32 zone) {
  return table + zone * L::zone_record_size;
}

}  // namespace kolv
