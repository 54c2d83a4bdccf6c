// The launcher's own glyphs beyond ASCII, the letters it takes from the
// installed fonts, and the decoding of the UTF-8 text they are drawn for.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <bit>
#include <map>
#include <string>
#include <vector>

#include "child_process.h"
#include "host/launcher/launcher_font.h"
#include "host/launcher/system_font.h"
#include "launcher_test_support.h"
#include "system_fonts_test_support.h"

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

// Printable ASCII is SDL's; without installed fonts anything else outside the
// two blocks (control characters, the euro sign, CJK, U+FFFD) is the box, and
// so it is with fontconfig set up with no fonts at all. Control characters
// and U+FFFD stay boxes whatever fonts there are.
TEST(LauncherFont, OtherCharactersAreTheBox) {
  EXPECT_TRUE(debug_font_draws(' '));
  EXPECT_TRUE(debug_font_draws('~'));
  EXPECT_FALSE(debug_font_draws(0x7F));
  EXPECT_FALSE(debug_font_draws(0xE9));
  EXPECT_GE(set_pixels(launcher_replacement_glyph()), 20);
  const std::vector<u32> codes = {0x00u, 0x09u, 0x7Fu, 0x9Fu, 0x180u, 0x20ACu, 0x6F22u, 0xFFFDu, 0x1F600u};
  {
    testing::ScopedSystemFonts no_fonts(SystemFonts::none());
    for (const u32 code : codes) EXPECT_EQ(launcher_glyph(code), launcher_replacement_glyph()) << std::hex << code;
  }
  {
    testing::TempFolder folder;
    const std::string configuration = (folder.path / "fonts.conf").string();
    testing::write_file(configuration, "<?xml version=\"1.0\"?>\n<fontconfig></fontconfig>\n");
    testing::ScopedSystemFonts empty(SystemFonts::from_configuration(configuration));
    for (const u32 code : codes) EXPECT_EQ(launcher_glyph(code), launcher_replacement_glyph()) << std::hex << code;
  }
  {
    testing::ScopedSystemFonts unreadable(SystemFonts::from_configuration("/nowhere/fonts.conf"));
    EXPECT_EQ(launcher_glyph(0x416), launcher_replacement_glyph());
  }
  for (const u32 code : {0x00u, 0x09u, 0x7Fu, 0x9Fu, 0xFFFDu})
    EXPECT_EQ(launcher_glyph(code), launcher_replacement_glyph()) << std::hex << code;
}

// The letters of a path in Cyrillic, Greek and Japanese, and the letters of
// those that no installed font has.
constexpr const char* cyrillic_and_greek = "\xD0\x97\xD0\xB0\xD0\xB3\xD1\x80\xD1\x83\xD0\xB7\xD0\xBA\xD0\xB8"  // Загрузки
                                           "\xD0\x96\xD0\xA8"                                    // ЖШ
                                           "\xCE\x9A\xCF\x8C\xCE\xBB\xCE\xB2";                   // Κόλβ
constexpr const char* japanese = "\xE3\x83\x80\xE3\x82\xA6\xE3\x83\xB3\xE3\x83\xAD\xE3\x83\xBC\xE3\x83\x89"  // ダウンロード
                                 "\xE4\xB8\x8B\xE8\xBC\x89";                                              // 下載

std::string without_a_font(std::string_view text) {
  std::string missing;
  const std::vector<std::string_view> characters = launcher_characters(text);
  for (std::size_t i = 0; i < characters.size(); ++i)
    if (!launcher_system_fonts().font_file(launcher_code_points(characters[i])[0])) missing += characters[i];
  return missing;
}

// Each letter is an installed font's, made once: not the box, with ink, at
// most seven columns wide; no two alike. Capitals stand in rows 0-6 and small
// letters in rows 2-6, as the launcher's own do.
void expect_installed_glyphs(std::string_view text) {
  const std::vector<u32> codes = launcher_code_points(text);
  std::map<LauncherGlyph, u32> seen;
  for (const u32 code : codes) {
    SCOPED_TRACE(::testing::Message() << "U+" << std::hex << code << " from "
                                      << launcher_system_fonts().font_file(code).value_or("no font"));
    const LauncherGlyph& glyph = launcher_glyph(code);
    EXPECT_EQ(&glyph, &launcher_glyph(code));
    EXPECT_NE(glyph, launcher_replacement_glyph());
    EXPECT_GE(set_pixels(glyph), 6);
    u8 columns = 0;
    for (const u8 row : glyph) columns |= row;
    EXPECT_GE(std::countl_zero(columns) + std::countr_zero(columns), 1) << "no column left between letters";
    const auto [other, fresh] = seen.emplace(glyph, code);
    EXPECT_TRUE(fresh) << "drawn as U+" << std::hex << other->second;
  }
}

TEST(LauncherFont, CyrillicAndGreekLettersComeFromAnInstalledFont) {
  if (const std::string missing = without_a_font(cyrillic_and_greek); !missing.empty())
    GTEST_SKIP() << "no installed font has " << missing;
  expect_installed_glyphs(cyrillic_and_greek);
  const auto rows = [](u32 code) {
    const LauncherGlyph& glyph = launcher_glyph(code);
    std::vector<int> inked;
    for (int row = 0; row < 8; ++row)
      if (glyph[static_cast<std::size_t>(row)] != 0) inked.push_back(row);
    return std::pair(inked.front(), inked.back());
  };
  for (const u32 capital : {0x417u, 0x416u, 0x428u, 0x39Au}) EXPECT_EQ(rows(capital), std::pair(0, 6)) << capital;
  for (const u32 small : {0x430u, 0x433u, 0x437u, 0x43Au}) EXPECT_EQ(rows(small), std::pair(2, 6)) << small;
  EXPECT_EQ(rows(0x440).second, 7);  // р: the descender in the last row
}

TEST(LauncherFont, JapaneseAndChineseLettersComeFromAnInstalledFont) {
  if (const std::string missing = without_a_font(japanese); !missing.empty())
    GTEST_SKIP() << "no installed font has " << missing;
  expect_installed_glyphs(japanese);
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

using LauncherFontDrawing = testing::LauncherOnStandin;

// A path with letters from installed fonts is drawn as it is measured: each
// letter in its own cell, as its glyph has it and not as the box, in the
// text's colour, and nothing beyond the width that centring and cutting count.
// Without fonts the same path is boxes.
TEST_F(LauncherFontDrawing, APathIsDrawnAsItIsMeasured) {
  const std::string path = std::string("/home/") + cyrillic_and_greek + "/" + japanese + "/k.iso";
  if (const std::string missing = without_a_font(path); !missing.empty())
    GTEST_SKIP() << "no installed font has " << missing;
  const LauncherStyle style;
  const std::vector<u32> codes = launcher_code_points(path);
  const auto drawn = [&](bool boxes) {
    LauncherWindow window = open();
    draw_launcher_background(window);
    const float x = centred_text_x(path);
    draw_launcher_text(window, path, style.value, x, 100);
    window.f.render_present(window.renderer);
    const int left = static_cast<int>(x), right = left + 8 * static_cast<int>(character_count(path));
    EXPECT_EQ(character_count(path), codes.size());
    for (int py = 90; py < 118; ++py)
      for (int px = 0; px < 320; ++px) {
        if (pixel(px, py) == style.background) continue;
        ASSERT_TRUE(px >= left && px < right && py >= 100 && py < 108) << "ink at " << px << "," << py;
        ASSERT_EQ(pixel(px, py), style.value);
      }
    for (std::size_t cell = 0; cell < codes.size(); ++cell) {
      if (debug_font_draws(codes[cell])) continue;
      const LauncherGlyph& glyph = launcher_glyph(codes[cell]);
      EXPECT_EQ(glyph == launcher_replacement_glyph(), boxes) << std::hex << codes[cell];
      for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x)
          EXPECT_EQ(pixel(left + 8 * static_cast<int>(cell) + x, 100 + y) == style.value,
                    (glyph[static_cast<std::size_t>(y)] >> (7 - x) & 1) != 0)
              << "U+" << std::hex << codes[cell] << std::dec << " at " << x << "," << y;
    }
    close_launcher_window(window);
  };
  drawn(false);
  testing::ScopedSystemFonts no_fonts(SystemFonts::none());
  drawn(true);
}

}  // namespace
}  // namespace recomp
