// Text and arithmetic steps that the shell's routines share: the game's
// inline string copies and its signed divisions.
#pragma once

#include "layout/layout.h"

namespace kolv {

// The length of the zero-terminated text at `text`, at most up to the end of
// the guest space.
u32 guest_text_length(CpuState& c, u32 text);

// The game's inline string copy: a length scan, then the text and its zero
// copied forward four bytes at a time and the rest byte by byte. Gives the
// bytes copied (the length plus one).
u32 copy_guest_text(CpuState& c, u32 destination, u32 source);

// Appends the text at `source` to the text at `destination`.
void append_guest_text(CpuState& c, u32 destination, u32 source);

// A signed 32-bit division as the game's IDIV does it, through the
// runtime's divide helper (EAX and EDX hold the quotient and remainder
// afterwards); gives the quotient.
recomp::i32 guest_divide(CpuState& c, recomp::i32 dividend, recomp::i32 divisor);

}  // namespace kolv
