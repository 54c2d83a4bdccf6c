// Texts in the game's image fonts: string drawing with the glyph maps and a
// width budget, the plain and the upper-case string loops, and measuring.
#pragma once

#include "layout/layout.h"

namespace kolv {

template <class L> void draw_string(CpuState& c);
void draw_string_second_entry(CpuState& c);  // DOS only
template <class L> void draw_string_font1(CpuState& c);
template <class L> void draw_string_font1_plain(CpuState& c);
template <class L> void draw_string_upper_case(CpuState& c);

template <class L> void measure_string(CpuState& c);
void measure_string_second_entry(CpuState& c);  // DOS only
template <class L> void measure_string_upper(CpuState& c);
void measure_small_font_string(CpuState& c);  // DOS only
void centre_text_x(CpuState& c);              // DOS only

}  // namespace kolv
