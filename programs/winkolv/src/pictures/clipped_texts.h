// Texts in fonts A and B: drawn clipped to a box, measured, and cut to the
// tail that fits a width; the DOS release's unboxed line text.
#pragma once

#include "layout/layout.h"

namespace kolv {

template <class L> void draw_clipped_text(CpuState& c);
template <class L> void draw_clipped_text_font_a(CpuState& c);
template <class L> void draw_clipped_text_font_b(CpuState& c);
template <class L> void measure_text_font_b(CpuState& c);
template <class L> void find_fitting_text_tail(CpuState& c);
void draw_text_at_pen(CpuState& c);
void draw_text_font_a(CpuState& c);

}  // namespace kolv
