// State steps of one object, searches of its group for a member that can
// act, and the hand-over of a group's order to its followers.
#include "core_services/object_record.h"
#include "object_actions/group_record.h"
#include "object_orders/order_steps.h"
#include "object_orders/target_checks.h"

namespace kolv {

using recomp::rd16;
using recomp::rd32;
using recomp::rd8;
using recomp::return_point;
using recomp::wr32;
using recomp::wr8;

namespace {

constexpr u8 halted_state = 8;
// A group leader with no target check pending is refused a new move by move_object_towards_point
// until this countdown reaches 0.
constexpr u8 halt_countdown = 10;
constexpr u8 facing_state = 49;
constexpr u8 facing_steps = 3;
constexpr u8 ready_states[] = {7, 1};
// Members with either bit set are passed over when the order is handed on, and keep the action and
// target they have.
constexpr u8 left_out_members = 0x08 | 0x20;  // side_flags: a map-item claim, on the group path
constexpr u32 group_action = 58;
// Copied as two 32-bit words, from offsets 44 and 48 of the group record to the member's tag and
// goal_y fields.
constexpr u32 group_target = 44;  // the group's naming and goal point, 8 bytes

// The first member of the object's group with a member value, and, with
// `ready_only`, in state 7 or 1.
template <class L>
void find_member(CpuState& c, recomp::Routine self, bool ready_only) {
  // The result is a record address in ESI and carry clear; carry set means no match. EAX, EBX and
  // ECX are restored but ESI is not, so after a failed search it may point at the last member
  // examined. The asking object is not excluded and can find itself.
  recomp::function_entry(c, self);
  recomp::push32(c, c.eax);
  recomp::push32(c, c.ebx);
  recomp::push32(c, c.ecx);
  c.ebx = group_record<L>(rd8(c, c.ebp + ObjectRecord::group_index)) + GroupRecord::first_member;
  bool found = false;
  // The service check stands in the loop's step, so it also runs for slots skipped by continue.
  // Slots are tried in order, and the lowest matching one wins.
  for (recomp::set_cl(c, GROUP_MEMBER_SLOTS); recomp::cl(c) != 0;
       ++c.ebx, recomp::set_cl(c, recomp::cl(c) - 1), recomp::service_check(c)) {
    const u8 member = rd8(c, c.ebx);
    if (member == empty_member) continue;
    c.esi = object_record<L>(member);
    if (rd8(c, c.esi + ObjectRecord::group_value) == 0) continue;
    const u8 state = rd8(c, c.esi + ObjectRecord::state);
    if (ready_only && state != ready_states[0] && state != ready_states[1]) continue;
    found = true;
    break;
  }
  c.ecx = recomp::pop32(c);
  c.ebx = recomp::pop32(c);
  c.eax = recomp::pop32(c);
  c.cf = !found;
  recomp::guest_return(c);
}

}  // namespace

template <class L>
void halt_object_in_state_8(CpuState& c) {
  constexpr recomp::Routine self = L::halt_object_in_state_8;
  recomp::function_entry(c, self);
  wr8(c, c.ebp + OrderFields::action_countdown, halt_countdown);
  wr8(c, c.ebp + ObjectRecord::frame_counter, 0);
  GUEST_CALL(c, L::release_object_paths, return_point(self, 1));
  // Written after the paths are released, so state 8 stands whatever that call does to the state.
  wr8(c, c.ebp + ObjectRecord::state, halted_state);
  recomp::guest_return(c);
}

template <class L>
void face_saved_point_in_state_49(CpuState& c) {
  constexpr recomp::Routine self = L::face_saved_point_in_state_49;
  recomp::function_entry(c, self);
  wr8(c, c.ebp + ObjectRecord::state, facing_state);
  wr8(c, c.ebp + ObjectRecord::frame_counter, 0);
  wr8(c, c.ebp + ObjectRecord::step_counter, facing_steps);
  // The direction runs from the object's own position in AX and BX to the saved point in CX and
  // DX, and comes back in AL.
  recomp::set_ax(c, rd16(c, c.ebp + ObjectRecord::x));
  recomp::set_bx(c, rd16(c, c.ebp + ObjectRecord::y));
  recomp::set_cx(c, rd16(c, c.ebp + TargetNaming::value));
  recomp::set_dx(c, rd16(c, c.ebp + TargetNaming::goal_y));
  GUEST_CALL(c, L::direction_from_delta, return_point(self, 1));
  // Stored before the direction test runs, so that the test can work on the new value.
  wr8(c, c.ebp + object_direction, recomp::al(c));
  GUEST_CALL(c, L::test_object_direction, return_point(self, 2));
  recomp::guest_return(c);
}

template <class L>
void find_group_member_by_state(CpuState& c) {
  find_member<L>(c, L::find_group_member_by_state, true);
}

template <class L>
void find_first_group_member(CpuState& c) {
  find_member<L>(c, L::find_first_group_member, false);
}

template <class L>
void hand_group_order_to_members(CpuState& c) {
  constexpr recomp::Routine self = L::hand_group_order_to_members;
  recomp::function_entry(c, self);
  // Only a leader, with a link of 255, hands an order on. The return comes before the registers
  // are pushed, so the stack stays balanced.
  if (rd8(c, c.ebp + ObjectRecord::group_link) != 255) return recomp::guest_return(c);
  recomp::push_all_registers(c);
  const u32 group = group_record<L>(rd8(c, c.ebp + ObjectRecord::group_index));
  c.edx = group;
  // Starts at 1 because the group's first slot is not given the order again.
  for (u32 slot = 1; slot < GROUP_MEMBER_SLOTS; ++slot, recomp::service_check(c)) {
    const u8 member = rd8(c, group + GroupRecord::first_member + slot);
    if (member == empty_member) continue;
    // EBP is switched to each member for the action choice and the writes after it. The final pop
    // gives the caller its own object back.
    c.ebp = object_record<L>(member);
    if ((rd8(c, c.ebp + ObjectRecord::side_flags) & left_out_members) != 0) continue;
    // Loaded again for each member because the call replaces AL with the chosen action, which can
    // differ from one member to the next.
    recomp::set_al(c, rd8(c, group + group_action));
    GUEST_CALL(c, L::choose_action_for_mode, return_point(self, 1));
    wr8(c, c.ebp + ObjectRecord::action_sequence, recomp::al(c));
    wr32(c, c.ebp + TargetNaming::tag, rd32(c, group + group_target));
    wr32(c, c.ebp + TargetNaming::goal_y, rd32(c, group + group_target + 4));
  }
  recomp::pop_all_registers(c);
  recomp::guest_return(c);
}

KOLV_FOR_BOTH_RELEASES(halt_object_in_state_8)
KOLV_FOR_BOTH_RELEASES(face_saved_point_in_state_49)
KOLV_FOR_BOTH_RELEASES(find_group_member_by_state)
KOLV_FOR_BOTH_RELEASES(find_first_group_member)
KOLV_FOR_BOTH_RELEASES(hand_group_order_to_members)

}  // namespace kolv
