// Right-to-left names in the launcher's text: each drawn line in display
// order (Hebrew reversed within its run, the Latin parts and the "/" in their
// places), Arabic letters in their joined forms where a font has them and
// drawn by the font's shaping, touching, and long paths cut in the order they
// are stored before each line is reordered.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <initializer_list>
#include <string>
#include <vector>

#include "host/launcher/launcher_bidi.h"
#include "host/launcher/launcher_font.h"
#include "host/launcher/launcher_rows.h"
#include "host/launcher/system_font.h"
#include "launcher_test_support.h"
#include "system_fonts_test_support.h"

namespace recomp {
namespace {

using ::testing::ElementsAreArray;

using Codes = std::vector<u32>;

Codes ascii(std::string_view text) { return Codes(text.begin(), text.end()); }

Codes joined(std::initializer_list<Codes> pieces) {
  Codes all;
  for (const Codes& piece : pieces) all.insert(all.end(), piece.begin(), piece.end());
  return all;
}

Codes reversed(Codes codes) { return Codes(codes.rbegin(), codes.rend()); }

std::string utf8(const Codes& codes) {
  std::string text;
  for (const u32 c : codes) {
    if (c < 0x80) {
      text += static_cast<char>(c);
    } else if (c < 0x800) {
      text += static_cast<char>(0xC0 | c >> 6);
      text += static_cast<char>(0x80 | (c & 0x3F));
    } else {
      text += static_cast<char>(0xE0 | c >> 12);
      text += static_cast<char>(0x80 | (c >> 6 & 0x3F));
      text += static_cast<char>(0x80 | (c & 0x3F));
    }
  }
  return text;
}

const Codes shalom = {0x5E9, 0x5DC, 0x5D5, 0x5DD};  // שלום
const Codes olam = {0x5E2, 0x5D5, 0x5DC, 0x5DD};    // עולם
const Codes mischak = {0x5DE, 0x5E9, 0x5D7, 0x5E7};  // משחק
const Codes kataba = {0x643, 0x62A, 0x628};          // كتب
const Codes kataba_joined = {0xFEDB, 0xFE98, 0xFE90};  // its initial, medial and final forms
const Codes salam = {0x633, 0x644, 0x627, 0x645};    // سلام
// Seen initial, lam medial, alef final, meem alone (alef joins nothing after
// it): four cells, lam and alef not made one.
const Codes salam_joined = {0xFEB3, 0xFEE0, 0xFE8E, 0xFEE1};

TEST(LauncherBidi, RightToLeftRunsAreReversedWhereTheyStand) {
  struct Case {
    const char* name;
    Codes stored, shown;
  };
  const Case cases[] = {
      {"nothing", {}, {}},
      {"a left-to-right path", ascii("/home/kolv/game (2)"), ascii("/home/kolv/game (2)")},
      {"a Hebrew folder", joined({ascii("/home/"), shalom, ascii("/Kolv")}),
       joined({ascii("/home/"), reversed(shalom), ascii("/Kolv")})},
      // One run: the first name is the rightmost, where a reader of Hebrew starts.
      {"two Hebrew folders in a row", joined({ascii("/"), shalom, ascii("/"), olam, ascii("/x")}),
       joined({ascii("/"), reversed(olam), ascii("/"), reversed(shalom), ascii("/x")})},
      {"a number in a Hebrew name", joined({mischak, ascii(" 12/x")}),
       joined({ascii("12 "), reversed(mischak), ascii("/x")})},
      {"brackets in a Hebrew run, mirrored", {0x5D0, '(', 0x5D1, ')'}, {'(', 0x5D1, ')', 0x5D0}},
      {"a Hebrew name cut short", joined({ascii("/home/"), shalom, ascii("...")}),
       joined({ascii("/home/"), reversed(shalom), ascii("...")})},
      {"an Arabic folder", joined({ascii("/"), kataba, ascii(".iso")}),
       joined({ascii("/"), reversed(kataba_joined), ascii(".iso")})},
      {"Arabic letters one for one", salam, reversed(salam_joined)},
      {"an Arabic letter alone", {0x628}, {0xFE8F}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const VisualLine line = launcher_visual_line(c.stored);
    EXPECT_THAT(line.codes, ElementsAreArray(c.shown));
    // Each cell shows the stored character it says it does.
    ASSERT_EQ(line.logical.size(), c.stored.size());
    std::vector<bool> taken(c.stored.size());
    for (std::size_t i = 0; i < line.codes.size(); ++i) {
      const std::size_t from = line.logical[i];
      ASSERT_LT(from, c.stored.size());
      EXPECT_FALSE(taken[from]);
      taken[from] = true;
      const u32 stored = c.stored[from];
      if (stored < 0x600 && stored != '(' && stored != ')') {
        EXPECT_EQ(line.codes[i], stored) << "cell " << i;
      }
    }
  }
}

bool every_one_drawn(const Codes& codes) {
  for (const u32 code : codes)
    if (!launcher_font_draws(code)) return false;
  return true;
}

// Where no installed font draws a joined form, the letter is drawn as it was
// stored, still in display order; without fonts Hebrew is reversed all the same.
TEST(LauncherBidi, AJoinedFormNoFontDrawsIsTheLetterAsItWas) {
  const std::string arabic = utf8(joined({ascii("/"), kataba}));
  const std::string hebrew = utf8(joined({ascii("/"), shalom}));
  {
    testing::ScopedSystemFonts no_fonts(SystemFonts::none());
    EXPECT_THAT(launcher_drawn_codes(arabic), ElementsAreArray(joined({ascii("/"), reversed(kataba)})));
    EXPECT_THAT(launcher_drawn_codes(hebrew), ElementsAreArray(joined({ascii("/"), reversed(shalom)})));
  }
  if (!every_one_drawn(kataba_joined)) GTEST_SKIP() << "no installed font has the joined forms";
  EXPECT_THAT(launcher_drawn_codes(arabic), ElementsAreArray(joined({ascii("/"), reversed(kataba_joined)})));
}

// A long path is cut into its two lines as it is stored, after a "/", and
// each line is put in display order alone: the second Hebrew name stays on
// the second line, and the first line's "/" at its end.
TEST(LauncherBidi, ALongPathIsCutAsStoredAndEachLineReorderedAlone) {
  Codes long_name;
  for (int i = 0; i < 8; ++i) long_name.insert(long_name.end(), shalom.begin(), shalom.end());
  const Codes path = joined({ascii("/home/kolv/"), long_name, ascii("/"), olam, ascii("/game")});
  const std::vector<std::string> lines = folder_path_lines(utf8(path));
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0], utf8(joined({ascii("/home/kolv/"), long_name, ascii("/")})));
  EXPECT_THAT(launcher_drawn_codes(lines[0]),
              ElementsAreArray(joined({ascii("/home/kolv/"), reversed(long_name), ascii("/")})));
  EXPECT_THAT(launcher_drawn_codes(lines[1]), ElementsAreArray(joined({reversed(olam), ascii("/game")})));
}

using LauncherBidiDrawing = testing::LauncherOnStandin;

// A path with a Hebrew and an Arabic folder, drawn whole, looks as its
// characters drawn one by one in display order do, the Hebrew letters from
// right to left and the rest where it stands, but for the Arabic name: it is
// drawn as one word across its cells, as it is drawn alone.
TEST_F(LauncherBidiDrawing, APathIsDrawnInDisplayOrder) {
  const Codes stored = joined({ascii("/home/"), shalom, ascii("/"), kataba, ascii(".iso")});
  const Codes shown = joined({ascii("/home/"), reversed(kataba_joined), ascii("/"), reversed(shalom), ascii(".iso")});
  const std::size_t arabic_cell = 6;  // where the Arabic name's cells begin
  if (!every_one_drawn(shalom) || !every_one_drawn(kataba_joined))
    GTEST_SKIP() << "no installed font has the Hebrew letters or the Arabic joined forms";
  const LauncherStyle style;
  const auto picture = [&](bool whole) {
    LauncherWindow window = open();
    draw_launcher_background(window);
    if (whole) {
      draw_launcher_text(window, utf8(stored), style.value, 20, 100);
    } else {
      for (std::size_t i = 0; i < shown.size(); ++i) {
        if (i >= arabic_cell && i < arabic_cell + kataba.size()) continue;
        draw_launcher_text(window, utf8({shown[i]}), style.value, 20 + 8 * static_cast<float>(i), 100);
      }
      draw_launcher_text(window, utf8(kataba), style.value, 20 + 8 * static_cast<float>(arabic_cell), 100);
    }
    window.f.render_present(window.renderer);
    std::vector<Rgb> pixels;
    for (int y = 100; y < 108; ++y)
      for (int x = 20; x < 20 + 8 * static_cast<int>(shown.size()); ++x) pixels.push_back(pixel(x, y));
    close_launcher_window(window);
    return pixels;
  };
  const std::vector<Rgb> whole = picture(true), cells = picture(false);
  EXPECT_TRUE(whole == cells);
}

// The set pixels of a word drawn alone at (20, 100): one string a row, "#"
// set. Ink anywhere else than in the word's cells, or in another colour, fails.
using Picture = std::vector<std::string>;

Picture word_picture(testing::LauncherOnStandin& test, const Codes& word) {
  const LauncherStyle style;
  LauncherWindow window = test.open();
  draw_launcher_background(window);
  draw_launcher_text(window, utf8(word), style.value, 20, 100);
  window.f.render_present(window.renderer);
  const int right = 20 + 8 * static_cast<int>(word.size());
  Picture rows(8, std::string(static_cast<std::size_t>(right - 20), '.'));
  for (int y = 90; y < 118; ++y)
    for (int x = 0; x < 320; ++x) {
      const Rgb colour = test.pixel(x, y);
      if (colour == style.background) continue;
      EXPECT_TRUE(x >= 20 && x < right && y >= 100 && y < 108) << "ink at " << x << "," << y;
      EXPECT_EQ(colour, style.value) << x << "," << y;
      if (x >= 20 && x < right && y >= 100 && y < 108)
        rows[static_cast<std::size_t>(y - 100)][static_cast<std::size_t>(x - 20)] = '#';
    }
  close_launcher_window(window);
  return rows;
}

// The picture cut to its ink's columns and rows.
Picture cropped(const Picture& rows) {
  std::size_t left = std::string::npos, right = 0;
  Picture inked;
  for (const std::string& row : rows) {
    if (row.find('#') == std::string::npos) continue;
    left = std::min(left, row.find('#'));
    right = std::max(right, row.rfind('#'));
    inked.push_back(row);
  }
  for (std::string& row : inked) row = row.substr(left, right - left + 1);
  return inked;
}

// The columns with no ink between the first inked column and the last.
int gaps(const Picture& rows) {
  const Picture ink = cropped(rows);
  int empty = 0;
  for (std::size_t column = 0; !ink.empty() && column < ink[0].size(); ++column) {
    bool any = false;
    for (const std::string& row : ink) any |= row[column] == '#';
    empty += any ? 0 : 1;
  }
  return empty;
}

std::string shown(const Picture& rows) {
  std::string text;
  for (const std::string& row : rows) text += "\n" + row;
  return text;
}

// Arabic words are laid out by the font's shaping: the letters of a word
// that join all through touch (no empty column inside it, where one joined
// form a cell left one between every two), within the word's cells and the
// cell's eight rows.
TEST_F(LauncherBidiDrawing, ArabicLettersThatJoinTouch) {
  const Codes muhammad = {0x645, 0x62D, 0x645, 0x62F};        // محمد
  const Codes kataba_marked = {0x643, 0x64E, 0x62A, 0x64E, 0x628, 0x64E};  // كَتَبَ: a fatha on each letter
  struct Case {
    const char* name;
    Codes word;
    int gaps;
  };
  const Case cases[] = {
      {"kaf, teh, beh", kataba, 0},
      {"meem, hah, meem, dal", muhammad, 0},
      {"with a mark on each letter", kataba_marked, 0},
      {"seen, lam-alef and meem", salam, 0},
  };
  if (!every_one_drawn(joined({kataba_marked, muhammad, salam})))
    GTEST_SKIP() << "no installed font has the Arabic letters";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Picture picture = word_picture(*this, c.word);
    EXPECT_EQ(gaps(picture), c.gaps) << shown(picture);
    EXPECT_GE(cropped(picture).size(), 4u) << shown(picture);
  }
  // Drawn one joined form a cell, as each letter is alone, the letters stand apart.
  Picture cells(8);
  for (const u32 form : reversed(kataba_joined))
    for (std::size_t row = 0; row < 8; ++row)
      for (int column = 0; column < 8; ++column)
        cells[row] += (launcher_glyph(form)[row] >> (7 - column) & 1) != 0 ? '#' : '.';
  EXPECT_GE(gaps(cells), 2) << shown(cells);
}

// Lam and alef are drawn as the font's one lam-alef glyph, the ligature that
// Unicode also has as a character of its own; without fonts each Arabic
// letter is the box in its cell.
TEST_F(LauncherBidiDrawing, LamAndAlefFormTheirLigature) {
  const Codes lam_alef = {0x644, 0x627}, ligature = {0xFEFB};  // لا
  if (!every_one_drawn(joined({lam_alef, ligature}))) GTEST_SKIP() << "no installed font has the lam-alef";
  const Picture word = word_picture(*this, lam_alef);
  EXPECT_EQ(cropped(word), cropped(word_picture(*this, ligature))) << shown(word);
  // Kept apart by a non-joiner, they are two letters.
  EXPECT_NE(cropped(word), cropped(word_picture(*this, {0x644, 0x200C, 0x627}))) << shown(word);

  testing::ScopedSystemFonts no_fonts(SystemFonts::none());
  const Picture boxes = word_picture(*this, lam_alef);
  for (std::size_t cell = 0; cell < lam_alef.size(); ++cell)
    for (std::size_t row = 0; row < 8; ++row)
      for (int column = 0; column < 8; ++column)
        EXPECT_EQ(boxes[row][8 * cell + static_cast<std::size_t>(column)] == '#',
                  (launcher_replacement_glyph()[row] >> (7 - column) & 1) != 0)
            << cell << ": " << column << "," << row;
}

}  // namespace
}  // namespace recomp
