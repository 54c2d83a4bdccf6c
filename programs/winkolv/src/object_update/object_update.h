// The object update state machine: the per-object update step with its
// branches, and the routines of its module.
#pragma once

#include "layout/layout.h"

namespace kolv {

template <class L> void step_object_update_mode(CpuState& c);
void count_down_alert_and_finish(CpuState& c);
template <class L> void test_object_pointer(CpuState& c);
void is_current_object(CpuState& c);

template <class L> void step_weapon_phase(CpuState& c);
template <class L> void start_weapon_phase_up(CpuState& c);
template <class L> void set_weapon_phase_step(CpuState& c);
template <class L> void start_weapon_phase_down(CpuState& c);
template <class L> void reload_weapon_timer(CpuState& c);
template <class L> void ready_object_weapon(CpuState& c);
template <class L> void stand_down_object_weapon(CpuState& c);
template <class L> void react_weapon_to_object(CpuState& c);
template <class L> void step_weapon_cycle(CpuState& c);
template <class L> void fire_weapon_at_object(CpuState& c);
template <class L> void quarter_draw_threshold_if_clear(CpuState& c);

}  // namespace kolv
