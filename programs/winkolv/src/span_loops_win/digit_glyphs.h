// One digit glyph of the level's graphics block (image 52 + EAX) drawn at
// EDI: 12 x 16 in high resolution, 6 x 8 in low resolution. Zero bytes take
// the fill colour BL, but in the last column, where they leave the
// destination alone. The game has two identical copies (regions).
#pragma once

#include "cpu/instructions.h"
#include "layout/layout.h"

namespace kolv {

constexpr u32 first_digit_glyph = 52;

template <class L, int region> void draw_digit_glyph(CpuState& c);
template <class L, int region> void draw_digit_glyph_low_part(CpuState& c);

// The second byte of a test in the first copy's high-resolution path reads
// as SHL byte [EBP + 2], 10: the byte becomes 0, ZF set, CF, SF and OF
// clear; then a return.
template <const recomp::Routine& self>
void digit_glyph_shift_out(CpuState& c) {
  recomp::function_entry(c, self);
  recomp::wr8(c, c.ebp + 2, 0);
  recomp::set_logic_flags(c, 0, 1);
  recomp::guest_return(c);
}

}  // namespace kolv
