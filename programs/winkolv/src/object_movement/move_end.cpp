// The end of a straight move (on along the path, or stopped and handed to
// the action sequence) and taking an object out of its activity.
#include "object_movement/movement_records.h"
#include "object_movement/object_movement.h"

namespace kolv {

using recomp::rd16;
using recomp::rd8;
using recomp::return_point;
using recomp::wr16;
using recomp::wr8;

namespace {

// Finishes a straight move and, separately, pulls an object out of what it is doing. In path mode
// end_object_move takes over the step point as the position and starts the next stretch if a
// waypoint is left; otherwise it clears the moving marks and hands over to the action sequence or
// the queued record. Other modes, except mode 2, stop at once and run the action sequence.
// relocate_object_and_reset_actions clears the group's and the object's actions and releases the
// paths. Both find the object in EBP and share the global current group record, which
// end_object_move expects to be set already.
inline constexpr u8 moves_to_queued_record = 0x01;  // flags111
inline constexpr u8 moving_flag = 0x04;             // flags111, flags152
inline constexpr u8 past_table_marker = 0x40;       // side_flags
inline constexpr u8 group_moving = 0x20;            // GroupRecord flags
inline constexpr u8 no_move_end_mode = 2;
inline constexpr u8 offset_kind = 25;
inline constexpr u8 kind_kept_in_place = 32;
inline constexpr u8 relocated_direction = 6;
inline constexpr u32 queued_direction = 21;
inline constexpr u8 relocated_queued_direction = 6;

// Clears the moving bit of the group being handled when the object stands
// for its group.
template <class L>
void end_group_move(CpuState& c) {
  // Bit 7 of the link marks an object that stands for its group; an ordinary member must not stop
  // the whole group by arriving.
  if ((rd8(c, c.ebp + ObjectRecord::group_link) & 0x80) == 0) return;
  const u32 group = get(c, L::current_group_record);
  clear_bits(c, group + GroupRecord::flags, group_moving);
}

}  // namespace

template <class L>
void end_object_move(CpuState& c) {
  constexpr recomp::Routine self = L::end_object_move;
  recomp::function_entry(c, self);
  const u32 o = c.ebp;
  const u8 mode = rd8(c, o + ObjectRecord::mode);
  // Mode 2 leaves before any write, so even the move-ended flag stays as it was.
  if (mode == no_move_end_mode) return recomp::guest_return(c);
  put(c, L::move_ended_flag, 1);
  clear_bits(c, o + ObjectRecord::flags98, no_group_heading);

  if (mode != path_mode) {
    wr8(c, o + ObjectRecord::state, 0);
    // A 16-bit write: it clears the frame counter and the byte after it together.
    wr16(c, o + ObjectRecord::frame_counter, 0);
    clear_bits(c, o + MoveField::flags111, moving_flag);
    clear_bits(c, o + ObjectRecord::flags152, moving_flag);
    if ((rd8(c, o + ObjectRecord::group_link) & 0x80) != 0) {
      c.eax = get(c, L::current_group_record);
      clear_bits(c, c.eax + GroupRecord::flags, group_moving);
    }
    GUEST_CALL(c, L::run_action_sequence, return_point(self, 1));
    return recomp::guest_return(c);
  }

  // Done before the waypoint is advanced, so the next stretch starts from the point just reached.
  // A caller that refuses a step must reset the step point first.
  wr16(c, o + ObjectRecord::x, get(c, L::step_point_x));
  wr16(c, o + ObjectRecord::y, get(c, L::step_point_y));
  clear_bits(c, o + MoveField::flags111, path_started_clear);
  if ((rd8(c, o + MoveField::flags111) & moves_to_queued_record) == 0) {
    GUEST_CALL(c, L::advance_path_waypoint, return_point(self, 2));
    // AL other than 0 means there is another waypoint. The moving marks of the object and its
    // group stay set, since the move goes on.
    if (recomp::al(c) != 0) {
      GUEST_CALL(c, L::start_object_path, return_point(self, 3));
      return recomp::guest_return(c);
    }
  }
  // Reached when no waypoint is left, or when the move goes to the queued record and the waypoints
  // were not asked for.
  end_group_move<L>(c);
  clear_bits(c, o + ObjectRecord::flags152, moving_flag);
  // The record past the table is only marked as done; it touches no queued record and runs no
  // action sequence.
  if (o == object_table_end<L>()) {
    wr8(c, o + ObjectRecord::side_flags, rd8(c, o + ObjectRecord::side_flags) | past_table_marker);
    return recomp::guest_return(c);
  }
  const u32 queued = queued_record_or_default<L>(c, o);
  // Zero means there is no record to write to, which happens in the DOS release; the Windows
  // release has its default record instead.
  if (queued != 0) clear_bits(c, queued + queued_flags, queued_moving);
  if ((rd8(c, o + MoveField::flags111) & moves_to_queued_record) != 0)
    GUEST_CALL(c, L::copy_position_to_queued_record, return_point(self, 4));
  else
    GUEST_CALL(c, L::run_action_sequence, return_point(self, 5));
  recomp::guest_return(c);
}

template <class L>
void relocate_object_and_reset_actions(CpuState& c) {
  constexpr recomp::Routine self = L::relocate_object_and_reset_actions;
  recomp::function_entry(c, self);
  // Keeps the object of the call, so the event report at the end names it whatever EBP holds in
  // between.
  recomp::push32(c, c.ebp);
  GUEST_CALL(c, L::run_object_kind_routine, return_point(self, 1));
  const u8 kind = rd8(c, c.ebp + ObjectRecord::kind);
  // Kind 32 keeps its place, direction and group records, but the resets further down still apply
  // to it.
  if (kind != kind_kept_in_place) {
    if (kind == offset_kind) {
      // Four bytes per kind, an x word and then a y word: kind 25 has its pair at offsets 100 and
      // 102.
      const u32 entry = L::kind_offset_table + offset_kind * 4u;
      wr16(c, c.ebp + ObjectRecord::x, rd16(c, c.ebp + ObjectRecord::x) + rd16(c, entry));
      wr16(c, c.ebp + ObjectRecord::y, rd16(c, c.ebp + ObjectRecord::y) + rd16(c, entry + 2));
    }
    wr8(c, c.ebp + ObjectRecord::direction, relocated_direction);
    const u32 queued = queued_record_or_default<L>(c, c.ebp);
    if (queued != 0) wr8(c, queued + queued_direction, relocated_queued_direction);
    put(c, L::group_sync_flag, 0);
    GUEST_CALL(c, L::sync_object_group_and_ai_records, return_point(self, 2));
    GUEST_CALL(c, L::update_object_group, return_point(self, 3));
    GUEST_CALL(c, L::bind_ai_record_to_region, return_point(self, 4));
  }
  // The group's record, from the index as it stands (the game doesn't test
  // for an object without a group).
  c.eax = GROUP_RECORD_SIZE * rd8(c, c.ebp + ObjectRecord::group_index);
  c.ebx = L::group_table + c.eax;
  // Set before the sprite call, so the global names this object's group from here on.
  put(c, L::current_group_record, c.ebx);
  clear_bits(c, c.ebp + ObjectRecord::flags177, uses_second_image);
  wr8(c, c.ebx + GroupMove::action_code, 0);
  GUEST_CALL(c, L::set_group_standard_sprite, return_point(self, 5));
  wr8(c, c.ebp + ObjectRecord::action_sequence, 0);
  GUEST_CALL(c, L::release_object_paths, return_point(self, 6));
  // Balances the push at the top; the paths were released for the object EBP held until now.
  c.ebp = recomp::pop32(c);
  GUEST_CALL(c, L::report_own_side_object_event, return_point(self, 7));
  // The second byte of the action sequence is cleared only after the event report, the first one
  // before the paths are released.
  wr8(c, c.ebp + ObjectRecord::action_sequence + 1, 0);
  recomp::guest_return(c);
}

KOLV_FOR_BOTH_RELEASES(end_object_move)
KOLV_FOR_BOTH_RELEASES(relocate_object_and_reset_actions)

}  // namespace kolv
