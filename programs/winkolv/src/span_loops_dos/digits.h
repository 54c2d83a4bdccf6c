// Numbers of one and two decimal digits drawn from the digit glyphs of the
// level's graphics block (images 52 to 61).
#pragma once

#include "layout/layout.h"

namespace kolv {

// The units glyph lies 5 columns right of the tens glyph (10 in high
// resolution).
constexpr u32 units_digit_column[2] = {5, 10};

template <class L> void enter_unrolled_sprite_routine(CpuState& c);
template <class L> void draw_units_digit(CpuState& c);

}  // namespace kolv
