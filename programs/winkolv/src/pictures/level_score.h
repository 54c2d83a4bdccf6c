// The level score and the running rating of the end-of-level statistics.
#pragma once

#include "layout/layout.h"

namespace kolv {

template <class L>
void percent_below_level_par(CpuState& c);
template <class L>
void percent_below_value(CpuState& c);
template <class L>
void combined_result_percent(CpuState& c);
template <class L>
void update_and_draw_rating(CpuState& c);
template <class L>
void compute_level_score(CpuState& c);

}  // namespace kolv
