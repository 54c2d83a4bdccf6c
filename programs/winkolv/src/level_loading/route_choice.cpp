// The choice between a route over the network, the straight line and the
// grid path.
#include "level_loading/route_choice.h"

#include "core_services/object_record.h"
#include "level_loading/network_search.h"
#include "routes/path_node.h"

namespace kolv {

using recomp::rd16;
using recomp::rd32;
using recomp::rd8;
using recomp::return_point;
using recomp::wr16;
using recomp::wr32;

namespace {

constexpr u32 end_of_points = 0xFFFFFFFFu;
constexpr u32 shortcut_minimum_links = 6;
constexpr u8 crossing_level = 5;
constexpr u8 crossings_barred = 2;  // cells of the crossing codes that bar the straight line there
constexpr u32 barred_cost = 0x0FFFFFFF;
constexpr u8 keeps_network_route = 0x80;  // ObjectRecord::flags152
constexpr u8 follows_network_route = 0x02;
constexpr i32 short_grid_cost = 30;
constexpr u32 grid_path_cells = 2;
constexpr u32 grid_path_record_size = 100;
// The cells a grid path record has room for.
constexpr u32 grid_path_cell_room = (grid_path_record_size - grid_path_cells) / 2;
constexpr u32 plan_window_argument = 19;
constexpr u8 waits_on_route_state = 15;
constexpr u32 queued_responds_byte = 23;
constexpr u8 queued_responds_bit = 0x02;
// A chain longer than the pool and the temporary nodes together runs round
// in a circle.
constexpr u32 longest_chain = NODE_WINDOW_SPLIT + 80;

// A point list entry: x in the low word, y in the high word.
void write_point(CpuState &c, u32 entry, u16 x, u16 y) {
  wr16(c, entry, x);
  wr16(c, entry + 2, y);
}
void write_node_point(CpuState &c, u32 entry, u32 node) {
  write_point(c, entry, rd16(c, node + PathNode::x), rd16(c, node + PathNode::y));
}
void free_path_node(CpuState &c, u32 node) {
  wr32(c, node + PathNode::x, free_node);
  wr32(c, node + PathNode::next, free_node);
}

// The line from the first node's point to the third's; CF clear when every
// cell on it is a network cell, the middle node then left out.
template <class L>
bool shortcut_middle_node(CpuState &c, u32 first, u32 middle, u32 third, u32 return_address) {
  put(c, L::sight_line_start_x, rd16(c, first + PathNode::x));
  put(c, L::sight_line_start_y, rd16(c, first + PathNode::y));
  put(c, L::sight_line_start_z, 0);
  put(c, L::sight_line_end_x, rd16(c, third + PathNode::x));
  put(c, L::sight_line_end_y, rd16(c, third + PathNode::y));
  put(c, L::sight_line_end_z, 0);
  GUEST_GO_ON_OR(recomp::call_guest(c, L::check_network_line, return_address), false);
  if (c.cf) return true;
  wr32(c, first + PathNode::next, third);
  free_path_node(c, middle);
  set_planned_node_count<L>(c, planned_node_count<L>(c) - 1);
  return true;
}

template <class L>
i32 signed_link_count(CpuState &c) {
  const u32 count = planned_node_count<L>(c);
  if constexpr (L::is_dos)
    return static_cast<i8>(count);
  else
    return static_cast<i32>(count);
}

// The point list of the pricing has the room of the link list: the
// object's position, the chain's nodes and the terminator. A chain with
// more nodes than that room holds (the planner can make a few more) is
// priced a list at a time, each list starting at the last point of the one
// before, and the costs are added up: the segments are priced one by one,
// so the sum is the cost of the whole chain.
template <class L>
constexpr u32 price_list_last_entry() {
  return planned_node_list_end<L>() - 4;
}

}  // namespace

template <class L>
void shortcut_route_ends(CpuState &c) {
  constexpr recomp::Routine self = L::shortcut_route_ends;
  recomp::function_entry(c, self);
  if constexpr (!L::is_dos) {
    GUEST_CALL_CDECL(c, L::remove_collinear_route_nodes, return_point(self, 1), L::route_link_list,
                     planned_node_count<L>(c));
    set_planned_node_count<L>(c, c.eax);
  }
  if (signed_link_count<L>(c) < static_cast<i32>(shortcut_minimum_links)) return recomp::guest_return(c);
  const u32 list = L::route_link_list;
  if (!shortcut_middle_node<L>(c, rd32(c, list), rd32(c, list + 4), rd32(c, list + 8), return_point(self, 2)))
    return;
  const u32 last = get(c, L::route_link_next) - 16;
  if (!shortcut_middle_node<L>(c, rd32(c, last), rd32(c, last + 4), rd32(c, last + 8), return_point(self, 3)))
    return;
  recomp::guest_return(c);
}

template <class L>
void choose_direct_or_network_route(CpuState &c) {
  constexpr recomp::Routine self = L::choose_direct_or_network_route;
  recomp::function_entry(c, self);
  c.ebx = get(c, L::plan_start_node);
  c.edi = L::route_link_list;
  c.ebp = get(c, L::plan_object);
  const u32 list = L::route_link_list, object = c.ebp;
  write_point(c, c.edi, rd16(c, object + ObjectRecord::x), rd16(c, object + ObjectRecord::y));
  c.edi += 4;
  u32 earlier_lists_cost = 0;
  bool list_refilled = false;
  u32 at = c.ebx;
  for (u32 n = 1;; ++n) {
    if (c.edi == price_list_last_entry<L>()) {
      wr32(c, c.edi, end_of_points);
      c.esi = list;
      GUEST_CALL(c, L::measure_route_cost, return_point(self, 4));
      earlier_lists_cost += c.eax;
      wr32(c, list, rd32(c, c.edi - 4));
      c.edi = list + 4;
      list_refilled = true;
    }
    write_node_point(c, c.edi, at);
    c.edi += 4;
    at = rd32(c, at + PathNode::next);
    // A chain round in a circle ends after as many nodes as there are.
    if (at == 0 || n == longest_chain) break;
    recomp::service_check(c);
  }
  wr32(c, c.edi, end_of_points);
  c.esi = list;
  GUEST_CALL(c, L::measure_route_cost, return_point(self, 1));
  c.edx = earlier_lists_cost + c.eax;
  const u32 destination = rd32(c, c.edi - 4);
  if (list_refilled) write_point(c, list, rd16(c, object + ObjectRecord::x), rd16(c, object + ObjectRecord::y));
  wr32(c, L::route_link_list + 4, destination);
  wr32(c, L::route_link_list + 8, end_of_points);
  put(c, L::route_crossing_count, 0);
  c.esi = L::route_link_list;
  GUEST_CALL(c, L::measure_route_cost, return_point(self, 2));
  if (get(c, L::current_level) == crossing_level && get(c, L::route_crossing_count) >= crossings_barred)
    c.eax = barred_cost;
  const u32 plan_object = get(c, L::plan_object);
  if (c.eax > c.edx) {
    if (get(c, L::pointer_route_planning) == 0)
      recomp::wr8(c, plan_object + ObjectRecord::flags152,
                  rd8(c, plan_object + ObjectRecord::flags152) | keeps_network_route);
    return recomp::guest_return(c);
  }
  u32 node = get(c, L::plan_start_node);
  for (u32 n = 0; n < longest_chain; ++n) {
    const u32 next = rd32(c, node + PathNode::next);
    wr32(c, node + PathNode::next, free_node);
    // A node freed already: the chain led back into itself.
    if (next == 0 || next == free_node) break;
    node = next;
    recomp::service_check(c);
  }
  c.esi = get(c, L::plan_start_node);
  c.eax = static_cast<u16>(destination);
  c.ebx = destination >> 16;
  GUEST_CALL(c, L::append_route_node, return_point(self, 3));
  recomp::guest_return(c);
}

template <class L>
void weigh_network_route_against_grid_path(CpuState &c) {
  constexpr recomp::Routine self = L::weigh_network_route_against_grid_path;
  recomp::function_entry(c, self);
  const u32 record = c.ebx;
  recomp::set_cl(c, static_cast<u8>(-rd8(c, record + 1)));
  c.esi = record + grid_path_cells;
  c.edi = L::grid_route_points;
  c.ebp = get(c, L::routing_object);
  if ((rd8(c, c.ebp + ObjectRecord::flags152) & follows_network_route) != 0) {
    c.cf = 0;
    return recomp::guest_return(c);
  }
  write_point(c, c.edi, rd16(c, c.ebp + ObjectRecord::x), rd16(c, c.ebp + ObjectRecord::y));
  c.edi += 4;
  // The cell count comes from the record; the record holds no more cells
  // than its room.
  u32 cells = recomp::cl(c);
  if (cells > grid_path_cell_room) cells = grid_path_cell_room;
  for (u32 i = 0; i < cells; ++i) {
    const u32 cell = c.esi, entry = c.edi, ecx = c.ecx;
    c.eax = terrain_layer<L>() + rd16(c, cell);
    GUEST_CALL(c, L::route_point_of_cell, return_point(self, 1));
    c.esi = cell + 2;
    c.edi = entry + 4;
    c.ecx = ecx;
    recomp::set_cl(c, recomp::cl(c) - 1);
    write_point(c, entry, recomp::ax(c), recomp::bx(c));
    put(c, L::grid_route_end_x, recomp::ax(c));
    put(c, L::grid_route_end_y, recomp::bx(c));
  }
  wr32(c, c.edi, end_of_points);
  c.esi = L::grid_route_points;
  GUEST_CALL(c, L::measure_route_cost, return_point(self, 2));
  if (static_cast<i32>(c.eax) <= short_grid_cost) {
    c.cf = 0;
    return recomp::guest_return(c);
  }
  const u32 grid_cost = c.eax;
  recomp::push32(c, grid_cost);
  put(c, L::temp_node_mode, 1);
  for (u32 i = 0; i < 2 * L::temp_path_node_count; ++i) wr32(c, L::temp_path_nodes + 4 * i, free_node);
  const u32 first = L::temp_path_nodes;
  wr16(c, first + PathNode::x, get(c, L::grid_route_end_x));
  wr16(c, first + PathNode::y, get(c, L::grid_route_end_y));
  wr32(c, first + PathNode::next, 0);
  c.esi = first;
  c.ebx = first + PathNode::next;
  c.ecx = plan_window_argument;
  put(c, L::skip_direct_route_check, 1);
  GUEST_CALL(c, L::plan_route_step, return_point(self, 3));
  put(c, L::skip_direct_route_check, 0);
  if (c.cf) {
    put(c, L::temp_node_mode, 0);
    recomp::pop32(c);
    c.cf = 0;
    return recomp::guest_return(c);
  }
  const u32 object = get(c, L::routing_object);
  c.edi = L::grid_route_points;
  write_point(c, c.edi, rd16(c, object + ObjectRecord::x), rd16(c, object + ObjectRecord::y));
  c.edi += 4;
  u32 node = first;
  for (u32 n = 0; n < L::temp_path_node_count; ++n) {
    write_node_point(c, c.edi, node);
    c.edi += 4;
    node = rd32(c, node + PathNode::next);
    if (node == 0) break;
  }
  wr32(c, c.edi, end_of_points);
  c.esi = L::grid_route_points;
  GUEST_CALL(c, L::measure_route_cost, return_point(self, 4));
  c.ebx = recomp::pop32(c);
  put(c, L::temp_node_mode, 0);
  recomp::set_compare_flags(c, c.eax, c.ebx, 4);
  recomp::guest_return(c);
}

template <class L>
void respond_to_blocked_route(CpuState &c) {
  constexpr recomp::Routine self = L::respond_to_blocked_route;
  recomp::function_entry(c, self);
  recomp::push_all_registers(c);
  bool responds = rd8(c, c.ebp + ObjectRecord::state) == waits_on_route_state;
  if (!responds && rd8(c, c.ebp + ObjectRecord::mode) == 1) {
    u32 queued = rd32(c, c.ebp + ObjectRecord::queued_record);
    if constexpr (!L::is_dos) {
      if (queued == 0 || queued == 0xFFFFFFFFu) queued = L::default_queued_record;
    }
    responds = (rd8(c, queued + queued_responds_byte) & queued_responds_bit) != 0;
  }
  if (!responds) {
    recomp::pop_all_registers(c);
    c.cf = 1;
    return recomp::guest_return(c);
  }
  put(c, L::response_cells, get(c, L::flood_cells));
  put(c, L::sequence_probe_second, get(c, L::route_wall_cell_b));
  put(c, L::blocked_response_flag, 1);
  GUEST_CALL(c, L::select_object_response_by_class, return_point(self, 1));
  put(c, L::blocked_response_flag, 0);
  recomp::pop_all_registers(c);
  recomp::guest_return(c);
}

KOLV_FOR_BOTH_RELEASES(shortcut_route_ends)
KOLV_FOR_BOTH_RELEASES(choose_direct_or_network_route)
KOLV_FOR_BOTH_RELEASES(weigh_network_route_against_grid_path)
KOLV_FOR_BOTH_RELEASES(respond_to_blocked_route)

}  // namespace kolv
