// The overview's structure marks and blinking region markers, drawn into
// its images before each overview draw, and the label of what lies under
// the pointer, drawn into the panel last.
#pragma once

#include "layout/layout.h"

namespace kolv {

template <class L> void update_overview_blink_marks(CpuState& c);
void paint_overview_markers_one_colour(CpuState& c);  // DOS only
template <class L> void draw_overview_structure_marks(CpuState& c);
template <class L> void draw_overview_pointer_label(CpuState& c);

// The pointer's screen column of the side panel's first column.
inline constexpr i32 side_panel_screen_column_low = 271;
inline constexpr i32 side_panel_screen_column_high = 542;

}  // namespace kolv
