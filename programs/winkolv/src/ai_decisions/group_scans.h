// The computer player's scans of its group records by job state.
#pragma once

#include "layout/layout.h"

namespace kolv {

template <class L> void scan_ai_unit_records(CpuState& c);
template <class L> void find_ai_group_by_state(CpuState& c);
template <class L> void ai_repeat_step(CpuState& c);

}  // namespace kolv
