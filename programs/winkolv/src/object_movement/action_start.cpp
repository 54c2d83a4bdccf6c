// A group follower takes its group's action, and an action is cancelled for
// the object and its group at once.
#include "cpu/instructions.h"
#include "object_geometry/map_item_record.h"
#include "object_movement/movement_records.h"
#include "object_movement/object_movement.h"

namespace kolv {

using recomp::rd16;
using recomp::rd8;
using recomp::return_point;
using recomp::wr16;
using recomp::wr8;

namespace {

inline constexpr u8 keeps_own_action = 0x80;   // flags103
inline constexpr u8 approach_pending = 0x20;   // flags152
inline constexpr u8 ended_at_once = 12;
inline constexpr u8 map_item_mode = 2;
inline constexpr u32 last_map_item = 153;
inline constexpr u8 map_item_state = 1;
inline constexpr u8 moved_aside_state = 64;

}  // namespace

template <class L>
void start_new_action(CpuState& c) {
  constexpr recomp::Routine self = L::start_new_action;
  recomp::function_entry(c, self);
  c.ebx = get(c, L::current_group_record);
  const u32 o = c.ebp;
  if (rd8(c, c.ebx + GroupMove::action_code) == 0) return recomp::guest_return(c);
  if (rd8(c, o + ObjectRecord::group_link) != stands_for_group) return recomp::guest_return(c);
  if (rd8(c, o + ObjectRecord::action_sequence) != ended_at_once &&
      (rd8(c, o + ObjectRecord::flags103) & keeps_own_action) != 0)
    return recomp::guest_return(c);
  recomp::set_al(c, rd8(c, c.ebx + GroupMove::action_code));
  GUEST_CALL(c, L::choose_action_for_mode, return_point(self, 1));
  wr8(c, c.ebp + ObjectRecord::action_sequence, recomp::al(c));
  for (u32 word = 0; word < 6; word += 2) {
    recomp::set_ax(c, rd16(c, c.ebx + GroupMove::action_target + word));
    wr16(c, c.ebp + MoveField::saved_point + word, recomp::ax(c));
  }
  recomp::guest_return(c);
}

// Entered from the action step with its EBX on the stack. In map-item mode
// without a map item to note, the object keeps the state the step saved.
template <class L>
void cancel_object_action(CpuState& c) {
  constexpr recomp::Routine self = L::cancel_object_action;
  // The global where applying the queued record leaves its map item.
  constexpr auto queued_map_item = L::last_remains_map_item;
  recomp::function_entry(c, self);
  const u32 o = c.ebp;
  clear_bits(c, o + ObjectRecord::flags152, approach_pending);
  c.ebx = get(c, L::current_group_record);
  clear_bits(c, o + ObjectRecord::flags177, uses_second_image);
  GUEST_CALL(c, L::set_group_standard_sprite, return_point(self, 1));
  wr8(c, c.ebx + GroupMove::action_code, 0);
  wr8(c, c.ebp + ObjectRecord::action_sequence, 0);
  if (rd8(c, c.ebp + ObjectRecord::mode) == map_item_mode) {
    put(c, queued_map_item, 0);
    GUEST_CALL(c, L::restore_object_kind_and_mode, return_point(self, 2));
    GUEST_CALL(c, L::reset_object_state, return_point(self, 3));
    const u32 item = get(c, queued_map_item);
    c.ebx = recomp::pop32(c);
    if (item != 0) {
      const u16 offset = static_cast<u16>(item - L::map_item_records);
      recomp::set_ax(c, offset);
      recomp::set_dx(c, 0);
      recomp::divide_u16(c, MAP_ITEM_RECORD_SIZE);
      wr8(c, c.ebp + last_map_item, recomp::al(c));
      recomp::set_bl(c, map_item_state);
    }
    return recomp::guest_return(c);
  }
  GUEST_CALL(c, L::face_clear_side_and_convert, return_point(self, 4));
  c.ebx = recomp::pop32(c);
  if (!c.cf) recomp::set_bl(c, moved_aside_state);
  recomp::guest_return(c);
}

KOLV_FOR_BOTH_RELEASES(start_new_action)
KOLV_FOR_BOTH_RELEASES(cancel_object_action)

}  // namespace kolv
