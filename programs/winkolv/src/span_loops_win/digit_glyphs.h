// One digit glyph of the level's graphics block (image 52 + EAX) drawn at
// EDI: 12 x 16 in high resolution, 6 x 8 in low resolution. Zero bytes take
// the fill colour BL, but in the last column, where they leave the
// destination alone. The game has two identical copies (regions).
#pragma once

#include "layout/layout.h"

namespace kolv {

constexpr u32 first_digit_glyph = 52;

template <class L, int region> void draw_digit_glyph(CpuState& c);
template <class L, int region> void draw_digit_glyph_low_part(CpuState& c);

}  // namespace kolv
