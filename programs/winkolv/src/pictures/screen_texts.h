// The picture screens' texts: the large, small and variant screen fonts
// drawn and measured; clock texts, fixed-width numbers, and the label lists
// and number tables of the score and statistics screens.
#pragma once

#include "layout/layout.h"

namespace kolv {

template <class L> void draw_screen_text_large(CpuState& c);
template <class L> void draw_screen_text_small(CpuState& c);
template <class L> void draw_screen_text_variant(CpuState& c);
template <class L> void measure_screen_text_large(CpuState& c);
template <class L> void measure_screen_text_small(CpuState& c);
// The Windows label at the small font's draw call of an extended glyph.
void small_text_extended_draw(CpuState& c);

template <class L> void split_seconds_hms(CpuState& c);
template <class L> void draw_time_hms(CpuState& c);
template <class L> void write_decimal_digits(CpuState& c);
template <class L> void draw_text_list_a(CpuState& c);
template <class L> void draw_text_list_b(CpuState& c);
template <class L> void draw_text_list_c(CpuState& c);
template <class L> void draw_number_table_a(CpuState& c);
template <class L> void draw_number_table_b(CpuState& c);
template <class L> void draw_number_table_c(CpuState& c);

}  // namespace kolv
