// The move mode of an object's current path, and backing an object that
// stands for its group away from the group's target.
#include "object_movement/movement_records.h"
#include "object_movement/object_movement.h"

namespace kolv {

using recomp::rd16;
using recomp::rd8;
using recomp::return_point;
using recomp::wr8;

namespace {

inline constexpr u8 no_target = 255;

}  // namespace

template <class L>
void set_object_substate_4(CpuState& c) {
  recomp::function_entry(c, L::set_object_substate_4);
  wr8(c, c.ebp + MoveField::move_mode, 4);
  recomp::guest_return(c);
}

template <class L>
void set_object_substate_2(CpuState& c) {
  recomp::function_entry(c, L::set_object_substate_2);
  wr8(c, c.ebp + MoveField::move_mode, 2);
  recomp::guest_return(c);
}

template <class L>
void clear_object_substate_unless_flag(CpuState& c) {
  recomp::function_entry(c, L::clear_object_substate_unless_flag);
  if ((rd8(c, c.ebp + ObjectRecord::flags152) & keeps_move_mode) == 0) wr8(c, c.ebp + MoveField::move_mode, 0);
  recomp::guest_return(c);
}

// The point half the distance between the two objects beyond the object,
// away from the target (16-bit, each half floored).
template <class L>
void back_off_from_target(CpuState& c) {
  constexpr recomp::Routine self = L::back_off_from_target;
  recomp::function_entry(c, self);
  const u32 o = c.ebp;
  if (rd8(c, o + ObjectRecord::group_link) != stands_for_group) return recomp::guest_return(c);
  c.esi = L::object_table + recomp::dh(c) * OBJECT_RECORD_SIZE;
  recomp::push32(c, c.ebx);
  const auto away = [&c, o](u32 field) {
    const u16 own = rd16(c, o + field);
    const i16 difference = static_cast<i16>(own - rd16(c, c.esi + field));
    return static_cast<u16>((difference >> 1) + own);
  };
  recomp::set_ax(c, away(ObjectRecord::x));
  recomp::set_bx(c, away(ObjectRecord::y));
  GUEST_CALL(c, L::replace_object_path_with_point, return_point(self, 1));
  GUEST_CALL(c, L::set_object_substate_4, return_point(self, 2));
  GUEST_CALL(c, L::start_object_path, return_point(self, 3));
  c.ebx = recomp::pop32(c);
  wr8(c, c.ebx + GroupMove::target, no_target);
  recomp::guest_return(c);
}

KOLV_FOR_BOTH_RELEASES(set_object_substate_4)
KOLV_FOR_BOTH_RELEASES(set_object_substate_2)
KOLV_FOR_BOTH_RELEASES(clear_object_substate_unless_flag)
KOLV_FOR_BOTH_RELEASES(back_off_from_target)

}  // namespace kolv
