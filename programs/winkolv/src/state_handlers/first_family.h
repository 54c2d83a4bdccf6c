// The guard of group members' states and the first family of state
// handlers, both releases. Handlers take EBP = the object.
#pragma once

#include "layout/layout.h"

namespace kolv {

// EBP = the object: CF = 0 lets its state go on, CF = 1 ends it.
template <class L>
void check_object_state_step_allowed(CpuState& c);

template <class L>
void run_state_turn_then_queued_state(CpuState& c);
template <class L>
void run_state_rising_image_loop(CpuState& c);
template <class L>
void run_state_repeats_from_frame_6(CpuState& c);
template <class L>
void run_state_two_holds_repeats(CpuState& c);
template <class L>
void run_state_two_holds_repeats_copy(CpuState& c);
template <class L>
void run_state_two_phase_cycle(CpuState& c);

template <class L>
void run_state_sound_then_order_step(CpuState& c);
template <class L>
void run_state_hold_until_limit(CpuState& c);
template <class L>
void run_state_effect_countdown(CpuState& c);
template <class L>
void run_state_paused_repeats(CpuState& c);

}  // namespace kolv
