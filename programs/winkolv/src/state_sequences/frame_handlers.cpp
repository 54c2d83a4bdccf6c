// The frame-loop, hold-and-count and random state handlers: each drives the
// object's frame through a short pattern on the active passes and ends its
// state through the state reset.
#include "state_sequences/handler_entry.h"
#include "state_sequences/sequences.h"

namespace kolv {
namespace {

using handler_entry::Pass;
using recomp::rd8;
using recomp::wr8;
namespace F = ObjectField;

// end_state uses its site and the one after it, so a member's own end takes 4 and 5 and the random
// call has to start at 6. Overlapping numbers would give two different calls the same return
// point.
constexpr u32 own_end_site = handler_entry::first_own_site;
constexpr u32 random_site = handler_entry::first_own_site + 2;

u8 frame(CpuState& c) { return rd8(c, c.ebp + F::frame_counter); }
void set_frame(CpuState& c, u32 v) { wr8(c, c.ebp + F::frame_counter, v); }
u8 countdown(CpuState& c) { return rd8(c, c.ebp + F::state_countdown); }
// Decrementing 0 stores 255, so the hold handlers test the countdown before they call this.
void count_down(CpuState& c) { wr8(c, c.ebp + F::state_countdown, countdown(c) - 1); }

// Ends the state from the member's own step and returns.
template <class L>
void end_and_return(CpuState& c, recomp::Routine self, bool with_path) {
  // A false answer means a call came back elsewhere on the guest stack; a guest return on top of
  // that would pop an address that is not this routine's.
  if (handler_entry::end_state<L>(c, self, own_end_site, with_path)) recomp::guest_return(c);
}

// After a loop end: another loop while repeats are left, otherwise the end.
// Returns whether the state goes on.
template <class L>
bool repeat_or_end(CpuState& c, recomp::Routine self, bool with_path, u8 restart) {
  // The low three bits hold the repeats left and the upper five belong to something else, so they
  // are carried over. 0x2B (3 left) becomes 0x2A. A count of n plays the loop n + 1 times, since 0
  // is tested before the decrement.
  const u8 repeats = rd8(c, c.ebp + F::loop_repeats);
  if ((repeats & 7) == 0) {
    // The end has already done the guest return, so on false the caller must leave without another
    // one.
    end_and_return<L>(c, self, with_path);
    return false;
  }
  wr8(c, c.ebp + F::loop_repeats, (repeats & 0xF8) | ((repeats & 7) - 1));
  set_frame(c, restart);
  return true;
}

// The four loops that differ only by their frame rule.
template <class L>
void frame_loop(CpuState& c, recomp::Routine self, u8 mask, u8 loop_end, u8 restart, bool with_path, bool relaxed) {
  recomp::function_entry(c, self);
  const Pass p = handler_entry::enter<L>(c, self, with_path, relaxed);
  if (p != Pass::go_on) return handler_entry::leave(c, p);
  // The mask makes the frame wrap: with mask 3 it runs 0, 1, 2, 3, 0, and a loop end of 0 is met
  // on the wrap. Mask 0xFF leaves a plain count.
  const u8 next = static_cast<u8>(frame(c) + 1) & mask;
  set_frame(c, next);
  if (next != loop_end) return recomp::guest_return(c);
  if (!repeat_or_end<L>(c, self, with_path, restart)) return;
  // AL receives the repeats left after the decrement, on the path where another loop starts; the
  // other exits do not set it here.
  recomp::set_al(c, rd8(c, c.ebp + F::loop_repeats) & 7);
  recomp::guest_return(c);
}

}  // namespace

template <class L>
void run_state_loop_from_frame_3(CpuState& c) {
  // The frame counts up to 6 and is set back to 3 in the same pass, so 0 to 2 play once as a
  // lead-in and 3, 4, 5 repeat.
  frame_loop<L>(c, L::run_state_loop_from_frame_3, 0xFF, 6, 3, false, false);
}

template <class L>
void run_state_loop_4_frames(CpuState& c) {
  // This loop ends with a path step and raises the relax flag around the guard's check.
  frame_loop<L>(c, L::run_state_loop_4_frames, 3, 0, 0, true, true);
}

template <class L>
void run_state_loop_2_frames(CpuState& c) {
  frame_loop<L>(c, L::run_state_loop_2_frames, 1, 0, 0, false, false);
}

template <class L>
void run_state_loop_2_frames_b(CpuState& c) {
  // The rule equals run_state_loop_2_frames, but the routine passed on is its own, because entry
  // and return points are derived from it.
  frame_loop<L>(c, L::run_state_loop_2_frames_b, 1, 0, 0, false, false);
}

template <class L>
void run_state_loop_by_direction(CpuState& c) {
  constexpr recomp::Routine self = L::run_state_loop_by_direction;
  recomp::function_entry(c, self);
  const Pass p = handler_entry::enter<L>(c, self, true);
  if (p != Pass::go_on) return handler_entry::leave(c, p);
  const u8 next = frame(c) + 1;
  set_frame(c, next);
  // Each direction pair owns five frames. Direction 4 gives pair 2, loop end 15 and restart 10, so
  // frames 10 to 14 repeat. The restart is taken from the unmasked direction, so it equals 5 *
  // pair for even directions from 0 to 14.
  const u8 dir = rd8(c, c.ebp + F::direction);
  const u8 pair = (dir >> 1) & 7;
  const u8 loop_end = 5 * pair + 5;
  recomp::set_al(c, pair);
  recomp::set_bl(c, loop_end);
  if (next != loop_end) return recomp::guest_return(c);
  const u8 restart = 2 * dir + (dir >> 1);
  if (!repeat_or_end<L>(c, self, true, restart)) return;
  // A restarted loop leaves other register values than the early return above: the unmasked half
  // direction in AL and the restart frame, not the loop end, in BL.
  recomp::set_al(c, dir >> 1);
  recomp::set_bl(c, restart);
  recomp::guest_return(c);
}

template <class L>
void run_state_hold_frame_2(CpuState& c) {
  constexpr recomp::Routine self = L::run_state_hold_frame_2;
  recomp::function_entry(c, self);
  // Only the phase test runs here, not the step guard, so a refused step cannot end this state.
  if (get(c, L::frame_phase_flag) != 0) return recomp::guest_return(c);
  // Frame 2 stays while the countdown lasts. With a countdown of 5, five active passes count it
  // off, the sixth moves to frame 3 and the seventh wraps to 0 and ends the state.
  if (frame(c) == 2 && countdown(c) != 0) {
    count_down(c);
    return recomp::guest_return(c);
  }
  set_frame(c, (frame(c) + 1) & 3);
  if (frame(c) == 0) return end_and_return<L>(c, self, false);
  recomp::guest_return(c);
}

// The holds at a fixed frame: count the frame up to it, count down there,
// then end.
template <class L>
void hold_at(CpuState& c, recomp::Routine self, u8 hold_frame) {
  // From frame 0 with hold frame 3 and countdown 2, three passes raise the frame, two count down
  // and the sixth ends the state. The test is for equality, so a frame already beyond the hold
  // frame keeps counting up.
  if (frame(c) != hold_frame) {
    set_frame(c, frame(c) + 1);
  } else if (countdown(c) != 0) {
    count_down(c);
  } else {
    return end_and_return<L>(c, self, false);
  }
  recomp::guest_return(c);
}

template <class L>
void run_state_hold_frame_3(CpuState& c) {
  constexpr recomp::Routine self = L::run_state_hold_frame_3;
  recomp::function_entry(c, self);
  const Pass p = handler_entry::enter<L>(c, self, false);
  if (p != Pass::go_on) return handler_entry::leave(c, p);
  hold_at<L>(c, self, 3);
}

template <class L>
void run_state_hold_direction_frame(CpuState& c) {
  constexpr recomp::Routine self = L::run_state_hold_direction_frame;
  recomp::function_entry(c, self);
  const Pass p = handler_entry::enter<L>(c, self, false);
  if (p != Pass::go_on) return handler_entry::leave(c, p);
  // Three frames belong to each direction pair and the last one is held: direction 6 gives pair 3
  // and hold frame 11.
  const u8 pair = (rd8(c, c.ebp + F::direction) >> 1) & 7;
  recomp::set_al(c, pair);
  recomp::set_bl(c, 3 * pair + 2);
  hold_at<L>(c, self, 3 * pair + 2);
}

template <class L>
void run_state_slide_down(CpuState& c) {
  constexpr recomp::Routine self = L::run_state_slide_down;
  recomp::function_entry(c, self);
  const u32 y = c.ebp + F::y;
  // Neither the phase test nor the guard is applied, so the object moves on each call. Starting at
  // frame 0, the first three calls add 3 to y each.
  if (frame(c) != 3) {
    set_frame(c, frame(c) + 1);
    recomp::wr16(c, y, recomp::rd16(c, y) + 3);
    return recomp::guest_return(c);
  }
  const u8 v = countdown(c);
  if (v == 0) return end_and_return<L>(c, self, false);
  // The second part slows down: a countdown of 16 adds 4 to y, then 3, 2, 1 and 0. Below 12 the
  // byte difference is negative when read as signed, and the object stays put while the rest is
  // counted off.
  const u8 low = 16 - v;
  const u8 high = v - 12;
  recomp::set_ax(c, (high << 8) | low);
  if (static_cast<int8_t>(high) >= 0) {
    recomp::set_ax(c, high);
    recomp::wr16(c, y, recomp::rd16(c, y) + high);
  }
  count_down(c);
  recomp::guest_return(c);
}

template <class L>
void run_state_show_param_frame(CpuState& c) {
  constexpr recomp::Routine self = L::run_state_show_param_frame;
  recomp::function_entry(c, self);
  const Pass p = handler_entry::enter<L>(c, self, false);
  if (p != Pass::go_on) return handler_entry::leave(c, p);
  const u8 param = rd8(c, c.ebp + F::state_param);
  recomp::set_al(c, param);
  set_frame(c, param);
  // The decrement comes before the test, so a countdown of 1 ends the state on this pass, while 0
  // wraps to 255 and goes on.
  count_down(c);
  if (countdown(c) == 0) return end_and_return<L>(c, self, false);
  recomp::guest_return(c);
}

template <class L>
void run_state_hold_frame_1(CpuState& c) {
  constexpr recomp::Routine self = L::run_state_hold_frame_1;
  recomp::function_entry(c, self);
  const Pass p = handler_entry::enter<L>(c, self, false);
  if (p != Pass::go_on) return handler_entry::leave(c, p);
  if (frame(c) == 1) {
    if (countdown(c) != 0)
      count_down(c);
    else
      recomp::wr16(c, c.ebp + F::state_param, 0);
    return recomp::guest_return(c);
  }
  // The parameter picks the way: 255 raises the frame towards 1, while another value lowers it
  // until it steps from 0 to 255, which ends the state.
  if (rd8(c, c.ebp + F::state_param) == 255) {
    set_frame(c, frame(c) + 1);
    return recomp::guest_return(c);
  }
  set_frame(c, frame(c) - 1);
  if (frame(c) == 255) return end_and_return<L>(c, self, false);
  recomp::guest_return(c);
}

template <class L>
void run_state_into_state_38(CpuState& c) {
  constexpr recomp::Routine self = L::run_state_into_state_38;
  recomp::function_entry(c, self);
  const Pass p = handler_entry::enter<L>(c, self, false);
  if (p != Pass::go_on) return handler_entry::leave(c, p);
  set_frame(c, frame(c) + 1);
  if (frame(c) != 6) return recomp::guest_return(c);
  wr8(c, c.ebp + F::state, 38);
  set_frame(c, 3);
  wr8(c, c.ebp + F::state_param, 0);
  GUEST_CALL(c, L::random_next, recomp::return_point(self, random_site));
  // The new countdown lies between 8 and 23: a random value ending in the bits 0101 gives 5 + 8 =
  // 13.
  recomp::set_ax(c, (recomp::ax(c) & 15) + 8);
  wr8(c, c.ebp + F::state_countdown, recomp::al(c));
  recomp::guest_return(c);
}

template <class L>
void run_state_random_end(CpuState& c) {
  constexpr recomp::Routine self = L::run_state_random_end;
  recomp::function_entry(c, self);
  const Pass p = handler_entry::enter<L>(c, self, false);
  if (p != Pass::go_on) return handler_entry::leave(c, p);
  set_frame(c, (frame(c) + 1) & 1);
  GUEST_CALL(c, L::random_next, recomp::return_point(self, random_site));
  // Only the low byte of the random value counts, so 17 of its 256 values end the state. 0x0110 is
  // cut to 16 and ends it; 0x0111 is cut to 17 and goes on.
  recomp::set_ax(c, recomp::al(c));
  if (recomp::ax(c) <= 16) return end_and_return<L>(c, self, false);
  recomp::guest_return(c);
}

KOLV_FOR_BOTH_RELEASES(run_state_loop_from_frame_3)
KOLV_FOR_BOTH_RELEASES(run_state_loop_4_frames)
KOLV_FOR_BOTH_RELEASES(run_state_loop_2_frames)
KOLV_FOR_BOTH_RELEASES(run_state_loop_2_frames_b)
KOLV_FOR_BOTH_RELEASES(run_state_loop_by_direction)
KOLV_FOR_BOTH_RELEASES(run_state_hold_frame_2)
KOLV_FOR_BOTH_RELEASES(run_state_hold_frame_3)
KOLV_FOR_BOTH_RELEASES(run_state_slide_down)
KOLV_FOR_BOTH_RELEASES(run_state_show_param_frame)
KOLV_FOR_BOTH_RELEASES(run_state_hold_direction_frame)
KOLV_FOR_BOTH_RELEASES(run_state_hold_frame_1)
KOLV_FOR_BOTH_RELEASES(run_state_into_state_38)
KOLV_FOR_BOTH_RELEASES(run_state_random_end)

}  // namespace kolv
