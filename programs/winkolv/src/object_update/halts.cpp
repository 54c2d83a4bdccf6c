// Halting an object where it stands, with its group, and dropping the
// leading waypoints of a path that lie near a second object.
#include "cpu/instructions.h"
#include "object_update/halts.h"
#include "object_update/update_records.h"

namespace kolv {

using recomp::rd16;
using recomp::rd32;
using recomp::rd8;
using recomp::return_point;
using recomp::wr16;
using recomp::wr8;

namespace {

inline constexpr u32 GROUP_POINT_X = 44;
inline constexpr u32 GROUP_POINT_Y = 46;
inline constexpr u8 go_to_point = 1;
inline constexpr u8 group_path_current = 0x20;  // `side_flags`
inline constexpr u8 arriving = 0x40;            // `flags98`
inline constexpr i16 near_distance = 32;
inline constexpr u32 NODE_X = 0, NODE_Y = 2;

}  // namespace

// EBP is the object and EAX its group record, or -1. The halt is an action to the point where the
// object already stands, written to the object and its group before the action sequence runs.
template <class L>
void halt_object_in_place(CpuState& c) {
  constexpr recomp::Routine self = L::halt_object_in_place;
  recomp::function_entry(c, self);
  const u32 o = c.ebp, group = c.eax;
  // An object in no group (the record -1) halts alone.
  const bool grouped = group != 0xFFFFFFFFu;
  wr8(c, o + ObjectRecord::action_sequence, go_to_point);
  if (grouped) wr8(c, group + GroupRecord::busy, go_to_point);
  // Points are stored as the position plus 8: an object at x 100 gets the point 108.
  // drop_waypoints_near_object takes the same 8 off again.
  recomp::set_bx(c, rd16(c, o + ObjectRecord::x) + 8);
  wr16(c, o + ObjectField::saved_point_x, c.ebx);
  if (grouped) wr16(c, group + GROUP_POINT_X, c.ebx);
  recomp::set_bx(c, rd16(c, o + ObjectRecord::y) + 8);
  wr16(c, o + ObjectField::saved_point_y, c.ebx);
  if (grouped) wr16(c, group + GROUP_POINT_Y, c.ebx);
  put(c, L::current_group_record, group);
  GUEST_CALL(c, L::run_action_sequence, return_point(self, 1));
  recomp::guest_return(c);
}

template <class L>
void halt_object_if_group_moving(CpuState& c) {
  constexpr recomp::Routine self = L::halt_object_if_group_moving;
  recomp::function_entry(c, self);
  // The address is left in EAX because halt_object_in_place takes its group record from there.
  c.eax = L::group_table + static_cast<u16>(rd8(c, c.ebp + ObjectRecord::group_index) * GROUP_RECORD_SIZE);
  if (rd8(c, c.eax + GroupRecord::busy) == go_to_point) GUEST_CALL(c, L::halt_object_in_place, return_point(self, 1));
  recomp::guest_return(c);
}

// EBP is the object whose path is shortened and ESI the second object. Carry clear means that the
// path is empty or its first remaining waypoint is far enough away; carry set means that the path
// ran out and was released.
template <class L>
void drop_waypoints_near_object(CpuState& c) {
  constexpr recomp::Routine self = L::drop_waypoints_near_object;
  recomp::function_entry(c, self);
  const u32 o = c.ebp, second = c.esi;
  // Each turn frees the path's first node: at most one turn for each node
  // of the path table.
  for (u32 turn = 0; turn <= L::path_node_count; ++turn) {
    put(c, L::arrival_flag, 0);
    const bool group_path = (rd8(c, o + ObjectRecord::side_flags) & group_path_current) != 0;
    // Bit 0x20 of the side flags decides which of the two paths is read, and it is tested again on
    // each turn.
    const u32 node = rd32(c, o + (group_path ? ObjectRecord::group_path : ObjectRecord::own_path));
    c.ebx = c.edx = node;
    if (node == 0) {
      c.cf = 0;
      return recomp::guest_return(c);
    }
    recomp::set_ax(c, rd16(c, node + NODE_X) - 8);
    recomp::set_bx(c, rd16(c, node + NODE_Y) - 8);
    // A waypoint is near only when both axes are within 32, with 32 included. A node at x 108
    // gives 100, which is near a second object at 132 but not at 133. The first waypoint that is
    // not near ends the search, so later ones are not examined.
    if (static_cast<i16>(distance16(recomp::ax(c), rd16(c, second + ObjectRecord::x))) > near_distance ||
        static_cast<i16>(distance16(recomp::bx(c), rd16(c, second + ObjectRecord::y))) > near_distance) {
      c.cf = 0;
      return recomp::guest_return(c);
    }
    // The node is moved onto the object's own position, in the same plus 8 form, before the path
    // is advanced past it.
    wr16(c, node + NODE_X, rd16(c, o + ObjectRecord::x) + 8);
    wr16(c, node + NODE_Y, rd16(c, o + ObjectRecord::y) + 8);
    GUEST_CALL(c, L::advance_path_waypoint, return_point(self, 1));
    if (recomp::al(c) == 0) break;
    recomp::service_check(c);
  }
  // Reached when the advance returns 0 in AL or the turn limit is used up.
  GUEST_CALL(c, L::release_object_paths, return_point(self, 2));
  // Only a second object of mode 1 also ends the movement: the moving and arriving bits are
  // cleared, and the object halts if its group is busy with a move to a point.
  if (rd8(c, second + ObjectRecord::mode) == 1) {
    c.edi = object_queued_record<L>(c, o);
    wr8(c, c.edi + QueuedRecord::path_flags, rd8(c, c.edi + QueuedRecord::path_flags) & ~moving_along_path);
    wr8(c, o + ObjectRecord::flags98, rd8(c, o + ObjectRecord::flags98) & ~arriving);
    put(c, L::arrival_flag, 1);
    GUEST_CALL(c, L::halt_object_if_group_moving, return_point(self, 3));
  }
  // Set after the calls, which may change the carry; hold_target_object gives up its hold on it.
  c.cf = 1;
  recomp::guest_return(c);
}

KOLV_FOR_BOTH_RELEASES(halt_object_in_place)
KOLV_FOR_BOTH_RELEASES(halt_object_if_group_moving)
KOLV_FOR_BOTH_RELEASES(drop_waypoints_near_object)

}  // namespace kolv
