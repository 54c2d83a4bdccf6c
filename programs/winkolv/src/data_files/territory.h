// Territory shares and cues, and the announcement and order series.
#pragma once

#include "layout/layout.h"

namespace kolv {

// Declares guest routines that take their inputs and leave their results in CpuState's registers
// and guest globals; the templates exist for the Dos and Win layouts.
template <class L> void side_territory_percent(CpuState& c);
template <class L> void check_low_territory_cue(CpuState& c);
template <class L> void play_low_territory_cue(CpuState& c);
template <class L> void check_high_territory_announcement(CpuState& c);
template <class L> void postpone_territory_announcement(CpuState& c);
template <class L> void repeat_alert_cue(CpuState& c);
template <class L> void start_alert_cue(CpuState& c);
template <class L> void play_alert_cue(CpuState& c);

// Arm a series before stepping it: a step returns at once while the state is 0.
template <class L> void arm_announcement_series(CpuState& c);
template <class L> void step_announcement_series(CpuState& c);
template <class L> void arm_order_series(CpuState& c);
template <class L> void step_order_series(CpuState& c);
void step_group_orders(CpuState& c);  // Windows only

}  // namespace kolv
