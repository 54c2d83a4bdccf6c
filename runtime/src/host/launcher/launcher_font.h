// The launcher's own letters for what SDL's 8 x 8 debug font doesn't draw:
// every character of U+00A0-U+017F (Latin-1 and Latin Extended-A, the letters
// of the German and English releases' players among them) as an 8 x 8 bitmap
// in the same cell. Other letters come from the fonts installed on the
// machine (system_font.h), drawn into the same cell; a character no font has
// is a box.
//
// Most letters are made from a base letter and a diacritic mark: a capital
// with a mark above is drawn five rows high under it, a small letter keeps
// its height, marks below sit in the cell's last row. The rest are drawn
// whole.
#pragma once

#include <array>
#include <string_view>
#include <vector>

#include "cpu/types.h"

namespace recomp {

// Eight rows, top first; bit 7 is the leftmost column.
using LauncherGlyph = std::array<u8, 8>;

inline constexpr u32 replacement_character = 0xFFFD;

// Whether SDL's debug text draws the character itself: printable ASCII.
inline bool debug_font_draws(u32 code) { return code >= 32 && code <= 126; }

// The glyph of a character that SDL's debug text doesn't draw: its own for
// U+00A0-U+017F, an installed font's for a later one, the box for a character
// no font has, for control characters and for U+FFFD.
const LauncherGlyph& launcher_glyph(u32 code);

// The box drawn for characters without a glyph (and for ill-formed UTF-8).
const LauncherGlyph& launcher_replacement_glyph();

// Whether the character is drawn as itself: by SDL's debug text, or with a
// glyph of the launcher's own or of an installed font, not as the box.
bool launcher_font_draws(u32 code);

// The code points of UTF-8 text, one per character cell: an ill-formed
// sequence (an overlong form, a surrogate, a stray or missing continuation
// byte) gives U+FFFD for its first byte and decoding goes on after it.
std::vector<u32> launcher_code_points(std::string_view text);
// The same text cut into the bytes of those characters.
std::vector<std::string_view> launcher_characters(std::string_view text);

}  // namespace recomp
