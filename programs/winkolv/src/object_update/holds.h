// Holding another object: the hold check, the marker search, taking hold,
// settling and release.
#pragma once

#include "layout/layout.h"

namespace kolv {

template <class L> void check_held_object(CpuState& c);
template <class L> void find_group_member_near_object(CpuState& c);
template <class L> void find_foreign_marker_near_point(CpuState& c);
template <class L> void hold_target_object(CpuState& c);
template <class L> void link_held_target(CpuState& c);
template <class L> void force_hold_target_object(CpuState& c);
template <class L> void link_forced_target(CpuState& c);
void contest_target_hold(CpuState& c);
template <class L> void settle_held_object(CpuState& c);
template <class L> void release_held_object(CpuState& c);
template <class L> void unlink_object(CpuState& c);

}  // namespace kolv
