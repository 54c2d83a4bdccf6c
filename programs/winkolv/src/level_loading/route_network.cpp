// Routes over the level's route network.
#include "level_loading/route_network.h"

#include "routes/path_node.h"

namespace kolv {

using recomp::rd16;
using recomp::rd32;
using recomp::rd8;
using recomp::wr16;
using recomp::wr32;

// Answers in the carry alone: set when the table has no hop between the two zones, clear when it
// has one. The registers are left as they were.
template <class L>
void check_node_link(CpuState &c) {
  recomp::function_entry(c, L::check_node_link);
  // The byte read is the next hop from zone DH towards zone DL.
  const u32 record = get(c, L::route_node_table) + recomp::dh(c) * L::route_zone_size;
  c.cf = rd8(c, record + recomp::dl(c) + RouteZone::next_hop) == no_hop;
  recomp::guest_return(c);
}

// Walks from zone DL to zone DH and appends the gate point of each zone in between; the goal gets
// no node. With hops 2, 5, 9 just zone 5's gate is added. ESI must be the chain's current node.
// Carry is set when a hop is missing or the append fails, and nodes already added stay.
template <class L>
void append_node_hops(CpuState &c) {
  constexpr recomp::Routine self = L::append_node_hops;
  recomp::function_entry(c, self);
  c.ebx = recomp::dh(c);
  c.edi = get(c, L::route_node_table);
  c.eax = L::route_zone_size;
  for (;;) {
    if (recomp::bl(c) == recomp::dl(c)) {
      c.cf = 0;
      return recomp::guest_return(c);
    }
    c.edi = get(c, L::route_node_table) + recomp::dl(c) * L::route_zone_size;
    recomp::set_dl(c, rd8(c, c.edi + RouteZone::next_hop + c.ebx));
    if (recomp::dl(c) == no_hop) {
      c.cf = 1;
      return recomp::guest_return(c);
    }
    c.edi = get(c, L::route_node_table) + recomp::dl(c) * L::route_zone_size;
    if (recomp::bl(c) == recomp::dl(c)) {
      c.cf = 0;
      return recomp::guest_return(c);
    }
    // EBX holds the goal but must carry y into the append, so the goal is put back before the next
    // hop.
    const u32 goal = c.ebx;
    const u32 cell = rd16(c, c.edi + RouteZone::gate_cell);
    // The low 7 bits of the cell are the column, the rest the row, and the point is the last pixel
    // of that 16-pixel cell: cell 389 is column 5, row 3, giving x 95 and y 63.
    c.eax = (cell & 0x7F) * 16 + 15;
    c.ebx = (cell >> 3) | 15;
    GUEST_CALL(c, L::append_route_node, recomp::return_point(self, 1));
    c.ebx = goal;
    if (c.cf) return recomp::guest_return(c);
    recomp::service_check(c);
  }
}

// Takes the first free node at or after ESI for the point in AX and BX. If ESI itself is free it
// becomes the chain's start, with no link or count.
template <class L>
void append_route_node(CpuState &c) {
  recomp::function_entry(c, L::append_route_node);
  const u32 temp_end = L::temp_path_nodes + L::temp_path_node_count * PATH_NODE_SIZE;
  c.edi = c.esi;
  while (rd32(c, c.edi + PathNode::next) != free_node) {
    c.edi += PATH_NODE_SIZE;
    const bool in_search = c.edi < path_node_search_end<L>() || (get(c, L::temp_node_mode) == 1 && c.edi < temp_end);
    if (!in_search) {
      c.cf = 1;
      return recomp::guest_return(c);
    }
    recomp::service_check(c);
  }
  wr16(c, c.edi + PathNode::x, c.eax);
  wr16(c, c.edi + PathNode::y, c.ebx);
  wr32(c, c.edi + PathNode::next, 0);
  if (c.edi == c.esi) {
    c.cf = 0;
    return recomp::guest_return(c);
  }
  wr32(c, c.esi + PathNode::next, c.edi);
  set_planned_node_count<L>(c, planned_node_count<L>(c) + 1);
  const u32 entry = get(c, L::route_link_next);
  // A list already full takes no further entry.
  if (entry < planned_node_list_end<L>()) wr32(c, entry, c.esi);
  put(c, L::route_link_next, entry + 4);
  // Reaching the list's end sets carry although the node is already linked and counted; ESI then
  // stays on the previous node.
  if (entry + 4 >= planned_node_list_end<L>()) {
    c.cf = 1;
    return recomp::guest_return(c);
  }
  c.esi = c.edi;
  c.cf = 0;
  recomp::guest_return(c);
}

KOLV_FOR_BOTH_RELEASES(check_node_link)
KOLV_FOR_BOTH_RELEASES(append_node_hops)
KOLV_FOR_BOTH_RELEASES(append_route_node)

}  // namespace kolv
