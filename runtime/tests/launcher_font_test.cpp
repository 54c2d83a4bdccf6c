// The launcher's own glyphs beyond ASCII and the decoding of the UTF-8 text
// they are drawn for.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "host/launcher/launcher_font.h"

namespace recomp {
namespace {

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;

int set_pixels(const LauncherGlyph& glyph) {
  int count = 0;
  for (const u8 row : glyph) count += __builtin_popcount(row);
  return count;
}

// Each character of Latin-1 and Latin Extended-A has a glyph of its own: no
// box, none empty but the no-break space, and no two alike but the capital
// eth and the capital D with stroke, which are one letter to the eye.
TEST(LauncherFont, EveryLatinCharacterHasAGlyphOfItsOwn) {
  std::map<LauncherGlyph, std::vector<u32>> codes_of;
  for (u32 code = 0xA0; code <= 0x17F; ++code) {
    const LauncherGlyph& glyph = launcher_glyph(code);
    EXPECT_NE(glyph, launcher_replacement_glyph()) << std::hex << code;
    if (code != 0xA0) {
      EXPECT_GT(set_pixels(glyph), 0) << std::hex << code;
    }
    codes_of[glyph].push_back(code);
  }
  for (const auto& [glyph, codes] : codes_of)
    if (codes.size() > 1) {
      EXPECT_THAT(codes, ElementsAre(0xD0u, 0x110u));
    }
  EXPECT_EQ(set_pixels(launcher_glyph(0xA0)), 0);
}

// A letter with a mark is its letter with the mark's pixels added: the small
// letters keep their body, the marks above stay in rows 0-1 and those below
// in row 7.
TEST(LauncherFont, MarksAddToTheirLetters) {
  const auto body = [](u32 code) {
    LauncherGlyph glyph = launcher_glyph(code);
    glyph[0] = glyph[1] = glyph[7] = 0;
    return glyph;
  };
  for (const u32 code : {0xE0u, 0xE1u, 0xE2u, 0xE4u, 0x101u, 0x103u}) EXPECT_EQ(body(code), body(0xE0)) << code;  // a
  for (const u32 code : {0xF2u, 0xF6u, 0x151u, 0x14Fu}) EXPECT_EQ(body(code), body(0xF3)) << code;                // o
  for (const u32 code : {0xC4u, 0xD6u, 0xDCu}) EXPECT_EQ(launcher_glyph(code)[1], 0) << code;  // a gap under dots
  EXPECT_NE(launcher_glyph(0xE7)[7], 0);  // ç: the cedilla below
  EXPECT_EQ(body(0xE7), body(0x107));     // ç and ć: the same c
  EXPECT_NE(launcher_glyph(0x105)[7], 0);  // ą: the ogonek below
}

// Printable ASCII is SDL's; anything else outside the two blocks (control
// characters, the euro sign, CJK, U+FFFD) is the box.
TEST(LauncherFont, OtherCharactersAreTheBox) {
  EXPECT_TRUE(debug_font_draws(' '));
  EXPECT_TRUE(debug_font_draws('~'));
  EXPECT_FALSE(debug_font_draws(0x7F));
  EXPECT_FALSE(debug_font_draws(0xE9));
  for (const u32 code : {0x00u, 0x09u, 0x7Fu, 0x9Fu, 0x180u, 0x20ACu, 0x6F22u, 0xFFFDu, 0x1F600u})
    EXPECT_EQ(launcher_glyph(code), launcher_replacement_glyph()) << std::hex << code;
  EXPECT_GE(set_pixels(launcher_replacement_glyph()), 20);
}

TEST(LauncherFont, TextIsDecodedOneCodePointPerCell) {
  struct Case {
    std::string text;
    std::vector<u32> codes;
  };
  const u32 bad = replacement_character;
  const Case cases[] = {
      {"", {}},
      {"k\xC3\xB6lv", {'k', 0xF6, 'l', 'v'}},
      {"\xC5\x81\xC3\xB3" "d\xC5\xBA", {0x141, 0xF3, 'd', 0x17A}},   // Łódź
      {"\xE2\x82\xAC\xF0\x9F\x98\x80", {0x20AC, 0x1F600}},
      {"\xFF" "a\x80", {bad, 'a', bad}},                            // bytes that start nothing
      {"\xC3", {bad}},                                              // cut short at the end
      {"\xC3(", {bad, '('}},                                        // a lead byte without its continuation
      {"\xC0\xAF\xE0\x80\xAF", {bad, bad, bad, bad, bad}},          // overlong forms of "/"
      {"\xED\xA0\x80", {bad, bad, bad}},                            // a surrogate
      {"\xF4\x90\x80\x80", {bad, bad, bad, bad}},                   // past U+10FFFF
  };
  for (const Case& c : cases) {
    EXPECT_THAT(launcher_code_points(c.text), ElementsAreArray(c.codes)) << c.text;
    EXPECT_EQ(launcher_characters(c.text).size(), c.codes.size()) << c.text;
  }
  EXPECT_THAT(launcher_characters("a\xC3\xB6\xFF"), ElementsAre("a", "\xC3\xB6", "\xFF"));
}

}  // namespace
}  // namespace recomp
