// String drawing and measuring in the image fonts: glyph numbers and
// advances by the code rules, the glyph maps' glyphs, the budget, the
// alternate glyph sets and the text globals.
#include <vector>

#include "text_fixture.h"

namespace kolv {
namespace {

using testing::DrawnGlyph;
using testing::TextTest;

template <class L>
class Strings : public TextTest<L> {
 protected:
  Strings() { this->distinct_widths(); }

  static constexpr u32 font1 = L::font1_glyph_offset + 32;  // callers name a font by its space
  static constexpr u32 font2 = L::font2_glyph_offset + 32;
  static constexpr u32 font3 = L::font3_glyph_offset + 32;
  static constexpr u32 font4 = L::font4_glyph_offset + 32;

  // draw_string from (x, y) with a budget; returns the glyphs drawn.
  std::vector<DrawnGlyph> draw(const std::string& s, u32 font, u32 x, u32 y, u32 budget) {
    auto& c = this->t.c;
    this->t.forget_calls();
    c.esi = this->text(s);
    c.ecx = font;
    c.eax = x;
    c.ebx = y;
    c.edx = budget;
    this->run(L::draw_string);
    return this->drawn();
  }
  u32 measure(const std::string& s, u32 font) {
    auto& c = this->t.c;
    c.esi = this->text(s);
    c.ecx = font;
    c.ebx = 0xB0B0B0B0;
    c.ebp = 0xBEBEBEBE;
    this->run(L::measure_string);
    EXPECT_EQ(c.esi, this->text_address);
    EXPECT_EQ(c.ebx, 0xB0B0B0B0u);
    EXPECT_EQ(c.ebp, 0xBEBEBEBEu);
    return c.eax;
  }
  static u32 w(u32 code) { return TextTest<L>::width_of(code); }
};
TYPED_TEST_SUITE(Strings, testing::Releases);
using StringsDos = Strings<Dos>;

TYPED_TEST(Strings, PlainCodesMoveDownBySixAboveNinety) {
  using L = TypeParam;
  auto& c = this->t.c;
  // Font 3 has no glyph map: 91 draws glyph offset + 85 with width 85; 127
  // with 121; 200 is a negative byte and stays; 10, 13, 32 and 255 draw.
  const std::string s = {'\x5b', '\x7f', '\xc8', '\x0a', '\x0d', ' ', '\xff'};
  const auto glyphs = this->draw(s, this->font3, 10, 50, 100000);
  const u32 base = L::font3_glyph_offset;
  u32 x = 10;
  std::vector<DrawnGlyph> want;
  for (const u32 moved : {85u, 121u, 200u, 10u, 13u, 32u, 255u}) {
    want.push_back({base + moved, x, 50});
    x += this->w(moved);
  }
  EXPECT_EQ(glyphs, want);
  EXPECT_EQ(c.eax, x);
  EXPECT_EQ(c.ebx, 50u);
  EXPECT_EQ(c.esi, this->text_address + s.size() + 1);
  EXPECT_EQ(c.ecx, this->w(255));  // the last glyph's width
  EXPECT_EQ(c.edi, 255u);          // and its code
  EXPECT_EQ(c.zf, 1);
  EXPECT_EQ(c.cf, 0);
  EXPECT_EQ(this->get(L::text_pen_x), static_cast<u16>(x));
  EXPECT_EQ(this->get(L::text_pen_y), 50);
  EXPECT_EQ(this->get(L::text_char_count), s.size());
  EXPECT_EQ(this->get(L::text_end_x), 100010);
  EXPECT_EQ(this->get(L::font_glyph_offset), L::font3_glyph_offset);
}

TYPED_TEST(Strings, MappedGlyphsAreRaisedAndTheImageSlotMayClobberEverything) {
  using L = TypeParam;
  auto& c = this->t.c;
  // Font 1 maps 164 (raise 3, advance 4) and 35 (raise 1, advance 6).
  const auto glyphs = this->draw("\xa4#A", this->font1, 100, 40, 1000);
  const u32 a = L::font1_glyph_offset + 'A';
  const u32 n_tilde = L::is_dos ? 5150 : 5165;
  const u32 hash = L::is_dos ? 5152 : 5167;
  EXPECT_EQ(glyphs, (std::vector<DrawnGlyph>{{n_tilde, 100, 37}, {hash, 104, 39}, {a, 110, 40}}));
  EXPECT_EQ(c.ebx, 40u);  // y again after each mapped glyph
  EXPECT_EQ(c.eax, 110 + this->w('A'));
  EXPECT_EQ(this->get(L::text_pen_y), 40);
  EXPECT_EQ(this->get(L::text_char_count), 3);
}

TYPED_TEST(Strings, TheBudgetStopsAfterTheGlyphThatReachesIt) {
  using L = TypeParam;
  auto& c = this->t.c;
  for (const u32 budget : {0u, 0xFFFFFFF6u}) {  // 0 and -10: the first glyph is still drawn
    const auto glyphs = this->draw("AB", this->font3, 30, 5, budget);
    EXPECT_EQ(glyphs.size(), 1u) << budget;
    EXPECT_EQ(c.esi, this->text_address + 1) << budget;
    EXPECT_EQ(c.eax, 30 + this->w('A'));
    EXPECT_EQ(c.zf, 0);
    EXPECT_EQ(c.sf ^ c.of, 0);  // the signed comparison: EAX at or past the end
  }
  // A budget that ends inside the second glyph draws it whole, then stops.
  const auto glyphs = this->draw("ABC", this->font3, 0, 5, this->w('A') + 1);
  EXPECT_EQ(glyphs.size(), 2u);
  EXPECT_EQ(c.esi, this->text_address + 2);
  EXPECT_EQ(this->get(L::text_end_x), static_cast<i32>(this->w('A') + 1));
}

TYPED_TEST(Strings, AnEmptyTextSetsTheCallGlobalsOnly) {
  using L = TypeParam;
  auto& c = this->t.c;
  this->put(L::text_pen_x, 1234);
  this->put(L::text_pen_y, 4321);
  this->put(L::text_char_count, 0x0203);
  this->put(L::alternate_font_mode, 1);
  const auto glyphs = this->draw("", this->font1, 77, 8, 20);
  EXPECT_TRUE(glyphs.empty());
  EXPECT_EQ(c.eax, 77u);
  EXPECT_EQ(this->get(L::text_pen_x), 1234);
  EXPECT_EQ(this->get(L::text_pen_y), 4321);
  EXPECT_EQ(this->get(L::text_char_count), 0x0200);
  EXPECT_EQ(this->get(L::text_end_x), 97);
  EXPECT_EQ(this->get(L::font_glyph_offset), L::font1_alternate_offset);
  EXPECT_EQ(this->get(L::alternate_font_mode), 2);
}

TYPED_TEST(Strings, TheAlternateModeDoublesAdvancesOnceAFontSwitched) {
  using L = TypeParam;
  auto& c = this->t.c;
  // Mode 1 with font 2 alone: single advances, the byte stays 1.
  this->put(L::alternate_font_mode, 1);
  this->draw("AB", this->font2, 0, 0, 1000);
  EXPECT_EQ(c.eax, this->w('A') + this->w('B'));
  EXPECT_EQ(this->get(L::alternate_font_mode), 1);
  // Font 1 switches to its alternate glyphs at doubled advances...
  const auto glyphs = this->draw("A\x84", this->font1, 0, 0, 1000);
  const u32 a_umlaut = L::is_dos ? 7167 : 7258;  // the alternate map's glyph, advance 5
  EXPECT_EQ(glyphs, (std::vector<DrawnGlyph>{{L::font1_alternate_offset + 'A', 0, 0},
                                             {a_umlaut, 2 * this->w('A'), 0xFFFFFFFF}}));  // raised by 1
  EXPECT_EQ(c.eax, 2 * this->w('A') + 10);
  EXPECT_EQ(this->get(L::alternate_font_mode), 2);
  // ... and font 2 drawn next in the same state doubles too.
  this->draw("A", this->font2, 0, 0, 1000);
  EXPECT_EQ(c.eax, 2 * this->w('A'));
  // Font 3 switches to its alternate as well.
  this->put(L::alternate_font_mode, 1);
  EXPECT_EQ(this->draw("A", this->font3, 0, 0, 1000)[0].glyph, L::font3_alternate_offset + 'A');
}

TYPED_TEST(Strings, TheCharacterCountKeepsItsHighByte) {
  using L = TypeParam;
  this->draw(std::string(300, 'A'), this->font3, 0, 0, 0x7FFFFFFF);
  EXPECT_EQ(this->get(L::text_char_count), 300);
  this->draw("A", this->font3, 0, 0, 1000);
  EXPECT_EQ(this->get(L::text_char_count), 257);
}

TYPED_TEST(Strings, TheFont1WrapperFixesFontAndBudget) {
  using L = TypeParam;
  auto& c = this->t.c;
  c.esi = this->text(std::string(40, 'A'));
  c.eax = 5;
  c.ebx = 6;
  c.ecx = 0xDEAD;
  c.edx = 0xDEAD;
  this->run(L::draw_string_font1);
  EXPECT_EQ(this->get(L::text_end_x), 133);
  EXPECT_EQ(this->get(L::font_glyph_offset), L::font1_glyph_offset);
  EXPECT_GE(c.eax, 133u);
  EXPECT_EQ(this->drawn()[0], (DrawnGlyph{L::font1_glyph_offset + 'A', 5, 6}));
}

TYPED_TEST(Strings, ThePlainFont1LoopUsesNoMapAndNoBookkeeping) {
  using L = TypeParam;
  auto& c = this->t.c;
  this->put(L::text_end_x, 99);
  this->put(L::text_char_count, 7);
  c.esi = this->text("\x84[");
  c.eax = 3;
  c.ebx = 9;
  this->run(L::draw_string_font1_plain);
  const u32 base = L::font1_glyph_offset;
  EXPECT_EQ(this->drawn(), (std::vector<DrawnGlyph>{{base + 0x84, 3, 9}, {base + 85, 3 + this->w(0x84), 9}}));
  EXPECT_EQ(c.eax, 3 + this->w(0x84) + this->w(85));
  EXPECT_EQ(c.edx, 0u);
  EXPECT_EQ(c.edi, 85u);
  EXPECT_EQ(c.esi, this->text_address + 3);
  EXPECT_EQ(this->get(L::text_end_x), 99);
  EXPECT_EQ(this->get(L::text_char_count), 7);
}

TYPED_TEST(Strings, UpperCaseDrawingFoldsSmallLettersAndReadsFont4Widths) {
  using L = TypeParam;
  auto& c = this->t.c;
  c.esi = this->text("ab{\xc8");
  c.ecx = this->font4;
  c.eax = 0;
  c.ebx = 189;
  c.edx = 1000;
  this->put(L::alternate_font_mode, 0);
  this->run(L::draw_string_upper_case);
  const u32 base = L::font4_glyph_offset;
  const auto adv = [&](u32 code) { return this->w(85 + code); };
  EXPECT_EQ(this->drawn(), (std::vector<DrawnGlyph>{{base + 'A', 0, 189},
                                                    {base + 'B', adv('A'), 189},
                                                    {base + 91, adv('A') + adv('B'), 189},
                                                    {base + 200, adv('A') + adv('B') + adv(91), 189}}));
  EXPECT_EQ(c.edx, 0u);
  EXPECT_EQ(c.edi, 200u);
  EXPECT_EQ(c.ecx, adv(200));
  // With the alternate mode, font 4 switches to its alternate at doubled
  // advances; another font keeps its own glyphs and the byte stays 1.
  this->t.forget_calls();
  this->put(L::alternate_font_mode, 1);
  c.esi = this->text("A");
  c.ecx = this->font4;
  c.eax = 0;
  this->run(L::draw_string_upper_case);
  EXPECT_EQ(this->drawn()[0].glyph, L::font4_alternate_offset + 'A');
  EXPECT_EQ(c.eax, 2 * adv('A'));
  EXPECT_EQ(this->get(L::alternate_font_mode), 2);
  this->t.forget_calls();
  this->put(L::alternate_font_mode, 1);
  c.esi = this->text("A");
  c.ecx = this->font1;
  c.eax = 0;
  this->run(L::draw_string_upper_case);
  EXPECT_EQ(this->drawn()[0].glyph, L::font1_glyph_offset + 'A');
  EXPECT_EQ(this->get(L::alternate_font_mode), 1);
}

TEST_F(StringsDos, TheSecondEntriesTakeFont4WithoutAMode) {
  auto& h = *this;
  auto& c = h.t.c;
  h.distinct_widths();
  h.put(Dos::alternate_font_mode, 0);
  h.put(Dos::text_char_count, 0x0105);
  c.esi = h.text("A");
  c.ecx = Dos::font4_glyph_offset;
  c.eax = 0;
  c.edx = 100;
  h.run(Dos::draw_string_second_entry);
  EXPECT_EQ(h.drawn()[0].glyph, Dos::font4_alternate_offset + 'A');
  EXPECT_EQ(c.eax, 2u * width_of('A'));
  EXPECT_EQ(h.get(Dos::alternate_font_mode), 2);
  EXPECT_EQ(h.get(Dos::text_char_count), 0x0106);  // not cleared
  // Another offset keeps the previous glyph set.
  h.put(Dos::font_glyph_offset, 1000);
  c.esi = h.text("A");
  c.ecx = 1234;
  c.edx = 100;
  h.run(Dos::measure_string_second_entry);
  EXPECT_EQ(h.get(Dos::font_glyph_offset), 1000u);
  EXPECT_EQ(c.eax, width_of('A'));
}

TYPED_TEST(Strings, MeasuringCountsPlainWidthsOnceAndMappedAdvancesTwice) {
  using L = TypeParam;
  auto& c = this->t.c;
  EXPECT_EQ(this->measure("", this->font3), 0u);
  EXPECT_EQ(this->measure("[\xc8", this->font3), (this->w(85) + this->w(200)) & 0xFFFF);
  EXPECT_EQ(c.edx & 0xFF, 0xC8u);  // the last code read, unmoved
  // Font 1 maps 132 (advance 4) and 35 (advance 6).
  EXPECT_EQ(this->measure("\x84#", this->font1), 10u);
  EXPECT_EQ(c.ecx, L::is_dos ? 5152u : 5167u);
  this->put(L::alternate_font_mode, 1);
  // Alternate font 1: mapped advances (5 for 132) twice, plain ones once.
  EXPECT_EQ(this->measure("\x84"
                          "A",
                          this->font1),
            (10 + this->w('A')) & 0xFFFF);
  EXPECT_EQ(this->get(L::alternate_font_mode), 2);
}

TYPED_TEST(Strings, MeasuringWrapsAt65536) {
  using L = TypeParam;
  this->set_byte(L::font_width_table + 'A', 255);
  EXPECT_EQ(this->measure(std::string(300, 'A'), this->font3), (300u * 255) & 0xFFFF);
}

TYPED_TEST(Strings, UpperCaseMeasuringFoldsAndStopsAtOtherHighCodes) {
  using L = TypeParam;
  auto& c = this->t.c;
  const auto measure = [&](const std::string& s) {
    c.esi = this->text(s);
    c.ecx = 0xCCCC;
    c.edx = 0xDDDD;
    this->run(L::measure_string_upper);
    EXPECT_EQ(c.ecx, 0xCCCCu);
    EXPECT_EQ(c.edx, 0xDDDDu);
    EXPECT_EQ(c.esi, this->text_address);
    return c.eax;
  };
  EXPECT_EQ(measure("ab"), measure("AB"));
  EXPECT_EQ(measure("\x84\x93\x9a"), (this->w('A') + this->w('O') + this->w('U')) & 0xFFFF);
  EXPECT_EQ(measure("A\x81"
                    "B"),
            this->w('A'));
  // Codes 1 to 31 read the bytes before the table's code-32 entry.
  EXPECT_EQ(measure("\x01"), this->w(1));
}

TEST_F(StringsDos, CentringASmallFontText) {
  auto& h = *this;
  auto& c = h.t.c;
  using L = Dos;
  struct Case {
    u32 width;
    u8 mode;
    u16 x;
  };
  const Case cases[] = {{100, 0, 110}, {0, 0, 160}, {321, 0, 0}, {400, 0, 65496}, {100, 1, 110}, {100, 2, 270}};
  for (const Case& k : cases) {
    // One code whose small-font width makes up the text's width.
    for (u32 code = 'A'; code <= 'D'; ++code) h.set_byte(L::small_font_width_table + code, 0);
    u32 left = k.width;
    std::string s;
    for (u32 code = 'A'; left > 0; ++code) {
      const u32 part = left > 255 ? 255 : left;
      h.set_byte(L::small_font_width_table + code, part);
      s += static_cast<char>(code);
      left -= part;
    }
    h.put(L::high_resolution_flag, k.mode);
    c.esi = h.text(s);
    c.ebx = 0xB1;
    c.ecx = 0xC1;
    c.edx = 0xD1;
    c.ebp = 0xE1;
    h.run(L::centre_text_x);
    EXPECT_EQ(c.eax, k.x) << k.width << " mode " << int{k.mode};
    EXPECT_EQ(c.ebx, 0xB1u);
    EXPECT_EQ(c.ecx, 0xC1u);
    EXPECT_EQ(c.edx, 0xD1u);
    EXPECT_EQ(c.ebp, 0xE1u);
    EXPECT_EQ(c.esi, text_address);
  }
}

TEST_F(StringsDos, SmallFontMeasuringReadsTheTextGlobalsForControlCodes) {
  auto& h = *this;
  auto& c = h.t.c;
  h.put(Dos::text_end_x, 0x04030201);
  c.esi = h.text("\x0a\x0b");  // the bytes at 0x1128dd1 and 0x1128dd2
  h.run(Dos::measure_small_font_string);
  EXPECT_EQ(c.eax, 2u + 3u);
}

}  // namespace
}  // namespace kolv
