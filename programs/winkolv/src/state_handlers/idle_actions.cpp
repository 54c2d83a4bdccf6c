// Idle objects count their idle delay down and, when it runs out, start a
// state-42 action or one of their group's idle actions; two of the state-42
// starters live here.
#include "state_handlers/idle_actions.h"

namespace kolv {
namespace {

using recomp::pop32;
using recomp::push32;
using recomp::rd32;
using recomp::rd8;
using recomp::return_point;
using recomp::wr8;

// Starts idle objects on an action, chosen by random draws. The two starters test the terrain
// first and, when it allows, hand over to start_state_42, which fills in the object's state bytes
// and returns for them. step_object_idle_actions counts the delay in byte 122 down and, on the
// step that brings it to zero, tries starters in turn until one reports CF = 0. If none does, it
// calls an entry of the group's action table.
constexpr u32 state = 53, frame = 50;

// The part the two starters share: state 42 with fresh counters.
template <class L>
void start_state_42(CpuState& c, recomp::Routine self, u8 kind) {
  const u32 object = c.ebp;
  wr8(c, object + 133, kind);
  wr8(c, object + state, 42);
  wr8(c, object + 134, 4);
  wr8(c, object + frame, 0);
  wr8(c, object + 127, 0);
  recomp::set_bx(c, 5);
  recomp::set_cx(c, 7);
  GUEST_CALL(c, L::random_between, return_point(self, 3));
  wr8(c, object + 123, c.eax);
  wr8(c, object + 124, 0);
  GUEST_CALL(c, L::random_next, return_point(self, 4));
  // Bit 1 is forced on and bits 0, 2 and 3 stay random: a draw of 0x35 gives 5, then 7.
  recomp::set_ax(c, (recomp::ax(c) & 0x0D) | 2);
  wr8(c, object + 125, c.eax);
  // Callers read CF = 0 as started, so it is cleared after the random calls. The guest return
  // happens here too, so a starter must do nothing after this helper.
  c.cf = false;
  recomp::guest_return(c);
}

// Modes in which an idle object takes idle actions.
constexpr bool idle_mode(u8 mode) {
  return mode == 15 || mode == 16 || mode == 18 || mode == 17 || mode == 3 || mode == 0;
}

}  // namespace

template <class L>
void start_object_state_42_kind_28(CpuState& c) {
  constexpr recomp::Routine self = L::start_object_state_42_kind_28;
  recomp::function_entry(c, self);
  GUEST_CALL(c, L::check_second_family_terrain, return_point(self, 1));
  // CF is still set here and tells the caller that nothing was started.
  if (c.cf) return recomp::guest_return(c);
  // This draw only moves the random stream on.
  GUEST_CALL(c, L::random_next, return_point(self, 2));
  start_state_42<L>(c, self, 28);
}

template <class L>
void start_object_state_42_kind_30(CpuState& c) {
  constexpr recomp::Routine self = L::start_object_state_42_kind_30;
  recomp::function_entry(c, self);
  GUEST_CALL(c, L::check_second_family_terrain, return_point(self, 1));
  if (c.cf) return recomp::guest_return(c);
  start_state_42<L>(c, self, 30);
}

template <class L>
void step_object_idle_actions(CpuState& c) {
  constexpr recomp::Routine self = L::step_object_idle_actions;
  recomp::function_entry(c, self);
  const u32 object = c.ebp;
  // EAX is kept for the caller, so each early exit from here on goes through leave, which pops it
  // again.
  push32(c, c.eax);
  const auto leave = [&c] {
    c.eax = pop32(c);
    recomp::guest_return(c);
  };
  if (rd8(c, object + state) != 1) return leave();
  const u8 mode = rd8(c, object + 121);
  if (mode == 1 || mode == 2 || (rd8(c, object + 135) & 0x30) != 0 || !idle_mode(mode)) return leave();
  const u8 delay = rd8(c, object + 122);
  // A delay of 0 means the countdown is over; leaving here also keeps it from wrapping to 255.
  if (delay == 0 || get(c, L::step_phase_counter) != 0) return leave();
  wr8(c, object + 122, delay - 1);
  // delay holds the value before the decrement, so 1 means that it has just reached zero.
  if (delay != 1) return leave();
  const u8 link = rd8(c, object + 92);
  if (link == 255) return leave();

  GUEST_CALL(c, L::random_next, return_point(self, 1));
  // Gives 2, 3, 6 or 7 in AL: a draw of 5 becomes 7, a draw of 0 becomes 2.
  c.eax = (c.eax & 0xFFFFFF00u) | ((c.eax & 7) | 2);
  wr8(c, object + 123, c.eax);
  wr8(c, object + 124, 0);
  if (link == 0) return leave();

  GUEST_CALL(c, L::random_next, return_point(self, 2));
  recomp::set_ax(c, recomp::ax(c) & 3);
  // The draw is copied because the calls below may change AX. 0 tries level b, level a, then kind
  // 69; 1 tries level a, then kind 69; 2 tries level a alone; 3 tries kind 69 alone.
  const u16 r = recomp::ax(c);
  if (r == 0) {
    GUEST_CALL(c, L::init_object_state_from_level_b, return_point(self, 3));
    if (!c.cf) return leave();
  }
  if (r != 3) {
    GUEST_CALL(c, L::init_object_state_from_level_a, return_point(self, 4));
    if (!c.cf) return leave();
  }
  if (r != 2) {
    GUEST_CALL(c, L::start_object_state_42_kind_69, return_point(self, 5));
    if (!c.cf) return leave();
  }

  c.eax = rd8(c, object + 93);
  if (c.eax == 255) return leave();
  c.eax = L::group_records + 72 * c.eax;
  u32 row = rd8(c, c.eax + 65);
  // A row is 16 bytes, four routine addresses, and rows from 5 up fall back to row 0. Row 2 with a
  // draw of 3 reads the address at 32 + 12 = 44.
  if (row >= 5) row = 0;
  c.eax = row << 4;
  c.esi = c.eax + L::group_idle_action_table;
  GUEST_CALL(c, L::random_next, return_point(self, 6));
  c.eax &= 3;
  c.ebp = object;
  GUEST_CALL_INDIRECT(c, rd32(c, c.esi + 4 * c.eax), return_point(self, 7));
  leave();
}

KOLV_FOR_BOTH_RELEASES(start_object_state_42_kind_28)
KOLV_FOR_BOTH_RELEASES(start_object_state_42_kind_30)
KOLV_FOR_BOTH_RELEASES(step_object_idle_actions)

}  // namespace kolv
