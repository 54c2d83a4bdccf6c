// The small upper-case font and the single-character routines.
#include "text_fixture.h"

namespace kolv {
namespace {

using testing::DrawnGlyph;

template <class L>
class SmallFont : public testing::TextTest<L> {
 protected:
  SmallFont() {
    // Distinct advances for the small font's codes and the bytes after them.
    for (u32 code = 0; code < 256 + 32; ++code) this->set_byte(L::small_font_width_table + code, code ^ 0x5A);
    this->distinct_widths();
  }
};
TYPED_TEST_SUITE(SmallFont, testing::Releases);
using SmallFontDos = SmallFont<Dos>;

TYPED_TEST(SmallFont, SmallLettersFoldToCapitalsAndHighCodesEndTheText) {
  using L = TypeParam;
  auto& c = this->t.c;
  // distinct_widths overwrote the small font's entries from code 59 up.
  const auto small = [&](u32 code) { return this->byte(L::small_font_width_table + code); };
  c.esi = this->text("a{\x7f\x81Z");
  c.eax = 0xABCD0010;
  c.ebx = 0x12340020;
  this->run(L::draw_small_font_string);
  const u32 base = L::small_font_glyph_base;  // the glyph of code 0
  EXPECT_EQ(this->drawn(), (std::vector<DrawnGlyph>{{base + 'A', 0xABCD0010, 0x12340020},
                                                    {base + 91, 0xABCD0010 + small('A'), 0x12340020},
                                                    {base + 95, 0xABCD0010 + small('A') + small(91), 0x12340020}}));
  EXPECT_EQ(c.eax, 0xABCD0010 + small('A') + small(91) + small(95));
  EXPECT_EQ(c.esi, this->text_address + 4);  // past the code 0x81 that ended it
  EXPECT_EQ(c.edx, 0x81u);
  EXPECT_EQ(c.sf, 1);
  EXPECT_EQ(c.edi, 95u);
  EXPECT_EQ(recomp::cx(c), small(95));
  EXPECT_EQ(this->get(L::char_glyph_base), base);
  // Code 91 and up take their advances from the bytes after the small
  // font's own: the advances of font 1 to 3 of codes 32 on.
  EXPECT_EQ(L::small_font_width_table + 91, L::font_width_table + 32);
}

TYPED_TEST(SmallFont, AnEmptyTextDrawsNothing) {
  using L = TypeParam;
  auto& c = this->t.c;
  put(c, L::char_glyph_base, 77);
  c.esi = this->text("");
  c.eax = 5;
  c.ecx = 0xCCCC;
  c.edi = 0xDDDD;
  this->run(L::draw_folded_string);
  EXPECT_TRUE(this->drawn().empty());
  EXPECT_EQ(c.eax, 5u);
  EXPECT_EQ(c.ecx, 0xCCCCu);
  EXPECT_EQ(c.edi, 0xDDDDu);
  EXPECT_EQ(c.edx, 0u);
  EXPECT_EQ(c.zf, 1);
  EXPECT_EQ(c.esi, this->text_address + 1);
}

TYPED_TEST(SmallFont, Font1CharactersIndexByCodeLess32) {
  using L = TypeParam;
  auto& c = this->t.c;
  const u32 font1 = L::font1_glyph_offset + 32;
  struct Case {
    u8 code;
    u32 index;  // glyph font1 + index, advance at code-32 entry + index
  };
  for (const Case k : {Case{'A', 'A' - 32}, Case{0, 224}, Case{147, 111 - 32}, Case{154, 117 - 32}, Case{132, 97 - 32},
                       Case{200, 168}}) {
    this->t.forget_calls();
    c.ecx = 0xABCD1200u | k.code;
    c.edx = 0xEEEE;
    c.eax = 0x77770100;
    c.ebx = 9;
    c.esi = 0x5151;
    this->run(L::draw_font1_char);
    EXPECT_EQ(this->drawn(), (std::vector<DrawnGlyph>{{font1 + k.index, 0x77770100, 9}})) << int{k.code};
    EXPECT_EQ(c.eax, 0x77770100u + this->byte(L::font_width_table + 32 + k.index)) << int{k.code};
    EXPECT_EQ(c.ecx, 0xABCD1200u | k.code);
    EXPECT_EQ(c.edx, 0xEEEEu);
    EXPECT_EQ(c.ebx, 9u);
    EXPECT_EQ(c.esi, 0x5151u);
    EXPECT_EQ(this->get(L::char_glyph_base), font1);
  }
}

TEST_F(SmallFontDos, Font2CharactersCompareAllOfCx) {
  auto& h = *this;
  auto& c = h.t.c;
  c.ecx = 403;  // CL 147 with CH 1: not replaced
  c.eax = 0;
  h.run(Dos::draw_font2_char);
  EXPECT_EQ(h.drawn()[0].glyph, 4874u + 115);
  EXPECT_EQ(c.eax, h.byte(Dos::font_width_table + 147));
  EXPECT_EQ(c.ecx, 403u);
}

TEST_F(SmallFontDos, FrontEndCharacters) {
  auto& h = *this;
  auto& c = h.t.c;
  for (u32 i = 0; i < 256; ++i) h.set_byte(Dos::frontend_font_width_table + i, 100 + (i & 0x7F));
  h.put(Dos::frontend_glyph_offset, 84);
  const auto advance_of = [&](u32 code) { return 100u + ((code - 32) & 0x7F); };
  struct Case {
    u8 code;
    int glyph;      // -1: nothing drawn
    bool advances;  // by the table entry of code - 32
    u32 ecx;        // when it doesn't advance
  };
  const Case cases[] = {
      {'A', 830 + 'A' - 33, true, 0},
      {'a', 888, true, 0},
      {' ', -1, true, 0},
      {91, -1, true, 0},
      {123, -1, true, 0},
      {147, 888 + 111 - 97, true, 0},
      {5, 830 + ((5 - 33) & 0xFF), false, 5},
      {140, 830 + 140 - 33, true, 0},
      {200, 830 + 200 - 33, false, 5},
  };
  for (const Case& k : cases) {
    h.t.forget_calls();
    c.ecx = 0x00C00000u | k.code;
    c.eax = 10;
    c.ebx = 20;
    c.ebp = 0xBEBE;
    h.run(Dos::draw_frontend_char);
    const auto drawn = h.drawn();
    if (k.glyph < 0) {
      EXPECT_TRUE(drawn.empty()) << int{k.code};
      EXPECT_EQ(c.ebp, 0xBEBEu);
    } else {
      ASSERT_EQ(drawn.size(), 1u) << int{k.code};
      EXPECT_EQ(drawn[0].glyph, 0x00C00000u + static_cast<u32>(k.glyph) + 84) << int{k.code};
      const u8 code = k.code == 147 ? 111 : k.code;
      EXPECT_EQ(c.ebp, code >= 97 && code <= 122 ? 888u : 830u);
    }
    if (k.advances) {
      EXPECT_EQ(c.eax, 10 + advance_of(k.code == 147 ? 111 : k.code)) << int{k.code};
      EXPECT_EQ(c.ecx, advance_of(k.code == 147 ? 111 : k.code));
    } else {
      EXPECT_EQ(c.eax, 10u) << int{k.code};
      EXPECT_EQ(c.ecx, k.ecx);
    }
    EXPECT_EQ(c.ebx, 20u);
  }
  // No advance whenever the low byte of x is 127.
  c.ecx = 'A';
  c.eax = 0x17F;
  h.run(Dos::draw_frontend_char);
  EXPECT_EQ(c.eax, 0x17Fu);
  EXPECT_EQ(c.ecx, 5u);
}

}  // namespace
}  // namespace kolv
