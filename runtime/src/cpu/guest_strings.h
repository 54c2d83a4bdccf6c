// Text passed between the host (UTF-8) and the game (8-bit Latin-1 or 16-bit
// units). Every guest byte goes through the guest memory access rule.
#pragma once

#include <string>
#include <string_view>

#include "cpu/types.h"

namespace recomp {

struct CpuState;

// The zero-terminated 8-bit string at `address`, as Latin-1; empty for 0.
std::string read_guest_string(CpuState& c, u32 address);
// The zero-terminated 16-bit string at `address`; surrogates read as "?".
std::string read_guest_wide_string(CpuState& c, u32 address);
// Writes each character's low 8 bits and a terminating zero. A byte of the
// text that isn't valid UTF-8 counts as the character U+FFFD (so 0xFD here).
void write_guest_string(CpuState& c, u32 address, std::string_view text);
// Writes each character's low 16 bits and a terminating zero unit; invalid
// UTF-8 bytes become U+FFFD as above.
void write_guest_wide_string(CpuState& c, u32 address, std::string_view text);
// The bytes at base + i for i in [first, last), up to the first "$".
std::string read_dollar_string(CpuState& c, u32 base, u32 first, u32 last);

std::string convert_latin1_to_utf8(std::string_view bytes);
// Appends one 16-bit unit of the game's text as UTF-8; a surrogate half, which
// stands for no character on its own, becomes "?".
void append_wide_unit(std::string& out, u16 unit);
// The first n characters (code points) of a UTF-8 text; an invalid byte
// counts as one character.
std::string take_first_chars(std::string_view text, std::size_t n);
// The text without its first n characters.
std::string skip_first_chars(std::string_view text, std::size_t n);

}  // namespace recomp
