// The panel's level gauge, progress bar and production time.
#pragma once

#include "layout/layout.h"

namespace kolv {

template <class L> void draw_panel_level_gauge(CpuState& c);
template <class L> void draw_panel_progress_bar(CpuState& c);
template <class L> void draw_panel_production_time(CpuState& c);
template <class L> void draw_time_text(CpuState& c);
template <class L> void draw_time_text_small(CpuState& c);

}  // namespace kolv
