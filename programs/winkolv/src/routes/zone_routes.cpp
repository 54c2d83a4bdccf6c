// Zone route planning: a destination far away in another zone becomes a
// chain of path nodes through the gates of the zones on the way.
#include "routes/zone_routes.h"

#include "core_services/object_record.h"
#include "routes/path_node.h"

namespace kolv {
namespace {

using recomp::rd16;
using recomp::rd32;
using recomp::wr16;
using recomp::wr32;

// Destinations closer than this (squared, in map pixels) are gone to
// straight.
constexpr u32 near_distance_squared = 120 * 120;

// Frees the nodes of a planning: each listed node, and the node that the
// last of them links to (the chain's last node, which no later append
// listed), so that a failed planning gives back every node it took.
template <class L>
void free_planned_nodes(CpuState &c) {
  // The count is capped at the list's capacity, so the loop never reads past the table.
  const u32 count = planned_node_count<L>(c);
  const u32 listed = count < L::planned_node_list_entries ? count : L::planned_node_list_entries;
  u32 last_next = 0;
  for (u32 k = 0; k < listed; ++k) {
    const u32 node = rd32(c, L::planned_node_list + 4 * k);
    // The link must be read before the next lines overwrite it. With A -> B -> C and only A and B
    // listed, the loop ends with last_next = C, which is then freed below.
    last_next = rd32(c, node + PathNode::next);
    wr32(c, node, free_node);
    wr32(c, node + PathNode::next, free_node);
    recomp::service_check(c);
  }
  // 0 ends a chain and free_node marks an unused link; neither is a node address to write through.
  // An empty list leaves last_next at 0 and skips this too.
  if (last_next != 0 && last_next != free_node) {
    wr32(c, last_next, free_node);
    wr32(c, last_next + PathNode::next, free_node);
  }
  // With the count back at 0, a second release finds nothing to free.
  set_planned_node_count<L>(c, 0);
  put(c, L::planned_node_list_pos, L::planned_node_list);
  c.ecx = 0;
  c.esi = L::planned_node_list + 4 * listed;
  c.edi = last_next;
  c.eax = free_node;
}

}  // namespace

// Takes the point in AX and BX and returns with CF clear, the zone's index in DL and ESI on its
// record. The first match in table order wins where zones overlap. All four bounds are inclusive:
// with x0 = 10 and x1 = 20, both 10 and 20 are inside.
template <class L>
void find_route_zone_at_point(CpuState &c) {
  recomp::function_entry(c, L::find_route_zone_at_point);
  const u16 x = recomp::ax(c);
  const u16 y = recomp::bx(c);
  c.esi = get(c, L::route_zone_table);
  for (u32 index = 0; index < L::route_zone_count; ++index, c.esi += L::route_zone_size) {
    recomp::set_dl(c, index);
    const u16 x0 = rd16(c, c.esi + RouteZone::x0);
    // A record with x0 = 0 is skipped, but index and ESI still advance, so DL stays the position
    // in the table.
    if (x0 == 0) continue;
    if (x0 <= x && x <= rd16(c, c.esi + RouteZone::x1) && rd16(c, c.esi + RouteZone::y0) <= y &&
        y <= rd16(c, c.esi + RouteZone::y1)) {
      c.cf = 0;
      return recomp::guest_return(c);
    }
  }
  // On a miss DL is one past the last valid index, so callers must test CF before using it.
  recomp::set_dl(c, L::route_zone_count);
  c.ecx = 0;
  c.cf = 1;
  recomp::guest_return(c);
}

template <class L>
void release_planned_nodes(CpuState &c) {
  recomp::function_entry(c, L::release_planned_nodes);
  free_planned_nodes<L>(c);
  recomp::guest_return(c);
}

// Expects the object in EBP and the address 4 bytes past the node's start in EBX. CF clear means a
// chain was planned from the node; CF set means no chain, with the node's point restored and its
// link 0. The caller's registers come back in both cases.
template <class L>
void plan_route_step(CpuState &c) {
  constexpr recomp::Routine self = L::plan_route_step;
  recomp::function_entry(c, self);
  const u32 object = c.ebp;
  const u32 node = c.ebx - 4;
  const bool large = recomp::rd8(c, object + ObjectRecord::mode) == 1;
  put(c, L::route_cost_table, large ? L::large_body_route_costs : L::general_route_costs);
  // The list is emptied before the first check, so an early failure does not free nodes of a
  // previous planning.
  set_planned_node_count<L>(c, 0);
  put(c, L::planned_node_list_pos, L::planned_node_list);
  put(c, L::planned_node, node);
  put(c, L::planned_object, object);
  recomp::push_all_registers(c);
  // One 32-bit read keeps both coordinates, because the node is reused for the chain and may be
  // overwritten. A failure writes them back only after the freeing, which could otherwise wipe
  // them again.
  const u32 kept_point = rd32(c, node + PathNode::x);
  const u16 node_x = rd16(c, node + PathNode::x);
  const u16 node_y = rd16(c, node + PathNode::y);
  const u16 object_x = rd16(c, object + ObjectRecord::x);
  const u16 object_y = rd16(c, object + ObjectRecord::y);

  // Every step below that fails gives back what the planning took.
  auto fail = [&]() {
    if constexpr (L::is_dos) {
      free_planned_nodes<L>(c);
    } else {
      GUEST_CALL(c, L::release_planned_nodes, recomp::return_point(self, 13));
    }
    wr32(c, node + PathNode::x, kept_point);
    wr32(c, node + PathNode::next, 0);
    recomp::pop_all_registers(c);
    c.cf = 1;
    recomp::guest_return(c);
  };

  // The squares are added unsigned, since two of 2^30 would overflow a signed sum. Offsets 72 and
  // 96 give 5184 + 9216 = 14400, which is not below the limit, so planning goes on; 71 and 96 give
  // 14257 and end it.
  const i32 dx = static_cast<i16>(node_x - object_x);
  const i32 dy = static_cast<i16>(node_y - object_y);
  if (static_cast<u32>(dx * dx) + static_cast<u32>(dy * dy) < near_distance_squared) return fail();

  recomp::set_ax(c, node_x);
  recomp::set_bx(c, node_y);
  c.ebp = object;
  GUEST_CALL(c, L::find_route_ground_near, recomp::return_point(self, 1));
  if (c.cf) return fail();
  const u16 target_x = recomp::ax(c), target_y = recomp::bx(c);
  // The flag is copied now because the search for the start reuses route_ground_flag, which is
  // later read as the start's.
  put(c, L::target_ground_flag, get(c, L::route_ground_flag));

  recomp::set_ax(c, object_x);
  recomp::set_bx(c, object_y);
  c.ebp = object;
  GUEST_CALL(c, L::find_route_ground_near, recomp::return_point(self, 2));
  const u16 start_x = recomp::ax(c), start_y = recomp::bx(c);
  put(c, L::planned_target_x, target_x);
  put(c, L::planned_target_y, target_y);

  recomp::set_ax(c, target_x);
  recomp::set_bx(c, target_y);
  GUEST_CALL(c, L::find_route_zone_at_point, recomp::return_point(self, 3));
  if (c.cf) return fail();
  // DL is saved at once, as the lookup for the start returns its zone in the same register.
  const u8 target_zone = recomp::dl(c);
  recomp::set_ax(c, start_x);
  recomp::set_bx(c, start_y);
  GUEST_CALL(c, L::find_route_zone_at_point, recomp::return_point(self, 4));
  if (c.cf) return fail();
  const u8 start_zone = recomp::dl(c);
  if (start_zone == target_zone) return fail();

  recomp::set_dl(c, start_zone);
  recomp::set_dh(c, target_zone);
  GUEST_CALL(c, L::zone_route_exists, recomp::return_point(self, 5));
  if (c.cf) return fail();

  // The node's slot is freed and becomes the chain's first node.
  wr32(c, node + PathNode::next, free_node);
  c.esi = node;
  // With both flags 0 the chain runs start, gates, target, original destination; a nonzero flag
  // leaves out the start or the target point.
  if (get(c, L::route_ground_flag) == 0) {
    recomp::set_ax(c, start_x);
    recomp::set_bx(c, start_y);
    GUEST_CALL(c, L::append_path_node, recomp::return_point(self, 6));
  }
  recomp::set_dl(c, start_zone);
  recomp::set_dh(c, target_zone);
  GUEST_CALL(c, L::add_zone_gate_waypoints, recomp::return_point(self, 7));
  if (c.cf) return fail();
  if (get(c, L::target_ground_flag) == 0) {
    recomp::set_ax(c, target_x);
    recomp::set_bx(c, target_y);
    GUEST_CALL(c, L::append_path_node, recomp::return_point(self, 8));
    if (c.cf) return fail();
  }
  // The chain ends at the node's original point, not at the ground found near it.
  recomp::set_ax(c, node_x);
  recomp::set_bx(c, node_y);
  GUEST_CALL(c, L::append_path_node, recomp::return_point(self, 9));
  GUEST_CALL(c, L::shortcut_planned_route, recomp::return_point(self, 10));
  if (get(c, L::skip_cost_check) == 0) GUEST_CALL(c, L::keep_route_if_cheaper, recomp::return_point(self, 11));
  recomp::pop_all_registers(c);
  c.cf = 0;
  recomp::guest_return(c);
}

// The templates are defined in this source file, so other files can link only to the instances
// made here.
KOLV_FOR_BOTH_RELEASES(find_route_zone_at_point)
KOLV_FOR_BOTH_RELEASES(plan_route_step)
template void release_planned_nodes<Win>(CpuState &);

}  // namespace kolv
