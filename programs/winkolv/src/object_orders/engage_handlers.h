// The engage handlers that pace an object's fight, and the aim lead that
// moves an aim point ahead of a moving target.
#pragma once

#include "layout/layout.h"

namespace kolv {

template <class L> void engage_cycle_alternating(CpuState& c);
template <class L> void engage_cycle_fourth_frame(CpuState& c);
template <class L> void engage_cycle_second_frame(CpuState& c);
template <class L> void engage_cycle_timed(CpuState& c);
template <class L> void approach_after_sight_checks(CpuState& c);
template <class L> void approach_object(CpuState& c);
template <class L> void pick_random_group_member(CpuState& c);

template <class L> void lead_moving_target(CpuState& c);
// The step entries of the lead, one per direction: `Step` 0-7.
template <class L, int Step> void lead_walk_step(CpuState& c);
template <class L, int Step> void lead_span_step(CpuState& c);

}  // namespace kolv
