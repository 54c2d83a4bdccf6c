// Reaching a waypoint: the node goes back to the pool and the path moves on;
// an own path whose next waypoint lies on a structure first leads below it.
#include "object_movement/movement_records.h"
#include "object_movement/object_movement.h"

namespace kolv {

using recomp::rd16;
using recomp::rd32;
using recomp::rd8;
using recomp::return_point;
using recomp::wr32;
using recomp::wr8;

namespace {

inline constexpr u8 waypoint_passed = 0x02;      // flags152
inline constexpr u8 group_follows_path = 0x08;  // GroupRecord flags
inline constexpr u8 climbing_kind = 36;
inline constexpr u32 structure_type_index = 4;  // u8 of a structure record
inline constexpr u16 below_structure = 64;

template <class L>
bool on_waypoint(CpuState& c, u32 node) {
  return static_cast<u16>(rd16(c, node + PathNode::x) - node_offset) == rd16(c, c.ebp + ObjectRecord::x) &&
         static_cast<u16>(rd16(c, node + PathNode::y) - node_offset) == rd16(c, c.ebp + ObjectRecord::y);
}

bool is_path_end(u32 next) { return next == 0 || next == free_node; }

void path_goes_on(CpuState& c, bool alternate_moved) {
  recomp::set_al(c, 1);
  c.cf = alternate_moved;
  recomp::guest_return(c);
}

// After a structure search that hit: the point 64 pixels below the
// structure's point goes in front of the own path when the object is more
// than 64 pixels above it. Returns whether the routine goes on.
template <class L>
[[nodiscard]] bool push_point_when_above(CpuState& c, recomp::Routine self) {
  c.ebx += below_structure;
  if (static_cast<i16>(recomp::bx(c) - rd16(c, c.ebp + ObjectRecord::y)) > static_cast<i16>(below_structure))
    GUEST_CALL_OR(c, L::push_object_path_point, return_point(self, 2), false);
  return true;
}

}  // namespace

template <class L>
void advance_path_waypoint(CpuState& c) {
  constexpr recomp::Routine self = L::advance_path_waypoint;
  recomp::function_entry(c, self);
  const u32 o = c.ebp;
  if ((rd8(c, o + ObjectRecord::side_flags) & follows_alternate_path) != 0) {
    c.edi = rd32(c, o + MoveField::alternate_path);
    if (c.edi != 0) {
      if (!on_waypoint<L>(c, c.edi)) return path_goes_on(c, false);
      c.eax = rd32(c, c.edi + PathNode::next);
      wr32(c, c.edi + PathNode::next, free_node);
      if (!is_path_end(c.eax)) {
        wr32(c, o + MoveField::alternate_path, c.eax);
        return path_goes_on(c, true);
      }
    }
    // The alternate path has ended: the own path is tested in this call.
    wr32(c, o + MoveField::alternate_path, 0);
    wr8(c, o + ObjectRecord::side_flags, rd8(c, o + ObjectRecord::side_flags) & ~follows_alternate_path);
    if (rd8(c, o + ObjectRecord::group_link) == stands_for_group) {
      c.ebx = get(c, L::current_group_record);
      recomp::set_al(c, rd8(c, c.ebx + GroupMove::formation_after_path));
      wr8(c, c.ebx + GroupMove::formation, recomp::al(c));
    }
  }

  c.edi = rd32(c, o + ObjectRecord::own_path);
  if (c.edi != 0) {
    if (!on_waypoint<L>(c, c.edi)) return path_goes_on(c, false);
    c.eax = rd32(c, c.edi + PathNode::next);
    wr32(c, c.edi + PathNode::next, free_node);
    wr8(c, o + ObjectRecord::flags152, rd8(c, o + ObjectRecord::flags152) & ~waypoint_passed);
    if (!is_path_end(c.eax)) {
      GUEST_CALL(c, L::store_object_own_path, return_point(self, 1));
      GUEST_CALL(c, L::push_point_below_structure_when_above, return_point(self, 2));
      GUEST_CALL(c, L::push_point_below_any_structure_when_above, return_point(self, 3));
      return path_goes_on(c, false);
    }
  }
  wr32(c, o + ObjectRecord::own_path, 0);
  if (rd8(c, o + ObjectRecord::group_link) == stands_for_group) {
    const u32 group = get(c, L::current_group_record);
    wr8(c, group + GroupRecord::flags, rd8(c, group + GroupRecord::flags) & ~group_follows_path);
  }
  recomp::set_al(c, 0);
  c.cf = true;
  c.zf = 1;
  recomp::guest_return(c);
}

template <class L>
void push_point_below_structure_when_above(CpuState& c) {
  constexpr recomp::Routine self = L::push_point_below_structure_when_above;
  recomp::function_entry(c, self);
  recomp::push_all_registers(c);
  recomp::push32(c, get(c, L::structure_hit_record));
  const u32 node = rd32(c, c.ebp + ObjectRecord::own_path);
  recomp::set_ax(c, rd16(c, node + PathNode::x));
  recomp::set_bx(c, rd16(c, node + PathNode::y));
  GUEST_CALL(c, L::find_structure_at_point, return_point(self, 1));
  if (c.cf && rd8(c, get(c, L::structure_hit_record) + structure_type_index) == 0) {
    if (!push_point_when_above<L>(c, self)) return;
  }
  put(c, L::structure_hit_record, recomp::pop32(c));
  recomp::pop_all_registers(c);
  recomp::guest_return(c);
}

template <class L>
void push_point_below_any_structure_when_above(CpuState& c) {
  constexpr recomp::Routine self = L::push_point_below_any_structure_when_above;
  recomp::function_entry(c, self);
  recomp::push_all_registers(c);
  if (rd8(c, c.ebp + ObjectRecord::kind) == climbing_kind) {
    // Both words come from the node before AX takes the first of them.
    const u32 node = c.eax;
    recomp::set_ax(c, rd16(c, node + PathNode::x));
    recomp::set_bx(c, rd16(c, node + PathNode::y));
    GUEST_CALL(c, L::find_any_structure_at_point, return_point(self, 1));
    if (c.cf && !push_point_when_above<L>(c, self)) return;
  }
  recomp::pop_all_registers(c);
  recomp::guest_return(c);
}

KOLV_FOR_BOTH_RELEASES(advance_path_waypoint)
KOLV_FOR_BOTH_RELEASES(push_point_below_structure_when_above)
KOLV_FOR_BOTH_RELEASES(push_point_below_any_structure_when_above)

}  // namespace kolv
