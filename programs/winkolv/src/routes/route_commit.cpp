// The end of a plan: the cheapest walk that reached the goal line becomes the
// object's path (refined into a shorter route where one exists); with none,
// the plan is tried once more, then the object is nudged off the obstacle or
// its plan is given up.
#include "routes/route_commit.h"

#include "core_services/object_record.h"
#include "object_actions/group_record.h"
#include "routes/path_node.h"
#include "routes/route_planner.h"

namespace kolv {
namespace {

using recomp::rd16;
using recomp::rd32;
using recomp::rd8;
using recomp::wr16;
using recomp::wr32;
using recomp::wr8;

// Turns the outcome of the walks into a path, or decides what happens to an object that got none.
// choose_and_commit_route selects a finished candidate, has it extended and shortened, and lets
// the carry of refine_route_candidate decide between commit_refined and commit_candidate. Both
// build chains in a shared node table where a next field of -1 means free, so a node is held only
// once its next field is written. The helpers returning bool give false when a guest call came
// back elsewhere, and their caller must then leave without guest_return.
constexpr u8 visible = 0x04;  // +49 bit 2
constexpr u8 commit_bits = 0x82;  // +152 bits 1 and 7
constexpr u8 route_committed_value = 100;
constexpr u8 stands_for_group = 255;
// The reach doubles as the record that a retry has been made: choose_and_commit_route tries again
// only while it equals first_reach. Both retry values must therefore differ from first_reach, or a
// plan without a route would restart without end.
constexpr u8 retry_reach_large = 2;
constexpr u8 retry_reach_small = 1;

namespace Group {
inline constexpr u32 route_state = 8;
inline constexpr u32 refined_route_state = 60;
}  // namespace Group

// The next free node from `cursor` within a window of `left` nodes; 0 when
// the window is used up.
template <class L>
u32 next_free_node(CpuState& c, u32& cursor, u32& left) {
  // The cursor is left on the node returned, and the caller has to move it on. commit_candidate
  // writes a node's next field only when the following node is known, so without that move the
  // same node would be found twice.
  for (; left != 0; --left, cursor += PATH_NODE_SIZE) {
    if (rd32(c, cursor + PathNode::next) == free_node) return cursor;
    recomp::service_check(c);
  }
  return 0;
}

template <class L>
void set_group_route_state(CpuState& c, u32 object, u8 value) {
  if (rd8(c, object + ObjectRecord::group_link) == stands_for_group)
    wr8(c, group_record<L>(rd8(c, object + ObjectRecord::group_index)) + Group::route_state, value);
}

template <class L>
void set_flags(CpuState& c, u32 at, u8 set, u8 clear) {
  wr8(c, at, (rd8(c, at) & ~clear) | set);
}

// The plan found no route and no way round: the object is nudged one tile
// off the obstacle or its plan is given up. False when a call came back
// elsewhere.
template <class L>
[[nodiscard]] bool nudge_or_abandon(CpuState& c, recomp::Routine self, u32 object) {
  const u16 x = rd16(c, object + ObjectRecord::x), y = rd16(c, object + ObjectRecord::y);
  u16 wx = 0, wy = 0;
  bool nudge = false;
  // The waypoint lies 8 past the object's position in both axes. At (100,100) this case gives
  // (108,120), which moves the object down to y = 112, the next tile edge; the other case gives
  // (104,108), back to x = 96. An object already on the tile edge of the tested axis is not
  // nudged, and its plan is given up.
  if (get(c, L::route_wall_cell_b) == 0) {
    nudge = (y & 15) != 0;
    wx = x + 8, wy = static_cast<u16>(((y + 16) & 0xFFF0) + 8);
  } else if (get(c, L::route_wall_cell_a) == 0) {
    nudge = (x & 15) != 0;
    wx = static_cast<u16>((x & 0xFFF0) + 8), wy = y + 8;
  }
  if (!nudge) {
    c.ebp = object;
    GUEST_CALL_OR(c, L::abandon_route_plan, recomp::return_point(self, 10), false);
    return true;
  }
  u32 cursor = path_node<L>(NODE_WINDOW_SPLIT), left = NODE_WINDOW_SIZE;
  const u32 node = next_free_node<L>(c, cursor, left);
  // True says only that the guest stack is in order; with no free node the object is left without
  // a waypoint.
  if (node == 0) return true;
  wr16(c, node + PathNode::x, wx);
  wr16(c, node + PathNode::y, wy);
  wr32(c, node + PathNode::next, 0);
  set_flags<L>(c, object + ObjectRecord::side_flags, following_group_path, 0);
  wr32(c, object + ObjectRecord::group_path, node);
  set_group_route_state<L>(c, object, 255);
  return true;
}

// The chosen walk's cells as a chain of nodes from node 4800 on, handed to
// the object as its alternate path.
template <class L>
[[nodiscard]] bool commit_candidate(CpuState& c, recomp::Routine self, u32 object, u32 record) {
  // Finished walks store their count negated, which sets bit 7: a stored 0xFB means 5 cells.
  const u8 count = static_cast<u8>(0u - rd8(c, record + RouteCandidate::count));
  recomp::set_dl(c, count);
  u32 cursor = path_node<L>(NODE_WINDOW_SPLIT), left = NODE_WINDOW_SIZE;
  u32 head = 0, previous = 0;
  for (u32 k = 0; k < count && k < ROUTE_CANDIDATE_CELLS; ++k) {
    const u32 node = next_free_node<L>(c, cursor, left);
    if (node == 0) {
      set_flags<L>(c, object + ObjectRecord::side_flags, 0, route_wanted);
      return true;
    }
    if (previous != 0) {
      wr32(c, previous + PathNode::next, node);
    } else {
      head = node;
    }
    c.eax = terrain_cell<L>(rd16(c, record + RouteCandidate::cells + 2 * k));
    GUEST_CALL_OR(c, L::cell_to_probe_point, recomp::return_point(self, 4), false);
    wr16(c, node + PathNode::x, recomp::ax(c));
    wr16(c, node + PathNode::y, recomp::bx(c));
    previous = node;
    cursor += PATH_NODE_SIZE, --left;
  }
  // The last node still carries the free mark from the search. Ending the chain with 0 is also
  // what keeps that node from being handed out again.
  if (previous != 0) wr32(c, previous + PathNode::next, 0);
  set_flags<L>(c, object + ObjectRecord::side_flags, following_group_path, route_wanted);
  // Clearing bit 7 matters to find_object_goal_point, which would otherwise put the own path
  // before a saved point while an order is followed. commit_refined sets the same bits.
  set_flags<L>(c, object + ObjectRecord::flags152, 0, commit_bits);
  wr32(c, object + ObjectRecord::group_path, head);
  wr8(c, object + RouteObject::route_committed, route_committed_value);
  set_group_route_state<L>(c, object, 255);
  return true;
}

// The refined route as the object's own path.
template <class L>
[[nodiscard]] bool commit_refined(CpuState& c, recomp::Routine self, u32 object) {
  c.ebp = object;
  GUEST_CALL_OR(c, L::copy_refined_route_to_nodes, recomp::return_point(self, 5), false);
  const u32 head = c.ebp;
  c.ebp = object;
  if (head == object) {
    // No node was free: there is no chain to hand on.
    set_flags<L>(c, object + ObjectRecord::side_flags, 0, route_wanted);
    return true;
  }
  c.ebx = head;
  set_flags<L>(c, object + ObjectRecord::side_flags, 0, route_wanted | following_group_path);
  set_flags<L>(c, object + ObjectRecord::flags152, commit_bits, 0);
  c.eax = head;
  GUEST_CALL_OR(c, L::find_object_by_cell_entry, recomp::return_point(self, 6), false);
  wr8(c, object + RouteObject::route_committed, route_committed_value);
  const u32 group = group_record<L>(rd8(c, object + ObjectRecord::group_index));
  set_group_route_state<L>(c, object, rd8(c, group + Group::refined_route_state));
  return true;
}

}  // namespace

template <class L>
void choose_and_commit_route(CpuState& c) {
  constexpr recomp::Routine self = L::choose_and_commit_route;
  recomp::function_entry(c, self);
  const u32 object = get(c, L::route_object);
  c.ebp = object;
  if (!(rd8(c, object + ObjectRecord::side_flags) & visible)) {
    set_flags<L>(c, object + ObjectRecord::side_flags, 0, route_wanted);
    return recomp::guest_return(c);
  }
  u8 best = 255;
  u32 chosen = 0;
  for (u32 k = 0; k < ROUTE_CANDIDATE_COUNT; ++k) {
    const u32 record = route_candidate_record<L>(k);
    const u8 cost = rd8(c, record + RouteCandidate::cost);
    // The sign bit picks out finished walks. Equal costs go to the later record, so of two walks
    // at 40 the second is chosen. A cost of 255 leaves best at 255 and counts as no route.
    if ((rd8(c, record + RouteCandidate::count) & 0x80) && cost <= best) best = cost, chosen = record;
  }
  if (best != 255) {
    c.ebx = chosen;
    GUEST_CALL(c, L::append_open_goal_cell, recomp::return_point(self, 1));
    c.ebx = chosen;
    GUEST_CALL(c, L::shorten_walk_record, recomp::return_point(self, 2));
    recomp::push_all_registers(c);
    const bool large = rd8(c, object + ObjectRecord::mode) == 1;
    put(c, L::route_cost_table, large ? L::large_body_route_costs : L::general_route_costs);
    c.ebx = chosen;
    GUEST_CALL(c, L::refine_route_candidate, recomp::return_point(self, 3));
    const bool shorter = c.cf;
    recomp::pop_all_registers(c);
    if (!(shorter ? commit_refined<L>(c, self, object) : commit_candidate<L>(c, self, object, chosen))) return;
    return recomp::guest_return(c);
  }
  if (get(c, L::route_mark_reach) == first_reach) {
    // Once more in this frame, in place of the finishing step: its return
    // address goes, and the step entered returns to the scheduler.
    c.esp += 4;
    // A large object goes back only as far as the marking step, so its toggle is not flipped again
    // and neither the grid nor the candidates are cleared. A small one starts over from the
    // clearing. The reach is stored first because mark_goal_line reads it.
    if (rd8(c, object + ObjectRecord::mode) == 1) {
      put(c, L::route_mark_reach, retry_reach_large);
      return recomp::enter_guest_function(c, L::route_plan_mark_goal.address);
    }
    put(c, L::route_mark_reach, retry_reach_small);
    return recomp::enter_guest_function(c, L::start_route_plan.address);
  }
  set_flags<L>(c, object + ObjectRecord::side_flags, 0, route_wanted);
  GUEST_CALL(c, L::hand_back_unrouted_object, recomp::return_point(self, 7));
  if (c.cf) return recomp::guest_return(c);
  c.ebp = object;
  GUEST_CALL(c, L::check_goal_footprint_blocked, recomp::return_point(self, 8));
  // A set carry means a blocked goal or no goal at all; a nudge would help with neither.
  if (c.cf) {
    c.ebp = object;
    GUEST_CALL(c, L::abandon_route_plan, recomp::return_point(self, 9));
    return recomp::guest_return(c);
  }
  if (!nudge_or_abandon<L>(c, self, object)) return;
  recomp::guest_return(c);
}

template <class L>
void append_open_goal_cell(CpuState& c) {
  constexpr recomp::Routine self = L::append_open_goal_cell;
  recomp::function_entry(c, self);
  recomp::push_all_registers(c);
  const u32 record = c.ebx;
  const u32 count_at = record + RouteCandidate::count;
  put(c, L::route_candidate, record);
  // The count is made positive while the record is open, since the end of its cells is worked out
  // from it, and negated again at the end from memory, so a cell added in between is included.
  wr8(c, count_at, 0u - rd8(c, count_at));
  put(c, L::route_candidate_end, record + RouteCandidate::cells + 2 * u32{rd8(c, count_at)});
  GUEST_CALL(c, L::find_object_goal_point, recomp::return_point(self, 1));
  if (!c.cf) {
    // Rows are 128 cells long: the point (200,100) gives 768 for row 6 plus column 12, cell 780.
    const u32 goal = terrain_cell<L>(((u32{recomp::dx(c)} * 8) & 0xFF80) + ((u32{recomp::cx(c)} >> 4) & 0xFFF));
    const u32 table = rd32(c, get(c, L::route_object) + ObjectRecord::terrain_table);
    bool open = true;
    // The goal cell is added only when all eight cells around it are open; one blocked neighbour
    // leaves the walk as it was.
    for (u32 k = 0; k < 8 && open; ++k) {
      const u32 cell = goal + rd32(c, L::route_neighbour_offsets + 4 * k);
      open = !walk_blocked(c, table, cell);
    }
    if (open) {
      c.esi = goal;
      recomp::set_ah(c, rd8(c, record + RouteCandidate::cost));
      GUEST_CALL(c, L::record_walk_cell, recomp::return_point(self, 2));
    }
  }
  wr8(c, count_at, 0u - rd8(c, count_at));
  recomp::pop_all_registers(c);
  recomp::guest_return(c);
}

template <class L>
void copy_refined_route_to_nodes(CpuState& c) {
  constexpr recomp::Routine self = L::copy_refined_route_to_nodes;
  recomp::function_entry(c, self);
  const u32 object = get(c, L::route_object);
  c.ebp = object;
  // Releasing comes first, so that the object's old nodes can be free again for the search below.
  GUEST_CALL(c, L::release_object_paths, recomp::return_point(self, 1));
  c.ebp = object;
  // The first point of the refined route is skipped. The end mark is tested after a copy, so at
  // least one more point must follow it.
  u32 source = L::grid_route_points + 4;
  u32 cursor = path_node<L>(0), left = NODE_WINDOW_SIZE;
  u32 previous = 0;
  for (;;) {
    // A window used up leaves the chain without its end, as the game does.
    const u32 node = next_free_node<L>(c, cursor, left);
    if (node == 0) return recomp::guest_return(c);
    if (previous != 0) {
      wr32(c, previous + PathNode::next, node);
    } else {
      c.ebp = node;
    }
    wr32(c, node, rd32(c, source));
    previous = node;
    source += 4;
    cursor += PATH_NODE_SIZE, --left;
    if (rd32(c, source) == 0xFFFFFFFFu) break;
  }
  wr32(c, previous + PathNode::next, 0);
  recomp::guest_return(c);
}

template <class L>
void check_goal_footprint_blocked(CpuState& c) {
  constexpr recomp::Routine self = L::check_goal_footprint_blocked;
  recomp::function_entry(c, self);
  const u32 object = get(c, L::route_object);
  c.ebp = object;
  const u32 table = rd32(c, object + ObjectRecord::terrain_table);
  put(c, L::goal_terrain_table, table);
  GUEST_CALL(c, L::find_object_goal_point, recomp::return_point(self, 1));
  if (c.cf) return recomp::guest_return(c);
  // find_object_goal_point starts EDI at -1 and loads the path's address when it takes the goal
  // from there. A goal of another kind is not examined and counts as open.
  if (c.edi != rd32(c, object + ObjectRecord::own_path)) {
    c.cf = 0;
    return recomp::guest_return(c);
  }
  // The far edge is inclusive: a goal x of 120 gives 112 to 127 for a small body and 112 to 143
  // for a large one.
  const u16 width = rd8(c, object + ObjectRecord::mode) == 1 ? 31 : 15;
  const u16 x0 = recomp::cx(c) - 8, y0 = recomp::dx(c) - 8;
  put(c, L::scratch_dword_1, u32{static_cast<u16>(x0 + width)});
  put(c, L::scratch_dword_2, u32{static_cast<u16>(y0 + width)});
  const u16 corners[4][2] = {{x0, y0},
                             {static_cast<u16>(x0 + width), y0},
                             {x0, static_cast<u16>(y0 + width)},
                             {static_cast<u16>(x0 + width), static_cast<u16>(y0 + width)}};
  for (u32 k = 0; k < 4; ++k) {
    recomp::set_ax(c, corners[k][0]);
    recomp::set_bx(c, corners[k][1]);
    GUEST_CALL(c, L::map_cell_at_point, recomp::return_point(self, 2 + k));
    // The code is read one map layer above the cell returned in ESI. The first closed corner
    // settles the answer.
    if (rd8(c, table + terrain_code(c, c.esi + MAP_LAYER_SIZE)) == never_passable) {
      c.cf = 1;
      return recomp::guest_return(c);
    }
  }
  c.cf = 0;
  recomp::guest_return(c);
}

KOLV_FOR_BOTH_RELEASES(choose_and_commit_route)
KOLV_FOR_BOTH_RELEASES(append_open_goal_cell)
KOLV_FOR_BOTH_RELEASES(copy_refined_route_to_nodes)
KOLV_FOR_BOTH_RELEASES(check_goal_footprint_blocked)

}  // namespace kolv
