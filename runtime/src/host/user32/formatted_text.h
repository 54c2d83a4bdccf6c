// wvsprintfA and wsprintfA: one formatter with a reduced printf grammar
// (flags, width, an ignored precision and size, and the conversions d i u x X
// c s %). Text is 8-bit on both sides: every byte is one character.
#pragma once

#include <string>

#include "cpu/cpu_state.h"

namespace recomp {

// The most a formatting call writes into the game's buffer, its zero byte
// included, as Win32 limits these functions.
inline constexpr u32 formatted_text_limit = 1024;

// The text that the format at guest address `format` gives with the 32-bit
// arguments from guest address `arguments` on, cut to its first
// `max_characters` characters. Format and texts end at their zero byte or at
// the end of the guest space.
std::string format_guest_text(CpuState& c, u32 format, u32 arguments, u32 max_characters);

namespace user32 {

void wvsprintfA(CpuState& c);
// Variadic: removes only its return address.
void wsprintfA(CpuState& c);

}  // namespace user32
}  // namespace recomp
