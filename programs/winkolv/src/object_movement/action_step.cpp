// The action step that runs before an object's state handler: the flag
// bytes of the step, the group tests, and the jump to the action's handler
// through the action table; with the approach handler and the handlers and
// routines that do nothing.
#include "object_movement/movement_records.h"
#include "object_movement/object_movement.h"

namespace kolv {

using recomp::rd16;
using recomp::rd32;
using recomp::rd8;
using recomp::return_point;
using recomp::wr8;

namespace {

inline constexpr u8 step_flags_open = 0x20;     // flags152
inline constexpr u8 step_held = 0x04;           // flags152
inline constexpr u8 turn_untargetable = 0x10;   // flags152
inline constexpr u8 approach_pending = 0x20;    // flags152
inline constexpr u8 handler_ran = 0x08;         // flags98
inline constexpr u8 group_acting = 0x20;        // GroupRecord flags
inline constexpr u32 untargetable_countdown = 165;
inline constexpr u8 untargetable_passes = 34;
inline constexpr u8 attack_code = 5;
inline constexpr u32 cancelled_slots = 20;      // +20..+39
inline constexpr u8 empty_slot = 255;

// The bits of flags177 that every step with an action clears.
template <class L>
constexpr u8 flags177_kept = L::is_dos ? 0xFE : 0xF4;

}  // namespace

template <class L>
void run_action_step(CpuState& c) {
  constexpr recomp::Routine self = L::run_action_step;
  recomp::function_entry(c, self);
  for (;;) {
    const u32 o = c.ebp;
    const auto code = static_cast<i8>(rd8(c, o + ObjectRecord::action_sequence));
    if (code <= 0) {
      if (get(c, L::start_new_actions_flag) == 0) return recomp::guest_return(c);
      recomp::push32(c, c.ebx);
      GUEST_CALL(c, L::start_new_action, return_point(self, 1));
      c.ebx = recomp::pop32(c);
      if (static_cast<i8>(rd8(c, c.ebp + ObjectRecord::action_sequence)) <= 0) return recomp::guest_return(c);
      recomp::service_check(c);
      continue;
    }
    wr8(c, o + ObjectRecord::flags177, rd8(c, o + ObjectRecord::flags177) & flags177_kept<L>);
    const u8 flags = rd8(c, o + ObjectRecord::flags152);
    if ((flags & step_flags_open) != 0) {
      if ((flags & step_held) != 0) return recomp::guest_return(c);
      if ((flags & turn_untargetable) != 0) {
        wr8(c, o + ObjectRecord::flags152, (flags | step_held) & ~turn_untargetable);
        wr8(c, o + untargetable_countdown, untargetable_passes);
        if ((rd8(c, o + ObjectRecord::group_link) & 0x80) != 0) {
          const u32 group = get(c, L::current_group_record);
          wr8(c, group + GroupRecord::flags, rd8(c, group + GroupRecord::flags) | group_acting);
        }
      }
    }
    GUEST_CALL(c, L::check_two_conditions, return_point(self, 2));
    if (c.cf) return recomp::guest_return(c);
    GUEST_CALL(c, L::for_each_group_member_object, return_point(self, 3));
    GUEST_CALL(c, L::cancel_member_point_actions, return_point(self, 4));
    wr8(c, c.ebp + ObjectRecord::flags98, rd8(c, c.ebp + ObjectRecord::flags98) & ~handler_ran);
    recomp::push32(c, c.ebx);
    // The slot of the code: BL = 2 * code, negated when its bit 7 is set.
    u8 bl = static_cast<u8>(rd8(c, c.ebp + ObjectRecord::action_sequence) * 2);
    if ((bl & 0x80) != 0) bl = static_cast<u8>(-bl);
    c.ebx = bl;
    return recomp::call_guest_address(c, rd32(c, L::action_handler_table + 2 * c.ebx));
  }
}

template <class L>
void cancel_member_point_actions(CpuState& c) {
  constexpr recomp::Routine self = L::cancel_member_point_actions;
  recomp::function_entry(c, self);
  if (rd8(c, c.ebp + ObjectRecord::group_link) != stands_for_group) return recomp::guest_return(c);
  recomp::push_all_registers(c);
  c.ebx = L::group_table + static_cast<u16>(rd8(c, c.ebp + ObjectRecord::group_index) * GROUP_RECORD_SIZE) +
          GroupMove::first_member + 1;
  recomp::set_cl(c, cancelled_slots);
  while (recomp::cl(c) != 0) {
    const u8 member = rd8(c, c.ebx);
    if (member != empty_slot) {
      c.ebp = L::object_table + static_cast<u16>(member * OBJECT_RECORD_SIZE);
      const u8 code = rd8(c, c.ebp + ObjectRecord::action_sequence);
      if ((code == attack_code || code == static_cast<u8>(-attack_code)) &&
          rd16(c, c.ebp + MoveField::saved_point) == target_tag_point) {
        wr8(c, c.ebp + ObjectRecord::action_sequence, 0);
        recomp::push32(c, c.ebx);
        recomp::push32(c, c.ecx);
        GUEST_CALL(c, L::reset_object_state, return_point(self, 1));
        c.ecx = recomp::pop32(c);
        c.ebx = recomp::pop32(c);
      }
    }
    c.ebx += 1;
    recomp::set_cl(c, recomp::cl(c) - 1);
    recomp::service_check(c);
  }
  recomp::pop_all_registers(c);
  recomp::guest_return(c);
}

template <class L>
void check_two_conditions(CpuState& c) {
  constexpr recomp::Routine self = L::check_two_conditions;
  recomp::function_entry(c, self);
  recomp::push_all_registers(c);
  c.esi = get(c, L::current_group_record);
  GUEST_CALL(c, L::group_has_flagged_member, return_point(self, 1));
  bool disagree = false;
  if (!c.cf) {
    c.esi = get(c, L::current_group_record);
    GUEST_CALL(c, L::group_has_unflagged_member, return_point(self, 2));
    disagree = !c.cf;
  }
  recomp::pop_all_registers(c);
  c.cf = disagree;
  recomp::guest_return(c);
}

template <class L>
void approach_object_action(CpuState& c) {
  constexpr recomp::Routine self = L::approach_object_action;
  recomp::function_entry(c, self);
  const u32 o = c.ebp;
  wr8(c, o + ObjectRecord::flags152, rd8(c, o + ObjectRecord::flags152) & ~approach_pending);
  const u32 product = rd16(c, o + MoveField::saved_point) * OBJECT_RECORD_SIZE;
  recomp::set_dx(c, product >> 16);
  c.eax = product & 0xFFFF;
  recomp::set_bx(c, OBJECT_RECORD_SIZE);
  c.esi = L::object_table + c.eax;
  c.eax = rd16(c, c.esi + ObjectRecord::x);
  recomp::set_bx(c, rd16(c, c.esi + ObjectRecord::y));
  recomp::push32(c, c.edi);
  c.edi = c.ebp;
  GUEST_CALL(c, L::release_object_map_item_claim, return_point(self, 1));
  c.edi = recomp::pop32(c);
  GUEST_CALL(c, L::start_move_to_point, return_point(self, 2));
  c.ebx = recomp::pop32(c);
  if (c.cf) return recomp::enter_guest_function(c, L::run_action_sequence.address);
  c.ebx = moving_state;
  wr8(c, c.ebp + ObjectRecord::action_sequence, static_cast<u8>(-rd8(c, c.ebp + ObjectRecord::action_sequence)));
  recomp::guest_return(c);
}

// An action handler that keeps the state the pass read.
template <const recomp::Routine& self>
void null_action_handler(CpuState& c) {
  recomp::function_entry(c, self);
  c.ebx = recomp::pop32(c);
  recomp::guest_return(c);
}

template void null_action_handler<Dos::null_action_handler_1>(CpuState&);
template void null_action_handler<Dos::null_action_handler_2>(CpuState&);
template void null_action_handler<Dos::null_action_handler_3>(CpuState&);
template void null_action_handler<Dos::keep_state_action>(CpuState&);
template void null_action_handler<Win::null_action_handler_1>(CpuState&);
template void null_action_handler<Win::null_action_handler_2>(CpuState&);
template void null_action_handler<Win::null_action_handler_3>(CpuState&);
template void null_action_handler<Win::keep_state_action>(CpuState&);

KOLV_FOR_BOTH_RELEASES(run_action_step)
KOLV_FOR_BOTH_RELEASES(cancel_member_point_actions)
KOLV_FOR_BOTH_RELEASES(check_two_conditions)
KOLV_FOR_BOTH_RELEASES(approach_object_action)

}  // namespace kolv
