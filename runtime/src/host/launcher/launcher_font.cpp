/*
 * Decodes UTF-8 text into code points or character-sized slices, and finds an eight-by-eight
 * one-bit glyph for a code point. Codes from U+00A0 to U+017F are built from the pictures below: a
 * table names a base and perhaps a mark for each, the two are merged into bytes, and the results
 * stay in one static array from the first lookup on. Higher codes go to the system fonts, and a
 * code without a glyph gets a shared box. That box is recognised by its address, so it must keep
 * being returned by reference from a single object.
 */
#include "host/launcher/launcher_font.h"

#include <cstddef>

#include "host/launcher/system_font.h"

namespace recomp {
namespace {

// A picture of a glyph or a mark: eight rows of eight columns, "#" set.
using Art = std::array<std::string_view, 8>;

// ---- Base letters ----
// Letters stand in columns 1-5 (wide ones 0-6), on the baseline in row 6;
// descenders take row 7. Small letters are five rows high (rows 2-6); the
// capitals under a mark ("short") are too, the others seven (rows 0-6). The
// short C, O, S and Z take columns 1-6, to be told from their small letters.

constexpr Art small_a = {
    "........",
    "........",
    "..###...",
    ".....#..",
    "..####..",
    ".#...#..",
    "..####..",
    "........",
};
constexpr Art small_c = {
    "........",
    "........",
    "..####..",
    ".#......",
    ".#......",
    ".#......",
    "..####..",
    "........",
};
// The stem fills column 5 up to row 0, so no mark can stand centred above it. U+010F puts the
// apostrophe to its right with a shift of 4: column 3 becomes column 7, and column 6 stays empty
// between them.
constexpr Art small_d = {
    ".....#..",
    ".....#..",
    "..####..",
    ".#...#..",
    ".#...#..",
    ".#...#..",
    "..####..",
    "........",
};
constexpr Art small_e = {
    "........",
    "........",
    "..###...",
    ".#...#..",
    ".#####..",
    ".#......",
    "..####..",
    "........",
};
// The descender takes row 7, where a cedilla would go, so U+0123 has the apostrophe above it
// instead, shifted to column 4.
constexpr Art small_g = {
    "........",
    "........",
    "..####..",
    ".#...#..",
    ".#...#..",
    "..####..",
    ".....#..",
    "..###...",
};
// The stem stands in column 1 from row 0. U+0125 shifts its circumflex by 1, so that the feet land
// in columns 3 and 5 of row 1; unshifted, the left foot in column 2 would touch the stem.
constexpr Art small_h = {
    ".#......",
    ".#......",
    ".####...",
    ".#...#..",
    ".#...#..",
    ".#...#..",
    ".#...#..",
    "........",
};
// Base of the accented small i as well as U+0131 itself. The dot has to be absent, because the
// marks above use row 0 and would run into it.
constexpr Art small_dotless_i = {
    "........",
    "........",
    "..##....",
    "...#....",
    "...#....",
    "...#....",
    "..###...",
    "........",
};
constexpr Art small_i = {
    "...#....",
    "........",
    "..##....",
    "...#....",
    "...#....",
    "...#....",
    "..###...",
    "........",
};
// The stem is in column 4, right of the centre the marks are drawn for, so U+0135 shifts its
// circumflex by 1 to bring the peak over it.
constexpr Art small_dotless_j = {
    "........",
    "........",
    "...##...",
    "....#...",
    "....#...",
    "....#...",
    ".#..#...",
    "..##....",
};
constexpr Art small_k = {
    ".#......",
    ".#......",
    ".#...#..",
    ".#..#...",
    ".###....",
    ".#..#...",
    ".#...#..",
    "........",
};
// The stem reaches row 0, so marks above go beside it: a shift of 2 puts the acute of U+013A in
// columns 5 and 6, and a shift of 3 puts the apostrophe of U+013E in column 6. The cedilla of
// U+013C hangs below and needs no shift.
constexpr Art small_l = {
    "..##....",
    "...#....",
    "...#....",
    "...#....",
    "...#....",
    "...#....",
    "..###...",
    "........",
};
constexpr Art small_n = {
    "........",
    "........",
    ".####...",
    ".#...#..",
    ".#...#..",
    ".#...#..",
    ".#...#..",
    "........",
};
constexpr Art small_o = {
    "........",
    "........",
    "..###...",
    ".#...#..",
    ".#...#..",
    ".#...#..",
    "..###...",
    "........",
};
constexpr Art small_r = {
    "........",
    "........",
    ".#.##...",
    ".##..#..",
    ".#......",
    ".#......",
    ".#......",
    "........",
};
constexpr Art small_s = {
    "........",
    "........",
    "..####..",
    ".#......",
    "..###...",
    ".....#..",
    ".####...",
    "........",
};
// The stem occupies column 3 in rows 0 and 1, so U+0165 moves the apostrophe by 3 to column 6. The
// foot ends in columns 4 and 5, and U+0163 moves its cedilla by 1 to lie under it.
constexpr Art small_t = {
    "...#....",
    "...#....",
    ".#####..",
    "...#....",
    "...#....",
    "...#....",
    "....##..",
    "........",
};
constexpr Art small_u = {
    "........",
    "........",
    ".#...#..",
    ".#...#..",
    ".#...#..",
    ".#...#..",
    "..####..",
    "........",
};
constexpr Art small_w = {
    "........",
    "........",
    ".#...#..",
    ".#...#..",
    ".#.#.#..",
    ".#.#.#..",
    "..#.#...",
    "........",
};
constexpr Art small_y = {
    "........",
    "........",
    ".#...#..",
    ".#...#..",
    ".#...#..",
    "..####..",
    ".....#..",
    "..###...",
};
constexpr Art small_z = {
    "........",
    "........",
    ".#####..",
    "....#...",
    "...#....",
    "..#.....",
    ".#####..",
    "........",
};

constexpr Art short_a = {
    "........",
    "........",
    "..###...",
    ".#...#..",
    ".#####..",
    ".#...#..",
    ".#...#..",
    "........",
};
constexpr Art short_c = {
    "........",
    "........",
    "..####..",
    ".#....#.",
    ".#......",
    ".#....#.",
    "..####..",
    "........",
};
constexpr Art short_d = {
    "........",
    "........",
    ".####...",
    ".#...#..",
    ".#...#..",
    ".#...#..",
    ".####...",
    "........",
};
constexpr Art short_e = {
    "........",
    "........",
    ".#####..",
    ".#......",
    ".####...",
    ".#......",
    ".#####..",
    "........",
};
constexpr Art short_g = {
    "........",
    "........",
    "..####..",
    ".#......",
    ".#..##..",
    ".#...#..",
    "..####..",
    "........",
};
constexpr Art short_h = {
    "........",
    "........",
    ".#...#..",
    ".#...#..",
    ".#####..",
    ".#...#..",
    ".#...#..",
    "........",
};
// Differs from small_dotless_i in a single dot, column 4 of row 2. That dot is all that tells
// U+00CC from U+00EC and the other pairs of accented i, so it must stay.
constexpr Art short_i = {
    "........",
    "........",
    "..###...",
    "...#....",
    "...#....",
    "...#....",
    "..###...",
    "........",
};
constexpr Art short_j = {
    "........",
    "........",
    "....##..",
    ".....#..",
    ".....#..",
    ".#...#..",
    "..###...",
    "........",
};
// The stem is in column 1, left of the centre. U+0139 shifts its acute by -1, so that the lower
// dot falls in column 2 of row 1, diagonally above the top of the stem.
constexpr Art short_l = {
    "........",
    "........",
    ".#......",
    ".#......",
    ".#......",
    ".#......",
    ".#####..",
    "........",
};
constexpr Art short_n = {
    "........",
    "........",
    ".#...#..",
    ".##..#..",
    ".#.#.#..",
    ".#..##..",
    ".#...#..",
    "........",
};
constexpr Art short_o = {
    "........",
    "........",
    "..####..",
    ".#....#.",
    ".#....#.",
    ".#....#.",
    "..####..",
    "........",
};
constexpr Art short_r = {
    "........",
    "........",
    ".####...",
    ".#...#..",
    ".####...",
    ".#..#...",
    ".#...#..",
    "........",
};
constexpr Art short_s = {
    "........",
    "........",
    "..####..",
    ".#......",
    "..####..",
    "......#.",
    ".#####..",
    "........",
};
constexpr Art short_t = {
    "........",
    "........",
    ".#####..",
    "...#....",
    "...#....",
    "...#....",
    "...#....",
    "........",
};
constexpr Art short_u = {
    "........",
    "........",
    ".#...#..",
    ".#...#..",
    ".#...#..",
    ".#...#..",
    "..###...",
    "........",
};
constexpr Art short_w = {
    "........",
    "........",
    "#.....#.",
    "#.....#.",
    "#..#..#.",
    "#.#.#.#.",
    ".#...#..",
    "........",
};
constexpr Art short_y = {
    "........",
    "........",
    ".#...#..",
    "..#.#...",
    "...#....",
    "...#....",
    "...#....",
    "........",
};
constexpr Art short_z = {
    "........",
    "........",
    ".######.",
    ".....#..",
    "...##...",
    "..#.....",
    ".######.",
    "........",
};

// The full-height capitals leave no room above, so their marks hang in row 7 or, for the L, stand
// beside the stem. Here the right leg ends in column 5, and U+0104 shifts the ogonek by 1 to
// columns 5 and 6 to hang from it.
constexpr Art tall_a = {
    "..###...",
    ".#...#..",
    ".#...#..",
    ".#####..",
    ".#...#..",
    ".#...#..",
    ".#...#..",
    "........",
};
constexpr Art tall_c = {
    "..####..",
    ".#......",
    ".#......",
    ".#......",
    ".#......",
    ".#......",
    "..####..",
    "........",
};
constexpr Art tall_e = {
    ".#####..",
    ".#......",
    ".#......",
    ".####...",
    ".#......",
    ".#......",
    ".#####..",
    "........",
};
constexpr Art tall_g = {
    "..####..",
    ".#......",
    ".#......",
    ".#..##..",
    ".#...#..",
    ".#...#..",
    "..####..",
    "........",
};
constexpr Art tall_i = {
    "..###...",
    "...#....",
    "...#....",
    "...#....",
    "...#....",
    "...#....",
    "..###...",
    "........",
};
constexpr Art tall_k = {
    ".#...#..",
    ".#..#...",
    ".#.#....",
    ".##.....",
    ".#.#....",
    ".#..#...",
    ".#...#..",
    "........",
};
constexpr Art tall_l = {
    ".#......",
    ".#......",
    ".#......",
    ".#......",
    ".#......",
    ".#......",
    ".#####..",
    "........",
};
constexpr Art tall_n = {
    ".#...#..",
    ".##..#..",
    ".##..#..",
    ".#.#.#..",
    ".#..##..",
    ".#..##..",
    ".#...#..",
    "........",
};
constexpr Art tall_r = {
    ".####...",
    ".#...#..",
    ".#...#..",
    ".####...",
    ".#.#....",
    ".#..#...",
    ".#...#..",
    "........",
};
constexpr Art tall_s = {
    "..####..",
    ".#......",
    ".#......",
    "..###...",
    ".....#..",
    ".....#..",
    ".####...",
    "........",
};
constexpr Art tall_t = {
    ".#####..",
    "...#....",
    "...#....",
    "...#....",
    "...#....",
    "...#....",
    "...#....",
    "........",
};
constexpr Art tall_u = {
    ".#...#..",
    ".#...#..",
    ".#...#..",
    ".#...#..",
    ".#...#..",
    ".#...#..",
    "..###...",
    "........",
};

// ---- Marks ----
// Centred on column 3; those above take rows 0-1 (a one-row mark leaves row 1
// free), those below row 7.

constexpr Art grave = {
    "..#.....",
    "...#....",
    "........",
    "........",
    "........",
    "........",
    "........",
    "........",
};
constexpr Art acute = {
    "....#...",
    "...#....",
    "........",
    "........",
    "........",
    "........",
    "........",
    "........",
};
constexpr Art circumflex = {
    "...#....",
    "..#.#...",
    "........",
    "........",
    "........",
    "........",
    "........",
    "........",
};
constexpr Art tilde = {
    "..##.#..",
    ".#..#...",
    "........",
    "........",
    "........",
    "........",
    "........",
    "........",
};
constexpr Art diaeresis = {
    ".#...#..",
    "........",
    "........",
    "........",
    "........",
    "........",
    "........",
    "........",
};
// For U+00CF and U+00EF, whose bases span only columns 2 to 4: the wide pair in columns 1 and 5
// would stand out past both sides.
constexpr Art narrow_diaeresis = {
    "..#.#...",
    "........",
    "........",
    "........",
    "........",
    "........",
    "........",
    "........",
};
// The ring over an open top (u) takes three rows; over a letter with a flat
// top (a, A) two, the letter closing it.
constexpr Art ring = {
    "...#....",
    "..#.#...",
    "...#....",
    "........",
    "........",
    "........",
    "........",
    "........",
};
// Row 2 of short_a and small_a sets columns 2 to 4 and serves as the ring's bottom edge, so
// changing that row in either base opens the ring of U+00C5 or U+00E5.
constexpr Art ring_on_top = {
    "..###...",
    "..#.#...",
    "........",
    "........",
    "........",
    "........",
    "........",
    "........",
};
constexpr Art macron = {
    "..###...",
    "........",
    "........",
    "........",
    "........",
    "........",
    "........",
    "........",
};
constexpr Art breve = {
    ".#...#..",
    "..###...",
    "........",
    "........",
    "........",
    "........",
    "........",
    "........",
};
constexpr Art dot_above = {
    "...#....",
    "........",
    "........",
    "........",
    "........",
    "........",
    "........",
    "........",
};
constexpr Art caron = {
    "..#.#...",
    "...#....",
    "........",
    "........",
    "........",
    "........",
    "........",
    "........",
};
constexpr Art double_acute = {
    "...#.#..",
    "..#.#...",
    "........",
    "........",
    "........",
    "........",
    "........",
    "........",
};
// Beside a letter's tall stem the caron is drawn as an apostrophe.
constexpr Art apostrophe = {
    "...#....",
    "...#....",
    "........",
    "........",
    "........",
    "........",
    "........",
    "........",
};
// One row is all the room there is, since the bases that take it come down to row 6. It doesn't
// suit a base that already fills row 7, such as small_y, because the merged dots would become one
// shape.
constexpr Art cedilla = {
    "........",
    "........",
    "........",
    "........",
    "........",
    "........",
    "........",
    "...##...",
};
// The same two dots as the cedilla, one column further right. Position alone separates the two
// marks, so a shift on either can make it look like the other.
constexpr Art ogonek = {
    "........",
    "........",
    "........",
    "........",
    "........",
    "........",
    "........",
    "....##..",
};

// ---- Whole glyphs ----

constexpr Art blank = {
    "........",
    "........",
    "........",
    "........",
    "........",
    "........",
    "........",
    "........",
};
constexpr Art inverted_exclamation = {
    "...#....",
    "........",
    "...#....",
    "...#....",
    "...#....",
    "...#....",
    "...#....",
    "........",
};
constexpr Art cent = {
    "...#....",
    "..####..",
    ".#.#....",
    ".#.#....",
    ".#.#....",
    "..####..",
    "...#....",
    "........",
};
constexpr Art pound = {
    "...##...",
    "..#..#..",
    "..#.....",
    ".####...",
    "..#.....",
    "..#.....",
    ".#####..",
    "........",
};
constexpr Art currency = {
    "........",
    ".#...#..",
    "..###...",
    "..#.#...",
    "..###...",
    ".#...#..",
    "........",
    "........",
};
constexpr Art yen = {
    ".#...#..",
    "..#.#...",
    "...#....",
    ".#####..",
    "...#....",
    ".#####..",
    "...#....",
    "........",
};
constexpr Art broken_bar = {
    "...#....",
    "...#....",
    "...#....",
    "........",
    "...#....",
    "...#....",
    "...#....",
    "........",
};
constexpr Art section = {
    "..####..",
    ".#......",
    "..###...",
    ".#...#..",
    "..###...",
    ".....#..",
    ".####...",
    "........",
};
constexpr Art spacing_diaeresis = {
    "........",
    ".#...#..",
    "........",
    "........",
    "........",
    "........",
    "........",
    "........",
};
constexpr Art copyright = {
    ".#####..",
    "#.....#.",
    "#..##.#.",
    "#.#...#.",
    "#..##.#.",
    "#.....#.",
    ".#####..",
    "........",
};
constexpr Art feminine_ordinal = {
    "..###...",
    ".....#..",
    "..####..",
    ".#...#..",
    "..####..",
    "........",
    ".#####..",
    "........",
};
constexpr Art left_guillemet = {
    "........",
    "..#..#..",
    ".#..#...",
    "#..#....",
    ".#..#...",
    "..#..#..",
    "........",
    "........",
};
constexpr Art not_sign = {
    "........",
    "........",
    "........",
    ".#####..",
    ".....#..",
    ".....#..",
    "........",
    "........",
};
constexpr Art soft_hyphen = {
    "........",
    "........",
    "........",
    "........",
    ".####...",
    "........",
    "........",
    "........",
};
constexpr Art registered = {
    ".#####..",
    "#.....#.",
    "#.###.#.",
    "#.#.#.#.",
    "#.##..#.",
    "#.#.#.#.",
    ".#####..",
    "........",
};
constexpr Art spacing_macron = {
    ".#####..",
    "........",
    "........",
    "........",
    "........",
    "........",
    "........",
    "........",
};
constexpr Art degree = {
    "..##....",
    ".#..#...",
    ".#..#...",
    "..##....",
    "........",
    "........",
    "........",
    "........",
};
constexpr Art plus_minus = {
    "...#....",
    "...#....",
    ".#####..",
    "...#....",
    "...#....",
    "........",
    ".#####..",
    "........",
};
constexpr Art superscript_two = {
    ".###....",
    "....#...",
    "..##....",
    ".#......",
    ".####...",
    "........",
    "........",
    "........",
};
constexpr Art superscript_three = {
    ".###....",
    "....#...",
    "..##....",
    "....#...",
    ".###....",
    "........",
    "........",
    "........",
};
// Has the same dots as the acute mark but serves as a base, because each entry of the table needs
// one and a mark alone can't make a glyph.
constexpr Art spacing_acute = {
    "....#...",
    "...#....",
    "........",
    "........",
    "........",
    "........",
    "........",
    "........",
};
constexpr Art micro = {
    "........",
    "........",
    ".#...#..",
    ".#...#..",
    ".#...#..",
    ".#..##..",
    ".###.#..",
    ".#......",
};
constexpr Art pilcrow = {
    "..#####.",
    ".####.#.",
    ".####.#.",
    "..###.#.",
    "....#.#.",
    "....#.#.",
    "....#.#.",
    "........",
};
constexpr Art middle_dot = {
    "........",
    "........",
    "........",
    "...#....",
    "........",
    "........",
    "........",
    "........",
};
constexpr Art spacing_cedilla = {
    "........",
    "........",
    "........",
    "........",
    "........",
    "........",
    "...#....",
    "..##....",
};
constexpr Art superscript_one = {
    "..#.....",
    ".##.....",
    "..#.....",
    "..#.....",
    ".###....",
    "........",
    "........",
    "........",
};
constexpr Art masculine_ordinal = {
    "..###...",
    ".#...#..",
    ".#...#..",
    "..###...",
    "........",
    ".#####..",
    "........",
    "........",
};
constexpr Art right_guillemet = {
    "........",
    "#..#....",
    ".#..#...",
    "..#..#..",
    ".#..#...",
    "#..#....",
    "........",
    "........",
};
// The three fractions share one plan: numerator at the upper left, a stroke rising from column 1
// of row 6 to column 6 of row 1, denominator at the lower right. They need all eight rows of the
// cell.
constexpr Art one_quarter = {
    ".#......",
    "##....#.",
    ".#...#..",
    ".#..#...",
    "...#..#.",
    "..#..##.",
    ".#..#.#.",
    "....####",
};
constexpr Art one_half = {
    ".#......",
    "##....#.",
    ".#...#..",
    ".#..#...",
    "...#.##.",
    "..#...#.",
    ".#...#..",
    "....###.",
};
constexpr Art three_quarters = {
    "##......",
    "..#...#.",
    ".#...#..",
    "..#.#...",
    "##.#..#.",
    "..#..##.",
    ".#..#.#.",
    "....####",
};
constexpr Art inverted_question = {
    "...#....",
    "........",
    "...#....",
    "..#.....",
    ".#......",
    ".#...#..",
    "..###...",
    "........",
};
constexpr Art capital_ae = {
    "..#####.",
    ".#..#...",
    "#...#...",
    "#######.",
    "#...#...",
    "#...#...",
    "#...####",
    "........",
};
// Shared by U+00D0 and U+0110, so a change here alters both.
constexpr Art capital_eth = {
    ".####...",
    ".#...#..",
    ".#...#..",
    "###..#..",
    ".#...#..",
    ".#...#..",
    ".####...",
    "........",
};
constexpr Art multiplication = {
    "........",
    ".#...#..",
    "..#.#...",
    "...#....",
    "..#.#...",
    ".#...#..",
    "........",
    "........",
};
constexpr Art capital_o_stroke = {
    "..###.#.",
    ".#...#..",
    ".#..##..",
    ".#.#.#..",
    ".##..#..",
    ".#...#..",
    "#.###...",
    "........",
};
constexpr Art capital_thorn = {
    ".#......",
    ".####...",
    ".#...#..",
    ".#...#..",
    ".####...",
    ".#......",
    ".#......",
    "........",
};
constexpr Art sharp_s = {
    "..###...",
    ".#...#..",
    ".#..#...",
    ".#.##...",
    ".#...#..",
    ".#...#..",
    ".#.##...",
    "........",
};
constexpr Art small_ae = {
    "........",
    "........",
    ".##.##..",
    "...#..#.",
    ".######.",
    "#..#....",
    ".##.###.",
    "........",
};
constexpr Art small_eth = {
    "..##.#..",
    "....#...",
    "...#.#..",
    "..####..",
    ".#...#..",
    ".#...#..",
    "..###...",
    "........",
};
constexpr Art division = {
    "........",
    "...#....",
    "........",
    ".#####..",
    "........",
    "...#....",
    "........",
    "........",
};
constexpr Art small_o_stroke = {
    "........",
    ".....#..",
    "..###...",
    ".#..##..",
    ".#.#.#..",
    ".##..#..",
    "..###...",
    ".#......",
};
constexpr Art small_thorn = {
    ".#......",
    ".#......",
    ".####...",
    ".#...#..",
    ".#...#..",
    ".####...",
    ".#......",
    ".#......",
};
// Repeats small_d with a bar across the stem in row 1. It is a separate picture, so a change to
// small_d has to be made here too; small_h_stroke and small_t_stroke depend on small_h and small_t
// in the same way.
constexpr Art small_d_stroke = {
    ".....#..",
    "....###.",
    "..####..",
    ".#...#..",
    ".#...#..",
    ".#...#..",
    "..####..",
    "........",
};
constexpr Art capital_h_stroke = {
    ".#...#..",
    "#######.",
    ".#...#..",
    ".#####..",
    ".#...#..",
    ".#...#..",
    ".#...#..",
    "........",
};
constexpr Art small_h_stroke = {
    ".#......",
    "####....",
    ".####...",
    ".#...#..",
    ".#...#..",
    ".#...#..",
    ".#...#..",
    "........",
};
constexpr Art capital_ij = {
    "#....#..",
    "#....#..",
    "#....#..",
    "#....#..",
    "#....#..",
    "#.#..#..",
    "#..##...",
    "........",
};
constexpr Art small_ij = {
    ".#...#..",
    "........",
    ".#...#..",
    ".#...#..",
    ".#...#..",
    ".#...#..",
    ".#...#..",
    "...##...",
};
constexpr Art small_kra = {
    "........",
    "........",
    ".#...#..",
    ".#..#...",
    ".###....",
    ".#..#...",
    ".#...#..",
    "........",
};
constexpr Art capital_l_dot = {
    ".#......",
    ".#......",
    ".#......",
    ".#..#...",
    ".#......",
    ".#......",
    ".#####..",
    "........",
};
// The letter is small_l moved one column to the left, which leaves two empty columns between its
// stem in column 2 and the dot in column 5.
constexpr Art small_l_dot = {
    ".##.....",
    "..#.....",
    "..#.....",
    "..#..#..",
    "..#.....",
    "..#.....",
    ".###....",
    "........",
};
constexpr Art capital_l_stroke = {
    ".#......",
    ".#......",
    ".#.#....",
    ".##.....",
    "##......",
    ".#......",
    ".#####..",
    "........",
};
constexpr Art small_l_stroke = {
    "..##....",
    "...#....",
    "...#....",
    "...##...",
    "..##....",
    "...#....",
    "..###...",
    "........",
};
// The letter is small_n moved one column to the right, to make room for the apostrophe in columns
// 0 and 1. A mark can't do this, as a shift moves the mark and never the base.
constexpr Art apostrophe_n = {
    ".#......",
    ".#......",
    "#.####..",
    "..#...#.",
    "..#...#.",
    "..#...#.",
    "..#...#.",
    "........",
};
constexpr Art capital_eng = {
    ".#...#..",
    ".##..#..",
    ".#.#.#..",
    ".#..##..",
    ".#...#..",
    ".#...#..",
    ".#...#..",
    "....##..",
};
constexpr Art small_eng = {
    "........",
    "........",
    ".####...",
    ".#...#..",
    ".#...#..",
    ".#...#..",
    ".#...#..",
    "....##..",
};
constexpr Art capital_oe = {
    ".######.",
    "#..#....",
    "#..#....",
    "#..####.",
    "#..#....",
    "#..#....",
    ".######.",
    "........",
};
constexpr Art small_oe = {
    "........",
    "........",
    ".##.##..",
    "#..#..#.",
    "#..####.",
    "#..#....",
    ".##.###.",
    "........",
};
constexpr Art capital_t_stroke = {
    ".#####..",
    "...#....",
    "...#....",
    "..###...",
    "...#....",
    "...#....",
    "...#....",
    "........",
};
constexpr Art small_t_stroke = {
    "...#....",
    "...#....",
    ".#####..",
    "...#....",
    "..###...",
    "...#....",
    "....##..",
    "........",
};
constexpr Art long_s = {
    "....##..",
    "...#....",
    "...#....",
    "...#....",
    "...#....",
    "...#....",
    "...#....",
    "........",
};

// The picture of the replacement glyph. It isn't in the table below, since it belongs to no code
// in the table's range; launcher_replacement_glyph makes it on its own.
constexpr Art box = {
    "#######.",
    "#.....#.",
    "#.....#.",
    "#.....#.",
    "#.....#.",
    "#.....#.",
    "#######.",
    "........",
};

// One glyph: a base, and a mark over it moved `shift` columns to the right.
struct GlyphMaking {
  // Chooses the glyph's slot in the array built by glyphs(). make_glyph doesn't read it.
  u32 code;
  // Must not be null, as make_glyph reads through it without a check; a glyph without dots names
  // blank.
  const Art* base;
  // Null when the base is the whole glyph. A mark can add dots to the base but can't clear them.
  const Art* mark = nullptr;
  // Negative values move the mark to the left. Dots pushed past either edge of the cell are
  // dropped.
  int shift = 0;
};

// Each code from first_code to last_code has to appear exactly once. The order is free, because
// glyphs() places an entry by its code, but a code listed twice in place of another would still
// pass the count check below and leave the other's glyph empty.
constexpr GlyphMaking makings[] = {
    {0xA0, &blank},
    {0xA1, &inverted_exclamation},
    {0xA2, &cent},
    {0xA3, &pound},
    {0xA4, &currency},
    {0xA5, &yen},
    {0xA6, &broken_bar},
    {0xA7, &section},
    {0xA8, &spacing_diaeresis},
    {0xA9, &copyright},
    {0xAA, &feminine_ordinal},
    {0xAB, &left_guillemet},
    {0xAC, &not_sign},
    {0xAD, &soft_hyphen},
    {0xAE, &registered},
    {0xAF, &spacing_macron},
    {0xB0, &degree},
    {0xB1, &plus_minus},
    {0xB2, &superscript_two},
    {0xB3, &superscript_three},
    {0xB4, &spacing_acute},
    {0xB5, &micro},
    {0xB6, &pilcrow},
    {0xB7, &middle_dot},
    {0xB8, &spacing_cedilla},
    {0xB9, &superscript_one},
    {0xBA, &masculine_ordinal},
    {0xBB, &right_guillemet},
    {0xBC, &one_quarter},
    {0xBD, &one_half},
    {0xBE, &three_quarters},
    {0xBF, &inverted_question},
    {0xC0, &short_a, &grave},
    {0xC1, &short_a, &acute},
    {0xC2, &short_a, &circumflex},
    {0xC3, &short_a, &tilde},
    {0xC4, &short_a, &diaeresis},
    {0xC5, &short_a, &ring_on_top},
    {0xC6, &capital_ae},
    {0xC7, &tall_c, &cedilla},
    {0xC8, &short_e, &grave},
    {0xC9, &short_e, &acute},
    {0xCA, &short_e, &circumflex},
    {0xCB, &short_e, &diaeresis},
    {0xCC, &short_i, &grave},
    {0xCD, &short_i, &acute},
    {0xCE, &short_i, &circumflex},
    {0xCF, &short_i, &narrow_diaeresis},
    {0xD0, &capital_eth},
    {0xD1, &short_n, &tilde},
    {0xD2, &short_o, &grave},
    {0xD3, &short_o, &acute},
    {0xD4, &short_o, &circumflex},
    {0xD5, &short_o, &tilde},
    {0xD6, &short_o, &diaeresis},
    {0xD7, &multiplication},
    {0xD8, &capital_o_stroke},
    {0xD9, &short_u, &grave},
    {0xDA, &short_u, &acute},
    {0xDB, &short_u, &circumflex},
    {0xDC, &short_u, &diaeresis},
    {0xDD, &short_y, &acute},
    {0xDE, &capital_thorn},
    {0xDF, &sharp_s},
    {0xE0, &small_a, &grave},
    {0xE1, &small_a, &acute},
    {0xE2, &small_a, &circumflex},
    {0xE3, &small_a, &tilde},
    {0xE4, &small_a, &diaeresis},
    {0xE5, &small_a, &ring_on_top},
    {0xE6, &small_ae},
    {0xE7, &small_c, &cedilla},
    {0xE8, &small_e, &grave},
    {0xE9, &small_e, &acute},
    {0xEA, &small_e, &circumflex},
    {0xEB, &small_e, &diaeresis},
    {0xEC, &small_dotless_i, &grave},
    {0xED, &small_dotless_i, &acute},
    {0xEE, &small_dotless_i, &circumflex},
    {0xEF, &small_dotless_i, &narrow_diaeresis},
    {0xF0, &small_eth},
    {0xF1, &small_n, &tilde},
    {0xF2, &small_o, &grave},
    {0xF3, &small_o, &acute},
    {0xF4, &small_o, &circumflex},
    {0xF5, &small_o, &tilde},
    {0xF6, &small_o, &diaeresis},
    {0xF7, &division},
    {0xF8, &small_o_stroke},
    {0xF9, &small_u, &grave},
    {0xFA, &small_u, &acute},
    {0xFB, &small_u, &circumflex},
    {0xFC, &small_u, &diaeresis},
    {0xFD, &small_y, &acute},
    {0xFE, &small_thorn},
    {0xFF, &small_y, &diaeresis},

    {0x100, &short_a, &macron},
    {0x101, &small_a, &macron},
    {0x102, &short_a, &breve},
    {0x103, &small_a, &breve},
    {0x104, &tall_a, &ogonek, 1},
    {0x105, &small_a, &ogonek},
    {0x106, &short_c, &acute},
    {0x107, &small_c, &acute},
    {0x108, &short_c, &circumflex},
    {0x109, &small_c, &circumflex},
    {0x10A, &short_c, &dot_above},
    {0x10B, &small_c, &dot_above},
    {0x10C, &short_c, &caron},
    {0x10D, &small_c, &caron},
    {0x10E, &short_d, &caron},
    {0x10F, &small_d, &apostrophe, 4},
    {0x110, &capital_eth},  // Đ looks as Ð does
    {0x111, &small_d_stroke},
    {0x112, &short_e, &macron},
    {0x113, &small_e, &macron},
    {0x114, &short_e, &breve},
    {0x115, &small_e, &breve},
    {0x116, &short_e, &dot_above},
    {0x117, &small_e, &dot_above},
    {0x118, &tall_e, &ogonek},
    {0x119, &small_e, &ogonek},
    {0x11A, &short_e, &caron},
    {0x11B, &small_e, &caron},
    {0x11C, &short_g, &circumflex},
    {0x11D, &small_g, &circumflex},
    {0x11E, &short_g, &breve},
    {0x11F, &small_g, &breve},
    {0x120, &short_g, &dot_above},
    {0x121, &small_g, &dot_above},
    {0x122, &tall_g, &cedilla},
    {0x123, &small_g, &apostrophe, 1},  // the comma turned over the g
    {0x124, &short_h, &circumflex},
    {0x125, &small_h, &circumflex, 1},
    {0x126, &capital_h_stroke},
    {0x127, &small_h_stroke},
    {0x128, &short_i, &tilde},
    {0x129, &small_dotless_i, &tilde},
    {0x12A, &short_i, &macron},
    {0x12B, &small_dotless_i, &macron},
    {0x12C, &short_i, &breve},
    {0x12D, &small_dotless_i, &breve},
    {0x12E, &tall_i, &ogonek, -1},
    {0x12F, &small_i, &ogonek, -1},
    {0x130, &short_i, &dot_above},
    {0x131, &small_dotless_i},
    {0x132, &capital_ij},
    {0x133, &small_ij},
    {0x134, &short_j, &circumflex, 1},
    {0x135, &small_dotless_j, &circumflex, 1},
    {0x136, &tall_k, &cedilla},
    {0x137, &small_k, &cedilla},
    {0x138, &small_kra},
    {0x139, &short_l, &acute, -1},
    {0x13A, &small_l, &acute, 2},
    {0x13B, &tall_l, &cedilla},
    {0x13C, &small_l, &cedilla},
    {0x13D, &tall_l, &apostrophe, 1},
    {0x13E, &small_l, &apostrophe, 3},
    {0x13F, &capital_l_dot},
    {0x140, &small_l_dot},
    {0x141, &capital_l_stroke},
    {0x142, &small_l_stroke},
    {0x143, &short_n, &acute},
    {0x144, &small_n, &acute},
    {0x145, &tall_n, &cedilla},
    {0x146, &small_n, &cedilla},
    {0x147, &short_n, &caron},
    {0x148, &small_n, &caron},
    {0x149, &apostrophe_n},
    {0x14A, &capital_eng},
    {0x14B, &small_eng},
    {0x14C, &short_o, &macron},
    {0x14D, &small_o, &macron},
    {0x14E, &short_o, &breve},
    {0x14F, &small_o, &breve},
    {0x150, &short_o, &double_acute},
    {0x151, &small_o, &double_acute},
    {0x152, &capital_oe},
    {0x153, &small_oe},
    {0x154, &short_r, &acute},
    {0x155, &small_r, &acute},
    {0x156, &tall_r, &cedilla},
    {0x157, &small_r, &cedilla, -1},
    {0x158, &short_r, &caron},
    {0x159, &small_r, &caron},
    {0x15A, &short_s, &acute},
    {0x15B, &small_s, &acute},
    {0x15C, &short_s, &circumflex},
    {0x15D, &small_s, &circumflex},
    {0x15E, &tall_s, &cedilla},
    {0x15F, &small_s, &cedilla},
    {0x160, &short_s, &caron},
    {0x161, &small_s, &caron},
    {0x162, &tall_t, &cedilla},
    {0x163, &small_t, &cedilla, 1},
    {0x164, &short_t, &caron},
    {0x165, &small_t, &apostrophe, 3},
    {0x166, &capital_t_stroke},
    {0x167, &small_t_stroke},
    {0x168, &short_u, &tilde},
    {0x169, &small_u, &tilde},
    {0x16A, &short_u, &macron},
    {0x16B, &small_u, &macron},
    {0x16C, &short_u, &breve},
    {0x16D, &small_u, &breve},
    {0x16E, &short_u, &ring},
    {0x16F, &small_u, &ring},
    {0x170, &short_u, &double_acute},
    {0x171, &small_u, &double_acute},
    {0x172, &tall_u, &ogonek},
    {0x173, &small_u, &ogonek},
    {0x174, &short_w, &circumflex},
    {0x175, &small_w, &circumflex},
    {0x176, &short_y, &circumflex},
    {0x177, &small_y, &circumflex},
    {0x178, &short_y, &diaeresis},
    {0x179, &short_z, &acute},
    {0x17A, &small_z, &acute},
    {0x17B, &short_z, &dot_above},
    {0x17C, &small_z, &dot_above},
    {0x17D, &short_z, &caron},
    {0x17E, &small_z, &caron},
    {0x17F, &long_s},
};

constexpr u32 first_code = 0xA0;
constexpr u32 last_code = 0x17F;
// Both ends are included, hence the 1: 0x17F - 0xA0 + 1 is 224.
constexpr std::size_t glyph_count = last_code - first_code + 1;
static_assert(std::size(makings) == glyph_count);

// Packs one picture row into a byte with the leftmost column in the highest bit. The row
// "..#.#..." gives 0x28 (columns 2 and 4) unshifted, and 0x14 (columns 3 and 5) with a shift of 1.
// The row must have eight characters, since it is indexed without a length check.
u8 row_bits(std::string_view row, int shift) {
  u8 bits = 0;
  for (int column = 0; column < 8; ++column) {
    // Works backwards from the column being filled to the one it is taken from. With a shift of 4,
    // column 0 would come from column -4, which the range test below leaves unset.
    const int from = column - shift;
    if (from >= 0 && from < 8 && row[static_cast<std::size_t>(from)] == '#') bits |= static_cast<u8>(0x80u >> column);
  }
  return bits;
}

// Merges the base and the shifted mark row by row. For U+010F, row 0 is 0x04 from the stem of
// small_d and 0x01 from the apostrophe moved to column 7, together 0x05.
LauncherGlyph make_glyph(const GlyphMaking& making) {
  LauncherGlyph glyph{};
  for (std::size_t row = 0; row < 8; ++row) {
    glyph[row] = row_bits((*making.base)[row], 0);
    if (making.mark) glyph[row] |= row_bits((*making.mark)[row], making.shift);
  }
  return glyph;
}

// The array is filled once, on the first call, and lives until the program ends, so references
// into it stay valid. C++ makes the initialisation of a local static safe when several threads
// arrive at once.
const std::array<LauncherGlyph, glyph_count>& glyphs() {
  static const std::array<LauncherGlyph, glyph_count> made = [] {
    std::array<LauncherGlyph, glyph_count> all{};
    // The index isn't checked, so a code outside the range in the table would write outside the
    // array.
    for (const GlyphMaking& making : makings) all[making.code - first_code] = make_glyph(making);
    return all;
  }();
  return made;
}

// The character at `at`: its code point and its length in bytes; U+FFFD and
// one byte for an ill-formed sequence.
struct DecodedCharacter {
  u32 code;
  // At least 1 even for ill-formed bytes, which is what keeps the loops over a text moving
  // forward.
  std::size_t length;
};

// Needs `at` to be inside the text, as the first byte is read before any check. Example: C3 A9 has
// length 2, the lead gives 3, and 3 << 6 | 0x29 is U+00E9.
DecodedCharacter decode_character(std::string_view text, std::size_t at) {
  const u8 lead = static_cast<u8>(text[at]);
  if (lead < 0x80) return {lead, 1};
  // A length of 0 marks a byte that can't begin a character: a continuation byte (80 to BF), C0
  // and C1, which could only start overlong forms, and F5 upwards, which would go past U+10FFFF.
  const std::size_t length = lead >= 0xC2 && lead <= 0xDF ? 2 : lead >= 0xE0 && lead <= 0xEF ? 3
                             : lead >= 0xF0 && lead <= 0xF4                ? 4
                                                                           : 0;
  constexpr DecodedCharacter ill_formed{replacement_character, 1};
  // Catches a sequence cut off by the end of the text before the loop reads its missing bytes.
  if (length == 0 || at + length > text.size()) return ill_formed;
  // Strips the length bits from the lead: the mask is 0x1F for two bytes, 0x0F for three and 0x07
  // for four.
  u32 code = lead & (0x7Fu >> length);
  for (std::size_t k = 1; k < length; ++k) {
    const u8 next = static_cast<u8>(text[at + k]);
    // Only the lead is given up here, and decoding resumes at the byte after it. So E2 followed by
    // "A" and "B" yields U+FFFD, then both letters, instead of swallowing them.
    if ((next & 0xC0) != 0x80) return ill_formed;
    code = code << 6 | (next & 0x3Fu);
  }
  // Overlong forms, surrogates and code points past U+10FFFF are ill-formed too.
  if (length == 3 && (code < 0x800 || (code >= 0xD800 && code <= 0xDFFF))) return ill_formed;
  // The lead byte can't settle this by itself: F4 90 80 80 has a valid lead but decodes to
  // 0x110000. Two-byte forms need no such test, as the smallest, C2 80, is already U+0080.
  if (length == 4 && (code < 0x10000 || code > 0x10FFFF)) return ill_formed;
  return {code, length};
}

}  // namespace

// Its address means "no glyph" to launcher_font_draws. Returning a copy, or making a second box
// elsewhere, would break that comparison.
const LauncherGlyph& launcher_replacement_glyph() {
  static const LauncherGlyph glyph = make_glyph({replacement_character, &box});
  return glyph;
}

// Never fails: a code without a glyph gets the box. That includes printable ASCII, so callers ask
// debug_font_draws first, as launcher_drawn_line does.
const LauncherGlyph& launcher_glyph(u32 code) {
  if (code >= first_code && code <= last_code) return glyphs()[code - first_code];
  // Control characters and the stand-in for ill-formed text stay boxes.
  if (code < first_code || code == replacement_character) return launcher_replacement_glyph();
  // Reached only by codes from U+0180 up, other than U+FFFD. A null result means there is no glyph
  // to use, and the box takes its place.
  const LauncherGlyph* installed = launcher_system_fonts().glyph(code);
  return installed != nullptr ? *installed : launcher_replacement_glyph();
}

// Compares addresses and not dots, so U+00A0 counts as drawn although its glyph is empty. The
// debug font has to be asked as well, because launcher_glyph answers with the box for ASCII.
bool launcher_font_draws(u32 code) {
  return debug_font_draws(code) || &launcher_glyph(code) != &launcher_replacement_glyph();
}

// Yields one code per character and U+FFFD for each byte that can't be decoded. An empty text
// gives an empty vector.
std::vector<u32> launcher_code_points(std::string_view text) {
  std::vector<u32> codes;
  // The byte count is an upper bound, as every character takes at least one byte, so the vector
  // doesn't grow in the loop.
  codes.reserve(text.size());
  for (std::size_t i = 0; i < text.size();) {
    const DecodedCharacter next = decode_character(text, i);
    codes.push_back(next.code);
    i += next.length;
  }
  return codes;
}

// Cuts the text at the same places as launcher_code_points, so index i means the same character in
// both results. The pieces are views into the caller's text and are valid only as long as its
// bytes are; joined in order they give back the text, ill-formed bytes included.
std::vector<std::string_view> launcher_characters(std::string_view text) {
  std::vector<std::string_view> pieces;
  pieces.reserve(text.size());
  for (std::size_t i = 0; i < text.size();) {
    const std::size_t length = decode_character(text, i).length;
    pieces.push_back(text.substr(i, length));
    i += length;
  }
  return pieces;
}

}  // namespace recomp
