// The full-screen picture loader and the front end's hexadecimal number
// text.
#pragma once

#include "layout/layout.h"

namespace kolv {

// EDX = the picture file's name: the picture onto the display pages, its
// palette into the base palette. A picture that can't be opened or decoded
// leaves through the data error exit.
template <class L>
void load_lbm_picture(CpuState& c);
// DX = the value, CX = the digit count: the digits 0-9 and A-F, most
// significant first, and a zero byte in the number text; every register
// kept.
template <class L>
void format_hex_16_a_to_f(CpuState& c);

}  // namespace kolv
