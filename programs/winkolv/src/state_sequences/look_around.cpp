// Looking around: the object looks one step to one side, ahead, one step to
// the other side and ahead again, holding each side look, and turns towards
// an object that comes into sight within its sight range.
#include "state_sequences/handler_entry.h"
#include "state_sequences/sequences.h"

namespace kolv {
namespace {

using recomp::rd16;
using recomp::rd8;
using recomp::return_point;
using recomp::wr8;
namespace F = ObjectField;

// Runs one state handler for the object in EBP. A call first searches for an enemy along the
// current look, then passes the shared guard, and after that either counts a hold down or steps
// the phase in state_param, which picks the picture. Because the search comes first, a sighting
// turns the object and queues the next state before the phase is stepped.
constexpr u32 flags111 = 111;
constexpr u8 look_along_facing = 0x08;  // flags111
constexpr u8 look_from_countdown = 10;
constexpr u8 side_hold = 20;
constexpr u8 nothing_seen = 255;

}  // namespace

template <class L>
void run_state_look_around(CpuState& c) {
  constexpr recomp::Routine self = L::run_state_look_around;
  recomp::function_entry(c, self);
  const u32 o = c.ebp;
  if (get(c, L::frame_phase_flag) != 0) return recomp::guest_return(c);
  // A side look sets the countdown to 20, so the search is skipped while it reads 20 to 11 and
  // runs from 10 down. The looks ahead set no countdown.
  if (rd8(c, o + F::state_countdown) <= look_from_countdown) {
    u8 look = rd8(c, o + F::state_param);
    // Phases 1 and 3 both look ahead, so AL becomes -1 for phase 0, 0 for phases 1 and 3, and 1
    // for phase 2.
    if (look == 3) look = 1;
    recomp::set_al(c, look - 1);
    recomp::set_cl(c, rd8(c, o + flags111));
    recomp::push32(c, c.ecx);
    // The bit is set for the search alone; the old byte waits in CL on the guest stack and is
    // written back afterwards.
    wr8(c, o + flags111, rd8(c, o + flags111) | look_along_facing);
    GUEST_CALL(c, L::find_enemy_in_direction, return_point(self, handler_entry::first_own_site));
    c.ecx = recomp::pop32(c);
    wr8(c, o + flags111, recomp::cl(c));
    if (recomp::dh(c) != nothing_seen && recomp::dl(c) <= rd8(c, o + F::sight_range)) {
      c.eax = F::record_size * recomp::dh(c);
      c.esi = L::object_table + c.eax;
      recomp::set_ax(c, rd16(c, o + F::x));
      recomp::set_bx(c, rd16(c, o + F::y));
      recomp::set_cx(c, rd16(c, c.esi + F::x));
      recomp::set_dx(c, rd16(c, c.esi + F::y));
      GUEST_CALL(c, L::direction_from_delta, return_point(self, handler_entry::first_own_site + 1));
      GUEST_CALL(c, L::queue_state_41, return_point(self, handler_entry::first_own_site + 2));
      return recomp::guest_return(c);
    }
  }
  if (const handler_entry::Pass p = handler_entry::guard<L>(c, self, false); p != handler_entry::Pass::go_on) {
    return handler_entry::leave(c, p);
  }
  if (const u8 wait = rd8(c, o + F::state_countdown); wait != 0) {
    wr8(c, o + F::state_countdown, wait - 1);
    return recomp::guest_return(c);
  }
  const u8 facing = rd8(c, o + F::direction) & 6;
  wr8(c, o + F::direction, facing);
  recomp::set_bl(c, facing);
  const u8 phase = (rd8(c, o + F::state_param) + 1) & 3;
  wr8(c, o + F::state_param, phase);
  if (phase == 0 || phase == 2) wr8(c, o + F::state_countdown, side_hold);
  // Each even facing has three pictures: facing 4 in phase 2 gives 4 + 2 + 2 = 8, and phases 1 and
  // 3 share the middle picture 7.
  recomp::set_al(c, facing + (facing >> 1) + (phase == 3 ? 1 : phase));
  wr8(c, o + F::frame_counter, recomp::al(c));
  if (phase != 0) return recomp::guest_return(c);
  const u8 repeats = rd8(c, o + F::loop_repeats);
  if ((repeats & 7) == 0) {
    GUEST_CALL(c, L::reset_object_state, return_point(self, handler_entry::first_own_site + 3));
    return recomp::guest_return(c);
  }
  // The low three bits count the rounds left and the upper five are kept, so 0x13 becomes 0x12.
  wr8(c, o + F::loop_repeats, (repeats & ~7) | ((repeats - 1) & 7));
  recomp::guest_return(c);
}

KOLV_FOR_BOTH_RELEASES(run_state_look_around)

}  // namespace kolv
