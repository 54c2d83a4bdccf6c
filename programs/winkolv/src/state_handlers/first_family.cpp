// The guard with which a group member's state handler asks whether it may go
// on, and the first state handlers of the first family: a turn towards a
// wanted direction, and frame loops with random pauses and repeat counts
// that hand the object back to the idle state.
#include "state_handlers/first_family.h"

#include "effects/effect_kinds.h"

namespace kolv {
namespace {

using recomp::pop32;
using recomp::push32;
using recomp::rd16;
using recomp::rd8;
using recomp::return_point;
using recomp::wr16;
using recomp::wr8;

// The handlers share these bytes but use them differently: +127 is a word counting images in the
// rising image loop, a byte counter in the two-phase cycle and the frame limit in the hold. The
// circle code keeps its own flags and point number at +123 and +127, so the values mean something
// only together with the state.
constexpr u32 frame = 50, direction = 57, state = 53, repeats = 123, phase = 124, pause = 125, step = 127,
              cycle = 129, queued_state = 133, wanted_direction = 134;

// The end of the state: the object goes idle.
template <class L>
void end_state(CpuState& c, recomp::Routine self, u32 site) {
  // The site numbers the return point within the calling routine, so each call in a handler needs
  // its own. The shared helpers take 1 and 2 in open_step and 4 in use_repeat.
  GUEST_CALL(c, L::reset_object_state, return_point(self, site));
  recomp::guest_return(c);
}

// The opening of most handlers: nothing on the frames of the other parity;
// a refusal of the guard ends the state. True when the handler goes on.
template <class L>
[[nodiscard]] bool open_step(CpuState& c, recomp::Routine self) {
  // On false the guest return has already been made or the call has unwound, so the handler must
  // leave at once without returning again.
  if (get(c, L::step_parity_flag) != 0) {
    recomp::guest_return(c);
    return false;
  }
  GUEST_CALL_OR(c, L::check_object_state_step_allowed, return_point(self, 1), false);
  if (c.cf) {
    end_state<L>(c, self, 2);
    return false;
  }
  return true;
}

// One repeat used: with none left the state ends (false).
template <class L>
[[nodiscard]] bool use_repeat(CpuState& c, recomp::Routine self, u32 object) {
  // The count is in bits 0-2 and the upper five bits are kept: 0x2B becomes 0x2A. A count of 3
  // allows three more rounds, and the fourth request ends the state.
  const u8 r = rd8(c, object + repeats);
  if ((r & 7) == 0) {
    end_state<L>(c, self, 4);
    return false;
  }
  wr8(c, object + repeats, (r & 0xF8) | ((r & 7) - 1));
  return true;
}

// A random draw: the low byte of AX, or nothing when the call unwound.
template <class L>
[[nodiscard]] bool draw_random(CpuState& c, recomp::Routine self, u32 site, u8& value) {
  GUEST_CALL_OR(c, L::random_next, return_point(self, site), false);
  value = static_cast<u8>(c.eax);
  return true;
}

// Decrements the byte at `address` and tells whether it reached 0.
bool count_down(CpuState& c, u32 address) {
  // A byte of 0 wraps to 255 and so needs 256 calls to reach 0 again; handlers for which 0 means
  // no pause test for it first.
  const u8 v = static_cast<u8>(rd8(c, address) - 1);
  wr8(c, address, v);
  return v == 0;
}

}  // namespace

// CF = 0 lets the state go on, CF = 1 refuses. The object's links and its group's fields are
// tested first, then the nearest enemy choice. EAX and ESI are given back, but EDX changes when an
// enemy was found.
template <class L>
void check_object_state_step_allowed(CpuState& c) {
  constexpr recomp::Routine self = L::check_object_state_step_allowed;
  recomp::function_entry(c, self);
  const u32 object = c.ebp;
  push32(c, c.esi);
  push32(c, c.eax);
  const auto finish = [&c](bool carry) {
    c.eax = pop32(c);
    c.esi = pop32(c);
    c.cf = carry;
    recomp::guest_return(c);
  };
  c.eax = 0;
  const u8 link = rd8(c, object + 92);
  // Tested before the group number is used, since 255 means no group and must not become a record
  // address.
  if (link == 0 || link == 255 || rd8(c, object + 93) == 255) return finish(true);
  const u32 group = L::group_records + 72 * rd8(c, object + 93);
  c.esi = c.eax = group;
  if (rd8(c, group + 9) & 1) return finish(true);
  if (rd8(c, group + 61) != 0) return finish(true);
  // A nonzero guard_relaxed lifts this one test; the others still apply.
  if (get(c, L::guard_relaxed) == 0 && rd8(c, group + 58) != 0) return finish(true);
  if (rd8(c, group + 16) != 0 && rd8(c, group + 18) != 0) return finish(true);

  c.eax &= 0xFFFFFF00u;
  recomp::push_all_registers(c);
  GUEST_CALL(c, L::choose_nearby_enemy_object, return_point(self, 1));
  // The answer in DX goes through memory because popping the registers brings back the old EDX.
  put(c, L::shared_scratch_word, static_cast<u16>(c.edx));
  recomp::pop_all_registers(c);
  const u16 found = get(c, L::shared_scratch_word);
  // DH = 255 means that no enemy was found, so nothing stands against the step.
  if ((found >> 8) == 255) return finish(false);
  const u8 doubled = static_cast<u8>(2 * (found & 0xFF));
  c.edx = (c.edx & 0xFFFF0000u) | (found & 0xFF00u) | doubled;
  // The state goes on only while the doubled DL exceeds the limit at +4: with DL = 20, a limit of
  // 39 allows it and 40 refuses. It is the opposite of the test with which step_attack_cycle
  // accepts a new target.
  finish(doubled > rd8(c, object + 4) ? false : true);
}

// Turns one eighth per call, without the parity test or the guard. The queued state must be set
// beforehand, because it is taken over as soon as the direction fits or the wanted one is 255.
template <class L>
void run_state_turn_then_queued_state(CpuState& c) {
  recomp::function_entry(c, L::run_state_turn_then_queued_state);
  const u32 object = c.ebp;
  const u8 wanted = rd8(c, object + wanted_direction), facing = rd8(c, object + direction);
  if (wanted == 255 || wanted == facing) {
    wr8(c, object + state, rd8(c, object + queued_state));
  } else {
    // Bit 2 of the difference picks the shorter way round. From 1 to 7 it is 6, so the object
    // turns down through 0 to 7; from 6 to 1 it is 251, with bit 2 clear, so it turns up through 7
    // and 0. A half turn goes down.
    const u8 d = static_cast<u8>(wanted - facing);
    wr8(c, object + direction, static_cast<u8>((d & 4) ? facing - 1 : facing + 1) & 7);
  }
  recomp::guest_return(c);
}

// Two loops in one: a small image that rises over the object, and the object's own frames 0 to 10.
// The image part stands before open_step, so it also runs on the frames that the parity test
// skips.
template <class L>
void run_state_rising_image_loop(CpuState& c) {
  constexpr recomp::Routine self = L::run_state_rising_image_loop;
  recomp::function_entry(c, self);
  const u32 object = c.ebp;
  if (const u16 n = rd16(c, object + step); n != 0) {
    const u16 x = static_cast<u16>(rd16(c, object + 44) - 1 - get(c, L::camera_x));
    // Each image is two pixels higher than the one before: image 1 is at y - 1, image 7 at y - 13,
    // less the camera.
    const u16 y = static_cast<u16>(rd16(c, object + 46) + 1 - 2 * n - get(c, L::camera_y));
    const u32 entry = get(c, L::sprite_draw_list_end);
    if (get(c, L::sprite_lists_full) != 0 || entry >= L::sprite_draw_list_limit ||
        get(c, L::sprite_part_area_end) >= L::sprite_part_area_limit) {
      // The image number stays as it is when there is no room, so the same image is tried again on
      // the next call.
      put(c, L::sprite_lists_full, 1);
    } else {
      wr16(c, entry, x);
      wr16(c, entry + 2, y);
      wr16(c, entry + 4, static_cast<u16>(L::rising_image_base + n));
      wr16(c, entry + 6, 0);
      put(c, L::sprite_draw_list_end, entry + 8);
      // Images 1 to 7 are drawn, then 0 switches the rise off until frame 6 starts it again.
      wr16(c, object + step, n + 1 == 8 ? 0 : n + 1);
    }
  }
  if (!open_step<L>(c, self)) return;
  const u8 f = rd8(c, object + frame);
  if (f == 6 && rd16(c, object + step) == 0) wr16(c, object + step, 1);
  if (f != 10) {
    wr8(c, object + frame, f + 1);
    return recomp::guest_return(c);
  }
  // Frame 10 is held until the pause runs out. The next hold, 25 to 40 steps, is drawn before the
  // repeat is used, so the draw is made even when the state then ends.
  if (!count_down(c, object + pause)) return recomp::guest_return(c);
  u8 r = 0;
  if (!draw_random<L>(c, self, 3, r)) return;
  wr8(c, object + pause, (r & 15) + 25);
  if (!use_repeat<L>(c, self, object)) return;
  wr8(c, object + frame, 0);
  recomp::guest_return(c);
}

// A pause of 0 means that the frames are running. The first round plays from the entry frame up to
// 9; later ones restart at 6 and show only the tail.
template <class L>
void run_state_repeats_from_frame_6(CpuState& c) {
  constexpr recomp::Routine self = L::run_state_repeats_from_frame_6;
  recomp::function_entry(c, self);
  const u32 object = c.ebp;
  if (!open_step<L>(c, self)) return;
  if (rd8(c, object + pause) == 0) {
    const u8 f = static_cast<u8>(rd8(c, object + frame) + 1);
    wr8(c, object + frame, f);
    if (f != 9) return recomp::guest_return(c);
    u8 r = 0;
    if (!draw_random<L>(c, self, 3, r)) return;
    // The countdown below already takes one in this same step, so a drawn 20 leaves 19.
    wr8(c, object + pause, (r & 15) + 20);
  }
  if (!count_down(c, object + pause)) return recomp::guest_return(c);
  if (!use_repeat<L>(c, self, object)) return;
  wr8(c, object + frame, 6);
  recomp::guest_return(c);
}

// The two copies of this handler hold the same code.
template <class L>
void two_holds_repeats(CpuState& c, recomp::Routine self) {
  recomp::function_entry(c, self);
  const u32 object = c.ebp;
  if (!open_step<L>(c, self)) return;
  // Frames 0 and 1 are each held for a pause, frames 2 to 4 last one step each. The pause drawn on
  // leaving frame 1 goes unused, because the restart sets 10.
  if (const u8 f = rd8(c, object + frame); f == 0 || f == 1) {
    if (!count_down(c, object + pause)) return recomp::guest_return(c);
    u8 r = 0;
    if (!draw_random<L>(c, self, 3, r)) return;
    wr8(c, object + pause, (r & 15) + 10);
  }
  const u8 f = static_cast<u8>(rd8(c, object + frame) + 1);
  wr8(c, object + frame, f);
  if (static_cast<int8_t>(f) < 5) return recomp::guest_return(c);
  if (!use_repeat<L>(c, self, object)) return;
  wr8(c, object + frame, 0);
  wr8(c, object + pause, 10);
  recomp::guest_return(c);
}

template <class L>
void run_state_two_holds_repeats(CpuState& c) {
  two_holds_repeats<L>(c, L::run_state_two_holds_repeats);
}

template <class L>
void run_state_two_holds_repeats_copy(CpuState& c) {
  two_holds_repeats<L>(c, L::run_state_two_holds_repeats_copy);
}

// Bit 0 of the phase byte picks the half. The first half holds frame 1, then flickers between
// frames 2 and 3 for a second pause; the second half alternates frames 4 and 5 until the count
// built up during the hold is used up.
template <class L>
void run_state_two_phase_cycle(CpuState& c) {
  constexpr recomp::Routine self = L::run_state_two_phase_cycle;
  recomp::function_entry(c, self);
  const u32 object = c.ebp;
  if (!open_step<L>(c, self)) return;
  if ((rd8(c, object + phase) & 1) == 0) {
    if (static_cast<int8_t>(rd8(c, object + frame)) < 2) {
      if (rd8(c, object + frame) != 1) wr8(c, object + frame, rd8(c, object + frame) + 1);
      // Counts the steps of the hold, which the second half counts down again: started from 0, a
      // hold of 30 steps gives a closing half of 30.
      wr8(c, object + step, rd8(c, object + step) + 1);
      if (!count_down(c, object + pause)) return recomp::guest_return(c);
      u8 r = 0;
      if (!draw_random<L>(c, self, 3, r)) return;
      // The hold is over and the code goes on into the flicker in the same step, which already
      // takes one from this new pause of 60 to 91.
      wr8(c, object + pause, (r & 31) + 60);
    }
    wr8(c, object + frame, 2);
    u8 r = 0;
    if (!draw_random<L>(c, self, 4, r)) return;
    if (r & 8) wr8(c, object + frame, 3);
    const u8 n = static_cast<u8>(rd8(c, object + cycle) + 1);
    // Runs from 0 to 11, then 255, and the next increment wraps to 0 again.
    wr8(c, object + cycle, static_cast<int8_t>(n) >= 12 ? 255 : n);
    if (!count_down(c, object + pause)) return recomp::guest_return(c);
    wr8(c, object + frame, 4);
    wr8(c, object + phase, rd8(c, object + phase) | 1);
    return recomp::guest_return(c);
  }
  // In this half the counter is not restarted: past 9 it becomes 255 and stays there.
  if (const u8 n = rd8(c, object + cycle); n != 255) {
    const u8 m = static_cast<u8>(n + 1);
    wr8(c, object + cycle, static_cast<int8_t>(m) > 9 ? 255 : m);
  }
  const u8 f = static_cast<u8>(rd8(c, object + frame) + 1);
  wr8(c, object + frame, f == 6 ? 4 : f);
  if (count_down(c, object + step)) return end_state<L>(c, self, 5);
  recomp::guest_return(c);
}

namespace {

// The world type of the current level, as the handlers read it: EAX = 240 x
// the level, ESI = the type.
template <class L>
u8 read_world_type(CpuState& c) {
  // Both registers keep these values after the call, so a handler that needs its own EAX or ESI
  // must save them first.
  c.eax = 240 * get(c, L::current_level_number);
  c.esi = rd8(c, L::level_records + c.eax + 0x6e);
  return static_cast<u8>(c.esi);
}

}  // namespace

// Runs on the frame number alone, without the guard: a sound at frame 8 and an order step at 14,
// or 10 and 17 on world type 4. The handler itself neither restarts the frame nor ends the state.
template <class L>
void run_state_sound_then_order_step(CpuState& c) {
  constexpr recomp::Routine self = L::run_state_sound_then_order_step;
  recomp::function_entry(c, self);
  const u32 object = c.ebp;
  if (get(c, L::step_parity_flag) != 0) return recomp::guest_return(c);
  const u8 f = static_cast<u8>(rd8(c, object + frame) + 1);
  wr8(c, object + frame, f);
  if (f == (read_world_type<L>(c) == 4 ? 10 : 8)) {
    recomp::push_all_registers(c);
    recomp::set_ax(c, rd16(c, object + 44));
    recomp::set_bx(c, rd16(c, object + 46));
    GUEST_CALL(c, L::is_on_screen, return_point(self, 1));
    if (!c.cf && !effect_kinds::request_sound<L>(c, 103, return_point(self, 2))) return;
    recomp::pop_all_registers(c);
  }
  if (f == (read_world_type<L>(c) == 4 ? 17 : 14)) {
    recomp::push_all_registers(c);
    c.edi = c.ebp;
    // Set only around the call, so that the order step can tell that it comes from this state.
    put(c, L::state_order_step_flag, 1);
    GUEST_CALL(c, L::step_object_orders, return_point(self, 3));
    put(c, L::state_order_step_flag, 0);
    recomp::pop_all_registers(c);
  }
  recomp::guest_return(c);
}

// Counts the frame up to the limit in +127, then shows the direction as the frame and ends on the
// next step that parity lets through. From 0 with a limit of 5, the sixth step ends the state.
template <class L>
void run_state_hold_until_limit(CpuState& c) {
  constexpr recomp::Routine self = L::run_state_hold_until_limit;
  recomp::function_entry(c, self);
  const u32 object = c.ebp;
  if (get(c, L::step_parity_flag) != 0) return recomp::guest_return(c);
  if (rd8(c, object + cycle) == 1) return end_state<L>(c, self, 1);
  const u8 f = static_cast<u8>(rd8(c, object + frame) + 1);
  wr8(c, object + frame, f);
  if (f == rd8(c, object + step)) {
    c.eax = (c.eax & 0xFFFFFF00u) | rd8(c, object + direction);
    wr8(c, object + frame, c.eax);
    wr8(c, object + cycle, 1);
  }
  recomp::guest_return(c);
}

// While the pause runs, the frame flips between 0 and 1; at its end frame 2 is set, and the next
// two steps go through 3 to 4, where the effect is placed and the state ends.
template <class L>
void run_state_effect_countdown(CpuState& c) {
  constexpr recomp::Routine self = L::run_state_effect_countdown;
  recomp::function_entry(c, self);
  const u32 object = c.ebp;
  if (get(c, L::step_parity_flag) != 0) return recomp::guest_return(c);
  GUEST_CALL(c, L::check_object_state_step_allowed, return_point(self, 1));
  if (c.cf) return end_state<L>(c, self, 2);
  if (rd8(c, object + pause) == 0) {
    const u8 f = static_cast<u8>(rd8(c, object + frame) + 1);
    wr8(c, object + frame, f);
    if (f != 4) return recomp::guest_return(c);
    recomp::push_all_registers(c);
    recomp::set_ax(c, rd16(c, object + 44));
    recomp::set_bx(c, rd16(c, object + 46));
    GUEST_CALL(c, L::place_object_effect, return_point(self, 3));  // one effect at the point
    recomp::pop_all_registers(c);
    return end_state<L>(c, self, 4);
  }
  wr8(c, object + frame, (rd8(c, object + frame) + 1) & 1);
  if (count_down(c, object + pause)) {
    // The mover pair comes when exactly 6 steps are left: a pause of 8 gives it on the second
    // step, one that starts at 6 or less not at all.
    wr8(c, object + frame, 2);
  } else if (rd8(c, object + pause) == 6) {
    recomp::set_ax(c, rd16(c, object + 44) + 16);
    recomp::set_bx(c, rd16(c, object + 46) + 56);
    c.ecx = 0;
    GUEST_CALL(c, L::create_mover_pair_at_tile, return_point(self, 5));
  }
  recomp::guest_return(c);
}

// Plays up to frame 3, holds it for the pause and goes back to frame 2, so the later rounds
// alternate between these two frames.
template <class L>
void run_state_paused_repeats(CpuState& c) {
  constexpr recomp::Routine self = L::run_state_paused_repeats;
  recomp::function_entry(c, self);
  const u32 object = c.ebp;
  if (!open_step<L>(c, self)) return;
  if (const u8 f = rd8(c, object + frame); f != 3) {
    wr8(c, object + frame, f + 1);
    return recomp::guest_return(c);
  }
  if (!count_down(c, object + pause)) return recomp::guest_return(c);
  GUEST_CALL(c, L::random_next, return_point(self, 3));
  // The low byte becomes 10 to 25, which is the next pause; a draw ending in 0x1F gives 15 + 10 =
  // 25.
  c.eax = (c.eax & 0xFFFF000Fu) + 10;
  wr8(c, object + pause, c.eax);
  if (!use_repeat<L>(c, self, object)) return;
  wr8(c, object + frame, 2);
  recomp::guest_return(c);
}

KOLV_FOR_BOTH_RELEASES(run_state_sound_then_order_step)
KOLV_FOR_BOTH_RELEASES(run_state_hold_until_limit)
KOLV_FOR_BOTH_RELEASES(run_state_effect_countdown)
KOLV_FOR_BOTH_RELEASES(run_state_paused_repeats)
KOLV_FOR_BOTH_RELEASES(check_object_state_step_allowed)
KOLV_FOR_BOTH_RELEASES(run_state_turn_then_queued_state)
KOLV_FOR_BOTH_RELEASES(run_state_rising_image_loop)
KOLV_FOR_BOTH_RELEASES(run_state_repeats_from_frame_6)
KOLV_FOR_BOTH_RELEASES(run_state_two_holds_repeats)
KOLV_FOR_BOTH_RELEASES(run_state_two_holds_repeats_copy)
KOLV_FOR_BOTH_RELEASES(run_state_two_phase_cycle)

}  // namespace kolv
