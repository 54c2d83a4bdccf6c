// Dotted polylines and circles clipped to the clip rectangle.
#pragma once

#include "layout/layout.h"

namespace kolv {

// Declares guest drawing routines that take their inputs from and leave their results in the
// CpuState, with L choosing the release's layout; as templates without bodies here, they need an
// instantiation for each L a caller uses.
template <class L> void draw_dotted_polyline(CpuState& c);
template <class L> void draw_dotted_line(CpuState& c);
template <class L> void step_line_x_major_rightward(CpuState& c);
template <class L> void step_line_y_major_rightward(CpuState& c);
template <class L> void step_line_x_major_leftward(CpuState& c);
template <class L> void step_line_y_major_leftward(CpuState& c);
template <class L> void draw_clipped_circle(CpuState& c);
template <class L> void draw_clipped_circle_entry(CpuState& c);
template <class L> void plot_circle_octants(CpuState& c);
template <class L> void plot_clipped_point(CpuState& c);

}  // namespace kolv
