// The group point action: an object of kind 4 hands its saved point to the
// members of its group, which face it and take a state by the object's
// mode; a member with a group value starts state 66 and ends the hand-out.
#include "object_movement/movement_records.h"
#include "object_movement/object_movement.h"

namespace kolv {

using recomp::rd16;
using recomp::rd8;
using recomp::return_point;
using recomp::wr16;
using recomp::wr8;

namespace {

inline constexpr u8 handing_kind = 4;
inline constexpr u8 wants_new_action = 0x20;  // flags103
inline constexpr u8 skips_group_value = 0x08;  // flags152
inline constexpr u32 group_point = 104;       // u16 x, u16 y
inline constexpr u32 member_slots = 21;
inline constexpr u8 empty_slot = 255;
inline constexpr u8 grouped_state = 66;

// The member states a hand-out leaves alone, in the order they are tested.
inline constexpr u8 excluded_states[] = {23, 46, 25, 26, 27, 28, 29, 30, 31, 34, 38, 41};

bool excluded(u8 state) {
  for (const u8 s : excluded_states)
    if (s == state) return true;
  return false;
}

struct NewState {
  u8 state, frame, step;
  bool step_by_link;  // the step counter is 1 + bit 0 of the member's group link
};

// The point (SI, DI) for the member in EBP; a member of a group with a
// group value may start state 66 instead. Returns whether the routine goes
// on (a call came back).
template <class L>
[[nodiscard]] bool face_point(CpuState& c, recomp::Routine self) {
  const u32 m = c.ebp;
  recomp::set_ax(c, rd16(c, m + ObjectRecord::x));
  recomp::set_bx(c, rd16(c, m + ObjectRecord::y));
  recomp::set_cx(c, recomp::si(c));
  recomp::set_dx(c, recomp::di(c));
  GUEST_CALL_OR(c, L::direction_from_delta, return_point(self, 1), false);
  wr8(c, m + ObjectRecord::direction, recomp::al(c));
  return true;
}

void take_state(CpuState& c, const NewState& s) {
  const u32 m = c.ebp;
  if (rd8(c, m + ObjectRecord::state) == s.state) return;
  wr8(c, m + ObjectRecord::state, s.state);
  wr8(c, m + ObjectRecord::frame_counter, s.frame);
  const u8 step = s.step_by_link ? (rd8(c, m + ObjectRecord::group_link) & 1) + 1 : s.step;
  wr8(c, m + ObjectRecord::step_counter, step);
  recomp::set_al(c, step);
}

template <class L>
void assign_member_point(CpuState& c, recomp::Routine self, bool needs_live, const NewState& s) {
  recomp::function_entry(c, self);
  const u32 m = c.ebp;
  if (needs_live && (rd8(c, m + ObjectRecord::side_flags) & present_on_map) == 0) return recomp::guest_return(c);
  if (excluded(rd8(c, m + ObjectRecord::state))) return recomp::guest_return(c);
  wr16(c, m + group_point, recomp::si(c));
  wr16(c, m + group_point + 2, recomp::di(c));
  recomp::set_dl(c, rd8(c, m + ObjectRecord::direction));
  for (const u32 r : {c.esi, c.edi, c.ebx, c.ecx, c.edx}) recomp::push32(c, r);
  if (!face_point<L>(c, self)) return;
  if (get(c, L::group_value_skip) == 0) {
    GUEST_CALL(c, L::sum_group_member_values, return_point(self, 2));
  } else {
    c.eax = 0;
  }
  c.edx = recomp::pop32(c);
  c.ecx = recomp::pop32(c);
  c.ebx = recomp::pop32(c);
  c.edi = recomp::pop32(c);
  c.esi = recomp::pop32(c);
  if (c.eax != 0) {
    GUEST_CALL(c, L::start_member_state_66, return_point(self, 3));
    return recomp::guest_return(c);
  }
  take_state(c, s);
  recomp::guest_return(c);
}

// One loop over the 21 member slots of the group at EBX with a member
// routine; the registers the loop keeps are pushed around each call.
// Returns whether the routine goes on.
template <class L>
[[nodiscard]] bool hand_out(CpuState& c, recomp::Routine self, recomp::Routine member, bool keeps_point_registers) {
  recomp::push32(c, c.ebp);
  c.ecx = member_slots;
  while (c.ecx != 0) {
    const u8 index = rd8(c, c.ebx);
    if (index != empty_slot) {
      c.eax = static_cast<u16>(index * OBJECT_RECORD_SIZE);
      c.ebp = L::object_table + c.eax;
      if (keeps_point_registers) {
        for (const u32 r : {c.esi, c.edi, c.ebp, c.ecx, c.ebx}) recomp::push32(c, r);
      } else {
        recomp::push32(c, c.ebx);
        recomp::push32(c, c.ecx);
      }
      GUEST_CALL_OR(c, member, return_point(self, 2), false);
      if (keeps_point_registers) {
        c.ebx = recomp::pop32(c);
        c.ecx = recomp::pop32(c);
        c.ebp = recomp::pop32(c);
        c.edi = recomp::pop32(c);
        c.esi = recomp::pop32(c);
      } else {
        c.ecx = recomp::pop32(c);
        c.ebx = recomp::pop32(c);
      }
    }
    if (get(c, L::member_loop_stop) != 0) break;
    c.ebx += 1;
    c.ecx -= 1;
    recomp::service_check(c);
  }
  c.ebp = recomp::pop32(c);
  return true;
}

}  // namespace

template <class L>
void run_group_point_action(CpuState& c) {
  constexpr recomp::Routine self = L::run_group_point_action;
  recomp::function_entry(c, self);
  const u32 o = c.ebp;
  c.eax = get(c, L::current_group_record);
  if (rd8(c, o + ObjectRecord::kind) != handing_kind) {
    wr8(c, o + ObjectRecord::flags103, rd8(c, o + ObjectRecord::flags103) | wants_new_action);
    GUEST_CALL(c, L::run_action_sequence, return_point(self, 1));
    c.ebx = recomp::pop32(c);
    return recomp::guest_return(c);
  }
  put(c, L::member_loop_stop, 0);
  if (rd8(c, o + ObjectRecord::group_link) != 0) {
    wr8(c, o + ObjectRecord::action_sequence, 0);
    c.ebx = get(c, L::current_group_record) + GroupMove::first_member;
    recomp::set_si(c, rd16(c, o + MoveField::saved_point));
    recomp::set_di(c, rd16(c, o + MoveField::saved_point + 2));
    const u8 mode = rd8(c, o + ObjectRecord::mode);
    if (mode == 3 || mode == 15 || mode == 16) {
      const recomp::Routine member = mode == 3    ? L::assign_member_group_point_21
                                     : mode == 15 ? L::assign_member_group_point_73
                                                  : L::assign_member_group_point_74;
      if (!hand_out<L>(c, self, member, true)) return;
      c.ebx = recomp::pop32(c);
      recomp::set_bl(c, rd8(c, c.ebp + ObjectRecord::state));
      return recomp::guest_return(c);
    }
    put(c, L::group_value_skip, 0);
    if ((rd8(c, o + ObjectRecord::flags152) & skips_group_value) != 0) {
      put(c, L::group_value_skip, 1);
      wr8(c, o + ObjectRecord::flags152, rd8(c, o + ObjectRecord::flags152) & ~skips_group_value);
    }
    if (!hand_out<L>(c, self, L::assign_member_group_point_20, false)) return;
  }
  c.ebx = recomp::pop32(c);
  put(c, L::group_value_skip, 0);
  recomp::set_bl(c, rd8(c, c.ebp + ObjectRecord::state));
  recomp::guest_return(c);
}

template <class L>
void assign_member_group_point_20(CpuState& c) {
  assign_member_point<L>(c, L::assign_member_group_point_20, true, {20, 3, 0, true});
}

template <class L>
void assign_member_group_point_73(CpuState& c) {
  assign_member_point<L>(c, L::assign_member_group_point_73, false, {73, 0, 1, false});
}

template <class L>
void assign_member_group_point_74(CpuState& c) {
  assign_member_point<L>(c, L::assign_member_group_point_74, false, {74, 0, 1, false});
}

template <class L>
void assign_member_group_point_21(CpuState& c) {
  constexpr recomp::Routine self = L::assign_member_group_point_21;
  recomp::function_entry(c, self);
  const u32 m = c.ebp;
  if (!excluded(rd8(c, m + ObjectRecord::state))) {
    wr16(c, m + group_point, recomp::si(c));
    wr16(c, m + group_point + 2, recomp::di(c));
    if (!face_point<L>(c, self)) return;
    take_state(c, {21, 0, 1, false});
  }
  put(c, L::member_loop_stop, 1);
  recomp::guest_return(c);
}

template <class L>
void start_member_state_66(CpuState& c) {
  constexpr recomp::Routine self = L::start_member_state_66;
  recomp::function_entry(c, self);
  const u32 m = c.ebp;
  if (rd8(c, m + ObjectRecord::group_value) == 0) {
    wr8(c, m + ObjectRecord::direction, recomp::dl(c));
    return recomp::guest_return(c);
  }
  wr8(c, m + ObjectRecord::state, grouped_state);
  wr16(c, m + ObjectRecord::frame_counter, 0);
  wr8(c, m + ObjectRecord::step_counter, 3);
  recomp::set_ax(c, rd16(c, m + ObjectRecord::x));
  recomp::set_bx(c, rd16(c, m + ObjectRecord::y));
  recomp::set_cx(c, rd16(c, m + group_point));
  recomp::set_dx(c, rd16(c, m + group_point + 2));
  GUEST_CALL(c, L::direction_from_delta, return_point(self, 1));
  wr8(c, m + ObjectRecord::direction, recomp::al(c));
  put(c, L::member_loop_stop, 1);
  recomp::guest_return(c);
}

KOLV_FOR_BOTH_RELEASES(run_group_point_action)
KOLV_FOR_BOTH_RELEASES(assign_member_group_point_20)
KOLV_FOR_BOTH_RELEASES(assign_member_group_point_73)
KOLV_FOR_BOTH_RELEASES(assign_member_group_point_74)
KOLV_FOR_BOTH_RELEASES(assign_member_group_point_21)
KOLV_FOR_BOTH_RELEASES(start_member_state_66)

}  // namespace kolv
