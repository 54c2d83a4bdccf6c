// The path nodes of the objects' paths and the zone records of the route
// network.
#pragma once

#include "layout/layout.h"

namespace kolv {

inline constexpr u32 PATH_NODE_SIZE = 8;
namespace PathNode {
inline constexpr u32 x = 0;
inline constexpr u32 y = 2;
inline constexpr u32 next = 4;  // 0 = the last node, -1 = a free node
}  // namespace PathNode
inline constexpr u32 free_node = 0xFFFFFFFFu;

// The planner takes nodes in two windows: from node 0 and from node 4800;
// the zone planning searches the first window only.
inline constexpr u32 NODE_WINDOW_SPLIT = 4800;
inline constexpr u32 NODE_WINDOW_SIZE = 9600;

template <class L>
constexpr u32 path_node(u32 index) {
  return L::path_node_table + index * PATH_NODE_SIZE;
}
template <class L>
constexpr u32 path_node_search_end() {
  return path_node<L>(NODE_WINDOW_SPLIT);
}

// A route zone: its rectangle (both ends inclusive; x0 = 0 marks an empty
// record), its gate cell and its next-hop bytes (255 = unreachable).
namespace RouteZone {
inline constexpr u32 x0 = 0;
inline constexpr u32 y0 = 2;
inline constexpr u32 x1 = 4;
inline constexpr u32 y1 = 6;
inline constexpr u32 gate_cell = 8;
inline constexpr u32 next_hop = 40;
}  // namespace RouteZone
inline constexpr u8 no_hop = 255;

template <class L>
u32 route_zone(CpuState &c, u32 index) {
  return get(c, L::route_zone_table) + index * L::route_zone_size;
}

template <class L>
u32 planned_node_list_end() {
  return L::planned_node_list + 4 * L::planned_node_list_entries;
}

// The count of links of a planning: a byte in the DOS release, a dword in
// the Windows release.
template <class L>
u32 planned_node_count(CpuState &c) {
  return recomp::read_guest_memory(c, L::planned_node_count, L::planned_node_count_width);
}
template <class L>
void set_planned_node_count(CpuState &c, u32 v) {
  recomp::write_guest_memory(c, L::planned_node_count, L::planned_node_count_width, v);
}

}  // namespace kolv
