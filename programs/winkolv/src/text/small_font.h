// Texts without glyph maps or bookkeeping: the small upper-case font and
// single characters of font 1, font 2 and the front-end font.
#pragma once

#include "layout/layout.h"

namespace kolv {

template <class L> void draw_small_font_string(CpuState& c);
template <class L> void draw_folded_string(CpuState& c);
template <class L> void draw_font1_char(CpuState& c);
void draw_font2_char(CpuState& c);     // DOS only
void draw_frontend_char(CpuState& c);  // DOS only

}  // namespace kolv
