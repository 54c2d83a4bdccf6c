// The extra step of a group member that does not stand for its group, and
// the turn back to the saved direction once a temporary turn is over.
#include "cpu/instructions.h"
#include "object_update/halts.h"
#include "object_update/update_records.h"

namespace kolv {

using recomp::rd16;
using recomp::rd8;
using recomp::return_point;
using recomp::wr8;

namespace {

inline constexpr u32 MOVE_SPAN = 72;
inline constexpr u32 ALT_GRADE_FLAGS = 96;  // of the queued record
inline constexpr u32 SAVED_DIRECTION = 158;
inline constexpr u32 DIRECTION_RESTORE_DELAY = 159;
inline constexpr u8 restore_delay = 6;
inline constexpr u8 no_direction = 255;
inline constexpr u8 one_grade = 16;

}  // namespace

template <class L>
void step_group_member(CpuState& c) {
  constexpr recomp::Routine self = L::step_group_member;
  recomp::function_entry(c, self);
  const u32 o = c.ebp;
  // With a span of 0 the handler and the animation step are skipped, and only the path step below
  // runs.
  if (rd16(c, o + MOVE_SPAN) != 0) {
    GUEST_CALL(c, L::load_grade_from_queued_record, return_point(self, 1));
    // The handler runs with the queued record's grade byte raised by 16, one step of the high
    // nibble: 0x23 becomes 0x33. The object's own byte comes back from saved_grade_byte before the
    // animation step.
    wr8(c, o + ObjectField::grade_flags, rd8(c, o + ObjectField::grade_flags) + one_grade);
    GUEST_CALL(c, L::run_object_update_handler, return_point(self, 2));
    wr8(c, o + ObjectField::grade_flags, get(c, L::saved_grade_byte));
    GUEST_CALL(c, L::step_object_move_animation, return_point(self, 3));
  }
  recomp::set_al(c, rd8(c, o + ObjectRecord::frame_counter));
  recomp::set_ah(c, rd8(c, o + ObjectRecord::step_counter));
  // Both counters travel through the path step on the guest stack, so its changes to them are
  // undone. State 9 is written after the call and replaces whatever state it left.
  recomp::push32(c, c.eax);
  GUEST_CALL(c, L::follow_path_step, return_point(self, 4));
  c.eax = recomp::pop32(c);
  wr8(c, o + ObjectRecord::frame_counter, recomp::al(c));
  wr8(c, o + ObjectRecord::step_counter, recomp::ah(c));
  wr8(c, o + ObjectRecord::state, 9);
  recomp::guest_return(c);
}

template <class L>
void load_grade_from_queued_record(CpuState& c) {
  recomp::function_entry(c, L::load_grade_from_queued_record);
  const u32 o = c.ebp;
  c.edi = object_queued_record<L>(c, o);
  put(c, L::saved_grade_byte, rd8(c, o + ObjectField::grade_flags));
  recomp::set_al(c, rd8(c, c.edi + ALT_GRADE_FLAGS));
  wr8(c, o + ObjectField::grade_flags, recomp::al(c));
  recomp::guest_return(c);
}

template <class L>
void count_down_direction_restore(CpuState& c) {
  recomp::function_entry(c, L::count_down_direction_restore);
  const u32 o = c.ebp;
  // While the flag is set the delay is reloaded to 6 on each call. The countdown therefore starts
  // once the flag clears, and the sixth call after that restores the direction.
  if (get(c, L::direction_hold_flag) != 0) {
    wr8(c, o + DIRECTION_RESTORE_DELAY, restore_delay);
    return recomp::guest_return(c);
  }
  const u8 delay = rd8(c, o + DIRECTION_RESTORE_DELAY) - 1;
  // A delay already at 0 becomes 255 here, is stored as 0 again and skips the restore. Only the
  // step from 1 to 0 restores.
  wr8(c, o + DIRECTION_RESTORE_DELAY, (delay & 0x80) != 0 ? 0 : delay);
  if (delay == 0) {
    const u8 saved = rd8(c, o + SAVED_DIRECTION);
    // 255 means that no direction was saved, so the current one stays. The slot is emptied either
    // way.
    if (saved != no_direction) wr8(c, o + ObjectRecord::direction, saved);
    wr8(c, o + SAVED_DIRECTION, no_direction);
  }
  recomp::set_compare_flags(c, delay, 0, 1);
  recomp::guest_return(c);
}

KOLV_FOR_BOTH_RELEASES(step_group_member)
KOLV_FOR_BOTH_RELEASES(load_grade_from_queued_record)
KOLV_FOR_BOTH_RELEASES(count_down_direction_restore)

}  // namespace kolv
