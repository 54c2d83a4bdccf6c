// The volleys of four-mount objects and the search for the mounts' targets.
#pragma once

#include "layout/layout.h"

namespace kolv {

template <class L>
void step_volley_state(CpuState& c);
template <class L>
void fire_side_volley(CpuState& c);
template <class L>
void scan_mount_1_target(CpuState& c);
template <class L>
void scan_mount_3_target(CpuState& c);
template <class L>
void scan_mount_0_target(CpuState& c);
template <class L>
void scan_mount_2_target(CpuState& c);
template <class L>
void find_mount_target(CpuState& c);

}  // namespace kolv
