// Target upkeep: an object whose target is lost is stopped and dispatched
// anew; its goal is tested for reach and sight; a pending target check drops
// a target that has gone too far or out of sight.
#include "core_services/object_record.h"
#include "object_orders/order_steps.h"
#include "object_orders/target_checks.h"
#include "object_orders/target_references.h"

namespace kolv {

using recomp::rd16;
using recomp::rd8;
using recomp::return_point;
using recomp::wr8;

namespace {

constexpr u8 kept_target_sequence = 12;
constexpr u8 blind_mode = 15;  // never sees a point goal
constexpr u32 reach_unit = 7;
// Added to both coordinates at both ends of the sight line to a point goal, so 160, 240 is tested
// as 168, 248.
constexpr u16 point_offset = 8;
constexpr u32 tile_quarters = 4;
// The distance is multiplied by 4 before the test, so 31 gives 124 and passes, while 32 gives 128
// and fails.
constexpr u32 far_quarters = 127;

bool names_a_point(CpuState& c) { return rd16(c, c.ebp + TargetNaming::tag) == no_target_object; }

// The squared distance of two map points, the differences as signed words.
u32 squared_distance(u16 ax, u16 ay, u16 bx, u16 by) {
  // Each difference is cut to a signed word, so its square is at most 2^30. The sum can reach
  // 2^31, which fits u32 but not i32; hence the casts before the addition.
  const i32 dx = static_cast<i16>(ax - bx);
  const i32 dy = static_cast<i16>(ay - by);
  return static_cast<u32>(dx * dx) + static_cast<u32>(dy * dy);
}

u32 squared_reach(CpuState& c) {
  // A range byte of 10 gives a reach of 70 and a square of 4900. The callers compare with >=, so a
  // target at exactly 70 is out of reach.
  const u32 reach = rd8(c, c.ebp + OrderFields::weapon_range) * reach_unit;
  return reach * reach;
}

}  // namespace

// Carry clear means the target stays, carry set that the object was stopped and dispatched anew.
// Point goals and objects in sequence 12 are kept without a test.
template <class L>
void validate_target_and_retarget(CpuState& c) {
  constexpr recomp::Routine self = L::validate_target_and_retarget;
  recomp::function_entry(c, self);
  auto keep = [&c] {
    c.cf = 0;
    recomp::guest_return(c);
  };
  if (names_a_point(c)) return keep();
  if (rd8(c, c.ebp + ObjectRecord::action_sequence) == kept_target_sequence) return keep();
  GUEST_CALL(c, L::is_enemy_target, return_point(self, 1));
  if (!c.cf) return keep();
  bool raise = true;
  // In the Windows release a set allied flag skips the first raise only; the round that follows a
  // pending check raises regardless.
  if constexpr (!L::is_dos) raise = get(c, L::allied_target_flag) == 0;
  for (u32 site = 2;; site = 3) {
    if (raise) GUEST_CALL(c, L::raise_group_member_skill, return_point(self, site));
    const u8 flags = rd8(c, c.ebp + ObjectRecord::flags103);
    if ((flags & target_check_pending) == 0) break;
    // The pending bit is cleared before the loop goes round, or the loop would have no end.
    // Without the bit, it stops after one round.
    wr8(c, c.ebp + ObjectRecord::flags103, flags & ~target_check_pending);
    raise = true;
  }
  GUEST_CALL(c, L::run_action_sequence, return_point(self, 4));
  GUEST_CALL(c, L::release_object_paths, return_point(self, 5));
  GUEST_CALL(c, L::reset_object_state, return_point(self, 6));
  GUEST_CALL(c, L::dispatch_object_state, return_point(self, 7));
  c.cf = 1;
  recomp::guest_return(c);
}

// Carry set means the goal is in reach and in sight. That is the reverse of the sight check, whose
// carry means the line is blocked, so its answer is inverted.
template <class L>
void check_goal_in_range_and_sight(CpuState& c) {
  constexpr recomp::Routine self = L::check_goal_in_range_and_sight;
  recomp::function_entry(c, self);
  auto answer = [&c](bool in_sight) {
    c.cf = in_sight;
    recomp::guest_return(c);
  };
  const u16 x = rd16(c, c.ebp + ObjectRecord::x);
  const u16 y = rd16(c, c.ebp + ObjectRecord::y);
  if (names_a_point(c)) {
    if (rd8(c, c.ebp + ObjectRecord::mode) == blind_mode) return answer(false);
    const u16 goal_x = rd16(c, c.ebp + TargetNaming::value);
    const u16 goal_y = rd16(c, c.ebp + TargetNaming::goal_y);
    if (squared_distance(x, y, goal_x, goal_y) >= squared_reach(c)) return answer(false);
    recomp::set_ax(c, goal_x);
    recomp::set_bx(c, goal_y);
    // The flag is shared state and is raised for this one search. The search's carry is read only
    // after the flag is lowered, so nothing that changes the carry may come between.
    put(c, L::include_type_two_structures, 1);
    GUEST_CALL(c, L::find_structure_at_point, return_point(self, 1));
    put(c, L::include_type_two_structures, 0);
    // A goal on a structure is tested with another sight table. The normal one is put back right
    // after the check, before any return, so that later checks don't inherit it.
    if (c.cf) put(c, L::sight_table_pointer, L::sight_table_over_structures);
    recomp::set_ax(c, x + point_offset);
    recomp::set_bx(c, y + point_offset);
    recomp::set_cx(c, goal_x + point_offset);
    recomp::set_dx(c, goal_y + point_offset);
    GUEST_CALL(c, L::check_line_of_sight, return_point(self, 2));
    put(c, L::sight_table_pointer, L::sight_table_normal);
    return answer(!c.cf);
  }
  GUEST_CALL(c, L::is_enemy_target, return_point(self, 3));
  if (c.cf) return answer(false);
  const u16 target_x = rd16(c, c.esi + ObjectRecord::x);
  const u16 target_y = rd16(c, c.esi + ObjectRecord::y);
  if (squared_distance(target_x, target_y, x, y) >= squared_reach(c)) return answer(false);
  // The line runs from the target to the object here, without the offset used for point goals.
  recomp::set_ax(c, target_x);
  recomp::set_bx(c, target_y);
  recomp::set_cx(c, x);
  recomp::set_dx(c, y);
  GUEST_CALL(c, L::check_line_of_sight, return_point(self, 4));
  answer(!c.cf);
}

// Works only while the pending bit is set. A target that is kept leaves the bit set, so the next
// call tests it again; a dropped one clears it and returns carry set.
template <class L>
void drop_target_out_of_reach(CpuState& c) {
  constexpr recomp::Routine self = L::drop_target_out_of_reach;
  recomp::function_entry(c, self);
  auto keep = [&c] {
    c.cf = 0;
    recomp::guest_return(c);
  };
  if ((rd8(c, c.ebp + ObjectRecord::flags103) & target_check_pending) == 0) return keep();
  if (names_a_point(c)) return keep();
  // Dropping is the default: a target that is lost, too far or past the reach limit falls through
  // to it, and only a clear sight check changes the answer.
  bool drop = true;
  GUEST_CALL(c, L::is_enemy_target, return_point(self, 1));
  if (!c.cf) {
    recomp::set_cx(c, rd16(c, c.esi + ObjectRecord::x));
    recomp::set_dx(c, rd16(c, c.esi + ObjectRecord::y));
    recomp::push32(c, c.esi);
    GUEST_CALL(c, L::is_object_within_32_tiles, return_point(self, 2));
    c.esi = recomp::pop32(c);
    if (!c.cf) {
      c.eax = recomp::al(c) * tile_quarters;
      if (c.eax < far_quarters && c.eax <= rd8(c, c.ebp + OrderFields::reach_limit)) {
        // The record's offset divided by the record size is the target's index, left in AL. AH
        // held the remainder and is overwritten with the index of the object in the current pass,
        // giving the sight check its pair.
        c.eax = c.esi - L::object_table;
        recomp::divide_u8(c, OBJECT_RECORD_SIZE);
        recomp::set_ah(c, get(c, L::object_pass_index));
        GUEST_CALL(c, L::check_line_of_sight_between_objects, return_point(self, 3));
        drop = c.cf;
      }
    }
  }
  if (!drop) return keep();
  // The sequence is set to 0 before `run_action_sequence` runs. Unlike
  // `validate_target_and_retarget`, this routine doesn't dispatch the object afterwards.
  wr8(c, c.ebp + ObjectRecord::action_sequence, 0);
  wr8(c, c.ebp + ObjectRecord::flags103, rd8(c, c.ebp + ObjectRecord::flags103) & ~target_check_pending);
  GUEST_CALL(c, L::run_action_sequence, return_point(self, 4));
  GUEST_CALL(c, L::release_object_paths, return_point(self, 5));
  GUEST_CALL(c, L::reset_object_state, return_point(self, 6));
  c.cf = 1;
  recomp::guest_return(c);
}

KOLV_FOR_BOTH_RELEASES(validate_target_and_retarget)
KOLV_FOR_BOTH_RELEASES(check_goal_in_range_and_sight)
KOLV_FOR_BOTH_RELEASES(drop_target_out_of_reach)

}  // namespace kolv
