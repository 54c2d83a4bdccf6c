// The 170 frames of a side's elimination: the effect sounds stop, a walk over
// the local player's objects starts, the side leaves play, the view goes to
// its home and its area is cleared, two bursts of effects go off, the side's
// bytes are cleared and its display pulses; at the end a linked game with
// two sides or more goes on, any other game stops its clock.
#include "core_services/object_record.h"
#include "orders/order_submission.h"
#include "orders/sides.h"

namespace kolv {

using recomp::pop32;
using recomp::push32;
using recomp::rd16;
using recomp::return_point;
using recomp::wr16;
using recomp::wr32;
using recomp::wr8;

namespace {

// Numbers the guest calls of the sequence. The helpers below make their calls under the main
// routine's identity, so the numbers must be distinct across all of them; both bursts share those
// in start_sound.
enum Site : u32 {
  stop_sounds = 1,
  defeat_walk,
  victory_walk,
  remove_side,
  transfer_regions,
  deselect,
  scroll,
  hotspots,
  clear_area,
  on_screen,
  sound,
  random_1,
  random_2,
  short_effects,
  random_3,
  random_4,
  random_5,
  offset_effect,
  drifting_effect,
  cancel,
  game_hotspots,
};

constexpr u32 HOME_AREA = 160;

// Loads the shared globals that describe the next effects. They stay in force until the next call,
// so a burst sets them once before its loop.
template <class L>
void set_effect_parameters(CpuState& c, u8 fourth, u16 picture) {
  put(c, L::effect_parameter_1, 12);
  put(c, L::effect_parameter_2, 0);
  put(c, L::effect_parameter_3, 0);
  put(c, L::effect_parameter_4, fourth);
  put(c, L::effect_picture, picture);
}

// The effects of a burst by the detail setting.
u32 burst_count(u8 detail, u32 base) { return detail == 0 ? base : detail == 1 ? base * 3 / 2 : detail == 2 ? base * 2 : base * 3; }

// The two releases stop the clock through different flags: DOS has one of its own, while Windows
// raises the menu's.
template <class L>
void stop_game_clock(CpuState& c) {
  if constexpr (L::is_dos) put(c, L::game_clock_stop_flag, 1);
  else put(c, L::menu_active_flag, 1);
}

// Sound effect 1 once, when the home is on the screen. Returns whether the
// routine goes on.
template <class L>
[[nodiscard]] bool start_sound(CpuState& c, recomp::Routine self) {
  // Tests the point that the main routine left in EAX and EBX.
  GUEST_CALL_OR(c, L::is_on_screen, return_point(self, on_screen), false);
  // A home off the screen, or a guard already set, skips the sound but not the burst.
  if (c.cf || get(c, L::sound1_guard) != 0) return true;
  // EAX holds the home's x and is overwritten by the sound call, so it is kept on the stack.
  push32(c, c.eax);
  // The result stays 0xFF when sound effects are off.
  put(c, L::effect_sound_result, 0xFF);
  if (get(c, L::sound_effects_on) != 0) {
    if constexpr (L::is_dos) {
      c.eax = 1;
      GUEST_CALL_OR(c, L::play_sound_effect_dos, return_point(self, sound), false);
      put(c, L::effect_sound_result, recomp::al(c));
    } else {
      recomp::push_all_registers(c);
      GUEST_GO_ON_OR(recomp::call_guest_cdecl(c, L::play_sound_effect_win, {1}, return_point(self, sound)), false);
      // The result must be read from AL before the registers are restored.
      put(c, L::effect_sound_result, recomp::al(c));
      recomp::pop_all_registers(c);
    }
  }
  // Set even when sound effects are off. If the first burst gets this far, the second, one frame
  // later, finds the guard set.
  put(c, L::sound1_guard, 1);
  c.eax = pop32(c);
  return true;
}

// The first burst around the home. Returns whether the routine goes on.
template <class L>
[[nodiscard]] bool first_burst(CpuState& c, recomp::Routine self, u16 x, u16 y) {
  // Frame 15's burst. It returns false when a guest call cuts the routine short, and the main
  // routine must then return at once without a guest return of its own.
  put(c, L::refresh_request_flag, 1);
  if (!start_sound<L>(c, self)) return false;
  set_effect_parameters<L>(c, 7, L::first_burst_picture);
  // Detail 0, 1, 2 and higher give 4, 6, 8 and 12 effects. ECX is the loop count, but each pass
  // also needs it as an argument, hence the pushes.
  for (c.ecx = burst_count(get(c, L::detail_setting), 4); c.ecx != 0; --c.ecx, recomp::service_check(c)) {
    push32(c, c.eax);
    push32(c, c.ebx);
    push32(c, c.ecx);
    GUEST_CALL_OR(c, L::random_next, return_point(self, random_1), false);
    const u16 r1 = recomp::ax(c);
    GUEST_CALL_OR(c, L::random_next, return_point(self, random_2), false);
    const u16 r2 = recomp::ax(c);
    // The two random parts add 0 to 94, so x falls between 128 and 34 to the left of the home
    // point.
    put(c, L::effect_position_x, x - 128 + (r1 & 31) + ((r1 >> 8) & 63));
    // The random part is 0 to 63, so y falls between 76 and 13 above the home point.
    put(c, L::effect_position_y, y + 16 + (r2 & 63) - 92);
    c.ecx = 1;
    GUEST_CALL_OR(c, L::spawn_short_effects, return_point(self, short_effects), false);
    c.ecx = pop32(c);
    c.ebx = pop32(c);
    c.eax = pop32(c);
  }
  return true;
}

// The second burst and the final effect. Returns whether the routine goes on.
template <class L>
[[nodiscard]] bool second_burst(CpuState& c, recomp::Routine self, u16 x, u16 y) {
  if (!start_sound<L>(c, self)) return false;
  set_effect_parameters<L>(c, 11, L::second_burst_picture);
  // The base of 8 doubles the first burst: 8, 12, 16 or 24 effects by detail.
  for (c.ecx = burst_count(get(c, L::detail_setting), 8); c.ecx != 0; --c.ecx, recomp::service_check(c)) {
    push32(c, c.eax);
    push32(c, c.ebx);
    push32(c, c.ecx);
    GUEST_CALL_OR(c, L::random_next, return_point(self, random_3), false);
    const u16 r = recomp::ax(c);
    // Replaces the picture set above for each effect. The index runs from 0 to 4; of the eight bit
    // combinations, 0 and 4 get one each and 1, 2 and 3 get two, so the middle pictures come up
    // more often.
    put(c, L::effect_picture, rd16(c, L::second_burst_pictures + 2 * ((r & 1) + ((r >> 8) & 3))));
    GUEST_CALL_OR(c, L::random_next, return_point(self, random_4), false);
    const u16 r2 = recomp::ax(c);
    GUEST_CALL_OR(c, L::random_next, return_point(self, random_5), false);
    const u16 r3 = recomp::ax(c);
    // The point lies 0 to 127 past the home on both axes before spawn_offset_effect takes off 160
    // and 92, so effects land from x - 160 to x - 33 and from y - 92 to y + 35.
    recomp::set_ax(c, x + (r3 & 127));
    recomp::set_bx(c, y + (r2 & 127));
    GUEST_CALL_OR(c, L::spawn_offset_effect, return_point(self, offset_effect), false);
    c.ecx = pop32(c);
    c.ebx = pop32(c);
    c.eax = pop32(c);
  }
  const u8 side = get(c, L::eliminated_side);
  const u16 picture = side == 1 ? L::final_effect_picture_1
                      : side == 2 ? L::final_effect_picture_2
                      : side == 3 ? L::final_effect_picture_3
                                  : L::final_effect_picture_other;
  // The final effect needs its own parameters and a fixed place, so it is set up only after the
  // loop has used the globals.
  set_effect_parameters<L>(c, 0, picture);
  put(c, L::effect_position_x, x - 83);
  put(c, L::effect_position_y, y - 59);
  c.ecx = 1;
  GUEST_CALL_OR(c, L::spawn_drifting_effects, return_point(self, drifting_effect), false);
  return true;
}

}  // namespace

// Advances the elimination by one frame per call. Carry is clear on every ordinary frame and set
// on frame 170, whichever way the sequence ends.
template <class L>
void run_side_elimination_sequence(CpuState& c) {
  constexpr recomp::Routine self = L::run_side_elimination_sequence;
  recomp::function_entry(c, self);
  const auto done = [&c](bool carry) {
    c.cf = carry;
    recomp::guest_return(c);
  };
  // A counter of 0 means no elimination is running.
  if (get(c, L::elimination_counter) == 0) return done(false);
  put(c, L::elimination_counter, get(c, L::elimination_counter) + 1);
  // Read after the increment, so a counter started at 1 makes its first pass as frame 2, the first
  // that the cases handle.
  const u32 frame = get(c, L::elimination_counter);
  const bool link = get(c, L::link_play_flag) != 0;
  const u8 local = get(c, L::local_player_side);

  if (frame == 2) {
    if constexpr (L::is_dos) {
      GUEST_CALL(c, L::stop_all_sound_effects_dos, return_point(self, stop_sounds));
    } else {
      recomp::push_all_registers(c);
      GUEST_CALL(c, L::stop_all_sound_effects_win, return_point(self, stop_sounds));
      recomp::pop_all_registers(c);
    }
    // eliminated_side counts from 1 and local_player_side from 0: local side 0 has lost when
    // eliminated_side is 1.
    if (local + 1u == get(c, L::eliminated_side)) {
      recomp::set_al(c, local);
      GUEST_CALL(c, L::start_defeat_walk, return_point(self, defeat_walk));
    } else if (!link || get(c, L::sides_in_play) <= 2) {
      // In a linked game the victory walk starts only with two sides or fewer in play, as counted
      // before this frame's removal below.
      recomp::set_al(c, local);
      GUEST_CALL(c, L::start_victory_walk, return_point(self, victory_walk));
    }
  }

  const u8 eliminated = get(c, L::eliminated_side);
  // From here to the switch the code runs on every frame, not just the first. Any value other than
  // 1, 2 or 3 is treated as the fourth side.
  c.eax = eliminated == 1 ? 0 : eliminated == 2 ? 1 : eliminated == 3 ? 2 : 3;
  put(c, L::eliminated_side_index, c.eax);
  if (!link) {
    // Without link play only the side with index 1 is taken out of play.
    if (c.eax == 1) GUEST_CALL(c, L::remove_side_from_play, return_point(self, remove_side));
  } else {
    GUEST_CALL(c, L::remove_side_from_play, return_point(self, remove_side));
    // Both arguments are loaded afresh from the globals after the removal call, rather than
    // relying on what it left in the registers.
    c.eax = get(c, L::eliminated_side_index);
    c.ebx = get(c, L::region_heir_side);
    GUEST_CALL(c, L::transfer_side_regions, return_point(self, transfer_regions));
  }

  // The home of the eliminated side, chosen as start_scroll_to_position
  // chooses the local player's.
  const u32 entry = eliminated == 2 ? 0 : eliminated == 3 ? 2 : eliminated == 4 ? 3 : 1;
  // Each home takes four bytes, x and then y. Eliminated side 3 uses entry 2, so its x is at +8
  // and its y at +10.
  const u16 x = rd16(c, L::side_home_points + 4 * entry);
  const u16 y = rd16(c, L::side_home_points + 4 * entry + 2);
  c.eax = x;
  c.ebx = y;
  c.ebp = eliminated == 2 ? 1 : 0;

  switch (frame) {
    case 2: {
      GUEST_CALL(c, L::deselect_current_object, return_point(self, deselect));
      put(c, L::current_group_set, 0xFF);
      push32(c, local);
      // The scroll picks its home by local_player_side, so the eliminated side stands in for the
      // duration of the call and the real value is then restored from the stack.
      put(c, L::local_player_side, eliminated - 1);
      GUEST_CALL(c, L::start_scroll_to_position, return_point(self, scroll));
      put(c, L::local_player_side, pop32(c));
      // The signed comparison makes a negative count also pass as fewer than two sides.
      if (link && static_cast<i16>(get(c, L::sides_in_play)) < 2) {
        c.esi = L::elimination_hotspot_list;
        GUEST_CALL(c, L::set_hotspot_list, return_point(self, hotspots));
      }
      return done(false);
    }
    case 3:
      // The whole of ECX and EDX: the rectangle (x, y)-(x + 160, y + 160).
      c.ecx = static_cast<u16>(x + HOME_AREA);
      c.edx = static_cast<u16>(y + HOME_AREA);
      c.esi = get(c, L::eliminated_side_index);
      GUEST_CALL(c, L::order_other_sides_out_of_rect, return_point(self, clear_area));
      return done(false);
    case 15:
      if (!first_burst<L>(c, self, x, y)) return;
      return done(false);
    case 16:
      if (!second_burst<L>(c, self, x, y)) return;
      return done(false);
    case 17: {
      const u8 side = eliminated - 1;
      // When no contest is left, the clock stops here already, well before frame 170; the Windows
      // copy also raises its end flag.
      if (!link || static_cast<i16>(get(c, L::sides_in_play)) < 2) {
        stop_game_clock<L>(c);
        if constexpr (!L::is_dos) put(c, L::elimination_end_flag, 1);
      }
      // The per-side bytes of a side that is none of the four are left
      // alone: they would lie outside the tables.
      if (side < SIDE_COUNT) {
        wr8(c, L::side_state + side, 0);
        wr8(c, L::side_present + side, 0);
      }
      // pulsing_side counts from 1 like eliminated_side, unlike the index used for the tables
      // above.
      put(c, L::pulsing_side, side + 1);
      put(c, L::pulse_level, 20);
      put(c, L::pulse_step, 0xFF);
      return done(false);
    }
    case 170:
      // The game goes on, so the cancel must zero the counter; the next call then stops at the
      // first test. The ordinary hotspots also return.
      if (link && static_cast<i16>(get(c, L::sides_in_play)) >= 2) {
        GUEST_CALL(c, L::cancel_side_elimination, return_point(self, cancel));
        GUEST_CALL(c, L::set_game_screen_hotspots, return_point(self, game_hotspots));
        return done(true);
      }
      stop_game_clock<L>(c);
      return done(true);
    default: return done(false);
  }
}

// Shifts the point in AX and BX left by 160 and up by 92, then spawns one drifting effect there.
// It overwrites ECX, so second_burst saves its loop count first.
template <class L>
void spawn_offset_effect(CpuState& c) {
  constexpr recomp::Routine self = L::spawn_offset_effect;
  recomp::function_entry(c, self);
  c.ecx = 1;
  // The subtraction wraps at 16 bits: an x of 100 becomes 65476, which is -60 as a signed word.
  recomp::set_ax(c, recomp::ax(c) - 160u);
  recomp::set_bx(c, recomp::bx(c) - 92u);
  put(c, L::effect_position_x, recomp::ax(c));
  put(c, L::effect_position_y, recomp::bx(c));
  GUEST_CALL(c, L::spawn_drifting_effects, return_point(self, 1));
  c.cf = 0;
  recomp::guest_return(c);
}

// The zeroed counter is what ends the sequence; eliminated_side goes back to 0, which names none
// of the sides.
template <class L>
void cancel_side_elimination(CpuState& c) {
  recomp::function_entry(c, L::cancel_side_elimination);
  put(c, L::elimination_counter, 0);
  put(c, L::eliminated_side, 0);
  recomp::guest_return(c);
}

KOLV_FOR_BOTH_RELEASES(run_side_elimination_sequence)
KOLV_FOR_BOTH_RELEASES(spawn_offset_effect)
KOLV_FOR_BOTH_RELEASES(cancel_side_elimination)

}  // namespace kolv
