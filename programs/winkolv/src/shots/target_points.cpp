// The four getters of the point an object heads for or aims at (the game
// reaches them through its table of getters only), the walk to the end of
// an object's path, and the DOS release's hit of the objects in a box below
// a point.
#include "shots/target_points.h"

#include "object_movement/movement_records.h"
#include "shots/object_fields.h"

namespace kolv {

namespace {

using recomp::rd16;
using recomp::rd32;

inline constexpr u8 moving_mode = 1;
inline constexpr u8 area_hit_strength = 80;

}  // namespace

template <class L>
void find_path_destination(CpuState& c) {
  recomp::function_entry(c, L::find_path_destination);
  c.esi = rd32(c, c.ebp + ObjectRecord::own_path);
  if (c.esi == 0) {
    c.cf = true;
    return recomp::guest_return(c);
  }
  // A path ends at a node without a successor or one that names itself. A
  // walk longer than the node pool has met a cycle, which has no end: the
  // node reached then stands for the destination, so the game goes on.
  for (u32 steps = 0; steps <= PATH_NODE_COUNT; ++steps, recomp::service_check(c)) {
    c.edi = c.esi;
    c.esi = rd32(c, c.edi + PathNode::next);
    if (c.esi == 0 || c.esi == c.edi) break;
  }
  recomp::set_ax(c, rd16(c, c.edi + PathNode::x));
  recomp::set_bx(c, rd16(c, c.edi + PathNode::y));
  c.cf = false;
  recomp::guest_return(c);
}

template <class L>
void get_path_destination_if_moving(CpuState& c) {
  constexpr recomp::Routine self = L::get_path_destination_if_moving;
  recomp::function_entry(c, self);
  if (recomp::rd8(c, c.ebp + ObjectRecord::mode) != moving_mode) {
    c.cf = true;
    return recomp::guest_return(c);
  }
  GUEST_CALL(c, L::find_path_destination, recomp::return_point(self, 1));
  recomp::guest_return(c);
}

template <class L>
void get_reference_target_point(CpuState& c) {
  constexpr recomp::Routine self = L::get_reference_target_point;
  recomp::function_entry(c, self);
  u32 point = c.ebp + Weapon::target_point_x;
  if (rd16(c, c.ebp + Weapon::target_reference) != no_target_object) {
    GUEST_CALL(c, L::is_enemy_target, recomp::return_point(self, 1));
    if (c.cf) return recomp::guest_return(c);
    point = c.esi + ObjectRecord::x;
  }
  recomp::set_ax(c, rd16(c, point));
  recomp::set_bx(c, rd16(c, point + 2));
  c.cf = false;
  recomp::guest_return(c);
}

template <class L>
void get_no_target_point(CpuState& c) {
  recomp::function_entry(c, L::get_no_target_point);
  c.cf = true;
  recomp::guest_return(c);
}

template <class L>
void get_current_object_reference_point(CpuState& c) {
  constexpr recomp::Routine self = L::get_current_object_reference_point;
  recomp::function_entry(c, self);
  GUEST_CALL(c, L::current_object_record, recomp::return_point(self, 1));
  GUEST_CALL(c, L::resolve_target_reference_position, recomp::return_point(self, 2));
  recomp::set_ax(c, c.ecx);
  recomp::set_bx(c, c.edx);
  c.cf = false;
  recomp::guest_return(c);
}

void hit_objects_around_point(CpuState& c) {
  using L = Dos;
  constexpr recomp::Routine self = L::hit_objects_around_point;
  recomp::function_entry(c, self);
  const u16 x = rd16(c, c.ebp), y = rd16(c, c.ebp + 2);
  recomp::set_ax(c, x - 6);
  recomp::set_bx(c, y + 10);
  recomp::set_cx(c, x + 38);
  recomp::set_low16(c.edx, y + 36);
  recomp::push32(c, c.edi);
  GUEST_CALL(c, L::gather_objects_in_box, recomp::return_point(self, 1));
  recomp::set_dh(c, area_hit_strength);
  GUEST_CALL(c, L::hit_listed_objects, recomp::return_point(self, 2));
  c.edi = recomp::pop32(c);
  recomp::guest_return(c);
}

KOLV_FOR_BOTH_RELEASES(find_path_destination)
KOLV_FOR_BOTH_RELEASES(get_path_destination_if_moving)
KOLV_FOR_BOTH_RELEASES(get_reference_target_point)
KOLV_FOR_BOTH_RELEASES(get_no_target_point)
KOLV_FOR_BOTH_RELEASES(get_current_object_reference_point)

}  // namespace kolv
