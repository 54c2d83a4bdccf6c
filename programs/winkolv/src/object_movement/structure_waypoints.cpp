// A new own path that starts on a structure first leads below it, and the
// group event for a point that holds neither a structure nor a flagged area.
#include "object_movement/movement_records.h"
#include "object_movement/object_movement.h"

namespace kolv {

using recomp::rd16;
using recomp::rd32;
using recomp::rd8;
using recomp::return_point;

namespace {

inline constexpr u8 climbing_kind = 36;
inline constexpr u32 structure_type_index = 4;  // u8 of a structure record
inline constexpr u16 below_structure = 64;

// AX, BX = the first waypoint of the object's own path, ECX its node.
void load_first_waypoint(CpuState& c) {
  c.ecx = rd32(c, c.ebp + ObjectRecord::own_path);
  recomp::set_ax(c, rd16(c, c.ecx + PathNode::x));
  recomp::set_bx(c, rd16(c, c.ecx + PathNode::y));
}

}  // namespace

template <class L>
void push_point_below_structure(CpuState& c) {
  constexpr recomp::Routine self = L::push_point_below_structure;
  recomp::function_entry(c, self);
  recomp::push_all_registers(c);
  load_first_waypoint(c);
  GUEST_CALL(c, L::find_structure_at_point, return_point(self, 1));
  if (c.cf && rd8(c, get(c, L::structure_hit_record) + structure_type_index) == 0) {
    c.ebx += below_structure;
    GUEST_CALL(c, L::push_object_path_point, return_point(self, 2));
  }
  recomp::pop_all_registers(c);
  recomp::guest_return(c);
}

template <class L>
void push_point_below_any_structure(CpuState& c) {
  constexpr recomp::Routine self = L::push_point_below_any_structure;
  recomp::function_entry(c, self);
  recomp::push_all_registers(c);
  if (rd8(c, c.ebp + ObjectRecord::kind) == climbing_kind) {
    load_first_waypoint(c);
    GUEST_CALL(c, L::find_any_structure_at_point, return_point(self, 1));
    if (c.cf) {
      c.ebx += below_structure;
      GUEST_CALL(c, L::push_object_path_point, return_point(self, 2));
    }
  }
  recomp::pop_all_registers(c);
  recomp::guest_return(c);
}

template <class L>
void announce_if_point_clear(CpuState& c) {
  constexpr recomp::Routine self = L::announce_if_point_clear;
  recomp::function_entry(c, self);
  recomp::set_ax(c, get(c, L::area_check_point_x));
  recomp::set_bx(c, get(c, L::area_check_point_y));
  GUEST_CALL(c, L::find_any_structure_at_point, return_point(self, 1));
  if (c.cf) return recomp::guest_return(c);
  GUEST_CALL(c, L::find_flagged_area_at_point, return_point(self, 2));
  if (c.cf) return recomp::guest_return(c);
  GUEST_CALL(c, L::announce_group_event, return_point(self, 3));
  recomp::guest_return(c);
}

KOLV_FOR_BOTH_RELEASES(push_point_below_structure)
KOLV_FOR_BOTH_RELEASES(push_point_below_any_structure)
KOLV_FOR_BOTH_RELEASES(announce_if_point_clear)

}  // namespace kolv
