// The small counters the frame sequence steps once per frame and the rest of
// the game reads, the trigger that every 170 ticks marks the nearest-first
// lists for rebuilding, the five-step cycle counter, and a draw of the
// numbers 0-9 without repetition from a ten-bit deck.
#include "player_control/frame_counters.h"

#include "cpu/instructions.h"

namespace kolv {

using recomp::get;
using recomp::put;
using recomp::return_point;
using recomp::wr8;

namespace {

constexpr u32 rebuild_period = 170;
constexpr u8 countdown_start = 22;
constexpr u16 cycle_length = 5;
constexpr u16 full_deck = 1023;
// The lists' stale bytes the DOS trigger raises, in its order: the marked
// terrain list, then mode lists C, A and B and the structure list (the
// engaged group list's is left alone).
constexpr u32 stale_mode_a = 0, stale_mode_c = 1, stale_mode_b = 2, stale_structures = 3;
constexpr u32 all_lists = 0xFFFFFFFFu;

}  // namespace

template <class L>
void advance_frame_counters(CpuState& c) {
  recomp::function_entry(c, L::advance_frame_counters);
  put(c, L::anim_phase_8, static_cast<u8>((get(c, L::anim_phase_8) + 1) & 7));
  put(c, L::anim_phase_16, (get(c, L::anim_phase_16) + 1) & 15);
  put(c, L::anim_phase_32, (get(c, L::anim_phase_32) + 1) & 31);
  const u8 parity = static_cast<u8>(~get(c, L::frame_parity));
  put(c, L::frame_parity, parity);
  if (parity != 0) put(c, L::anim_phase_4, static_cast<u16>((get(c, L::anim_phase_4) + 1) & 3));
  u8 countdown = static_cast<u8>(get(c, L::anim_countdown_23) - 1);
  if ((countdown & 0x80) != 0) countdown = countdown_start;
  put(c, L::anim_countdown_23, countdown);
  u8 phase_6 = static_cast<u8>(get(c, L::anim_phase_6) + 1);
  if (phase_6 == 6) phase_6 = 0;
  put(c, L::anim_phase_6, phase_6);
  recomp::guest_return(c);
}

template <class L>
void start_periodic_trigger(CpuState& c) {
  recomp::function_entry(c, L::start_periodic_trigger);
  c.eax = get(c, L::current_tick) + rebuild_period;
  put(c, L::list_rebuild_deadline, c.eax);
  recomp::guest_return(c);
}

template <class L>
void check_periodic_trigger(CpuState& c) {
  constexpr recomp::Routine self = L::check_periodic_trigger;
  recomp::function_entry(c, self);
  c.eax = get(c, L::current_tick);
  // An equality test: a deadline the tick passed without meeting stays missed.
  if (c.eax != get(c, L::list_rebuild_deadline)) return recomp::guest_return(c);
  c.eax += rebuild_period;
  put(c, L::list_rebuild_deadline, c.eax);
  if constexpr (L::is_dos) {
    put(c, L::marked_terrain_list_stale, u8{1});
    for (const u32 list : {stale_mode_c, stale_mode_a, stale_mode_b, stale_structures})
      wr8(c, L::cycle_list_stale_bytes + list, 1);
  } else {
    c.eax = all_lists;
    GUEST_CALL(c, L::set_mode_flag_bytes, return_point(self, 1));
  }
  recomp::guest_return(c);
}

namespace {

template <class L>
void step_cycle_counter(CpuState& c) {
  const u16 before = get(c, L::cycle_counter);
  recomp::set_cx(c, before);
  u16 next = static_cast<u16>(before + 1);
  if (next == cycle_length) next = 0;
  put(c, L::cycle_counter, next);
}

}  // namespace

template <class L>
void advance_cycle_counter(CpuState& c) {
  recomp::function_entry(c, L::advance_cycle_counter);
  step_cycle_counter<L>(c);
  recomp::guest_return(c);
}

void draw_from_digit_deck(CpuState& c) {
  using L = Dos;
  constexpr recomp::Routine self = L::draw_from_digit_deck;
  recomp::function_entry(c, self);
  if (get(c, L::cycle_counter) == 0) put(c, L::cycle_counter, full_deck);
  recomp::set_bx(c, 0);
  recomp::set_cx(c, 9);
  GUEST_CALL(c, L::random_between, return_point(self, 1));
  const u32 n = recomp::ax(c);
  const u16 bit = static_cast<u16>(1u << (n & 31));
  const u16 deck = get(c, L::cycle_counter);
  // A number already drawn: the routine goes on as the cycle counter's step.
  if ((deck & bit) == 0) {
    step_cycle_counter<L>(c);
    return recomp::guest_return(c);
  }
  put(c, L::cycle_counter, static_cast<u16>(deck & ~bit));
  recomp::set_ax(c, bit ^ 0xFFFFu);
  recomp::set_cx(c, n);
  recomp::guest_return(c);
}

KOLV_FOR_BOTH_RELEASES(advance_frame_counters)
KOLV_FOR_BOTH_RELEASES(start_periodic_trigger)
KOLV_FOR_BOTH_RELEASES(check_periodic_trigger)
KOLV_FOR_BOTH_RELEASES(advance_cycle_counter)

}  // namespace kolv
