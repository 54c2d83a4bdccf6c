// Rectangle fills, outlines and lines of one colour in a byte image whose
// width (row distance) and rows are held in fill_clip_width and
// fill_clip_height; the overview's variants take map pixels.
#pragma once

#include "layout/layout.h"

namespace kolv {

template <class L> void fill_solid_spans(CpuState& c);
template <class L> void fill_row_span(CpuState& c);
template <class L> void fill_column_span(CpuState& c);
template <class L> void draw_span_rectangle_outline(CpuState& c);
template <class L> void draw_open_rectangle_outline(CpuState& c);
template <class L> void fill_overview_rectangle(CpuState& c);
template <class L> void draw_overview_open_outline(CpuState& c);
template <class L> void draw_overview_rectangle_outline(CpuState& c);

}  // namespace kolv
