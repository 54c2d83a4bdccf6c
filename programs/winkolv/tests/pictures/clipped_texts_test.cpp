// Texts of fonts A and B: the box, the glyphs and framed letters, the pen's
// advance, measuring, the fitting tail, and the DOS line text.
#include <string>

#include "screen_text_fixture.h"

namespace kolv {
namespace {

namespace kept = recomp::testing::kept_registers;
using testing::DrawnGlyph;

// right and bottom are positions, not sizes: a box at x 10 that is 54 wide has right 64.
struct Clip {
  u16 left, top, right, bottom;
  bool operator==(const Clip&) const = default;
};

// Draws texts through stubbed image calls and notes the clip rectangle in force at each one. The
// helpers work out expected advances and image numbers from the same width table the routines
// read, so the tests don't depend on particular widths.
template <class L>
class ClippedTexts : public testing::ScreenTextTest<L> {
 protected:
  ClippedTexts() {
    this->distinct_screen_widths();
    // An entry gives the code, its image, how far it is raised and its advance: in font A, 0x85
    // draws image 2000 three lines higher and moves the pen by 9. Font B gets other numbers, so
    // using the wrong map shows.
    this->glyph_map(L::lookup_extended_glyph_font_a, {{0x85, 2000, 3, 9}}, 0);
    this->glyph_map(L::lookup_extended_glyph_font_b, {{0x85, 2100, 2, 8}}, 0);
    // The clip has to be read during the image call, since the words are changed again before the
    // text routine returns.
    this->t.stub(this->draw_image_stub, keeping(kept::none, [this](CpuState&) { clips.push_back(clip()); }));
    set_clip({5, 6, 300, 190});  // the caller's rectangle
  }
  Clip clip() {
    return {this->get(L::image_clip_left), this->get(L::image_clip_top), this->get(L::image_clip_right),
            this->get(L::image_clip_bottom)};
  }
  void set_clip(Clip r) {
    this->put(L::image_clip_left, r.left);
    this->put(L::image_clip_top, r.top);
    this->put(L::image_clip_right, r.right);
    this->put(L::image_clip_bottom, r.bottom);
  }
  // The pen's advance after a code from 32.
  u32 width(u8 code) { return this->byte(L::text_glyph_widths + code - 32u); }
  void set_width(u8 code, u8 w) { this->set_byte(L::text_glyph_widths + code - 32u, w); }
  // Font A's image of a letter or sign.
  static u32 font_a(u8 code) {
    // Small letters have an image run of their own, counted from 'a'. Other codes count from '!',
    // which puts 'A' at the base + 32.
    return code >= 'a' ? L::clipped_font_a_small_letters + code - 'a' : L::clipped_font_a_base + code - '!';
  }
  // The image slot's calls by CX, the image number it takes.
  std::vector<DrawnGlyph> drawn() const {
    // This hides the base class's function of the same name and cuts each image number to 16 bits,
    // so the upper half of the register doesn't matter.
    std::vector<DrawnGlyph> out = testing::ScreenTextTest<L>::drawn();
    for (DrawnGlyph& g : out) g.glyph &= 0xFFFF;
    return out;
  }
  std::vector<Clip> clips;
};
TYPED_TEST_SUITE(ClippedTexts, testing::Releases);
using ClippedTextsDos = ClippedTexts<Dos>;

TYPED_TEST(ClippedTexts, TheBoxIsTheClipWhileDrawingAndIsCutAtTheScreensEdges) {
  using L = TypeParam;
  auto& c = this->t.c;
  struct Case {
    u32 x, y;
    i32 width, height;
    u16 right, bottom;
  };
  // An edge is x + width or y + height, cut to 320 and 200: 150 + 60 = 210 becomes 200, while 280
  // + 39 = 319 stays. An x of 0xFFFFFFF0 is -16 and gives 84. In the last case 100 + 0x7FF0 =
  // 0x8054 isn't cut, as it is negative when taken as a signed 16-bit word.
  for (const Case k : {Case{10, 20, 54, 12, 64, 32}, Case{300, 150, 20, 60, 320, 200}, Case{280, 100, 39, 99, 319, 199},
                       Case{280, 100, 40, 100, 320, 200}, Case{0xFFFFFFF0, 0, 100, 5, 84, 5},
                       Case{100, 0, 0x7FF0, 5, 0x8054, 5}}) {
    this->t.forget_calls();
    this->clips.clear();
    this->put(L::text_box_width, k.width);
    this->put(L::text_box_height, k.height);
    this->put(L::glyph_image_offset, 0);
    this->t.poison_registers();
    c.eax = k.x;
    c.ebx = k.y;
    c.esi = this->text("A");
    const CpuState before = c;
    this->run(L::draw_clipped_text);
    this->expect_registers_kept(before);
    EXPECT_EQ(this->drawn(), (std::vector<DrawnGlyph>{{this->font_a('A'), k.x, k.y}}));
    EXPECT_EQ(this->clips, (std::vector<Clip>{{static_cast<u16>(k.x), static_cast<u16>(k.y), k.right, k.bottom}}))
        << k.x << " " << k.width;
    // The caller's right and bottom come back, but left and top end up as 0, not as the 5 and 6
    // set by the fixture.
    EXPECT_EQ(this->clip(), (Clip{0, 0, 300, 190}));
    EXPECT_EQ(this->get(L::clipped_text_pen_x), static_cast<i32>(k.x + this->width('A')));
    EXPECT_EQ(this->get(L::clipped_text_pen_y), static_cast<i32>(k.y));
  }
  // An empty text: the clip words still set and restored, the pen at (x, y).
  this->t.forget_calls();
  c.eax = 33;
  c.ebx = 44;
  c.esi = this->text("");
  this->run(L::draw_clipped_text);
  EXPECT_TRUE(this->drawn().empty());
  EXPECT_EQ(this->clip(), (Clip{0, 0, 300, 190}));
  EXPECT_EQ(this->get(L::clipped_text_pen_x), 33);
  EXPECT_EQ(this->get(L::clipped_text_pen_y), 44);
}

TYPED_TEST(ClippedTexts, FontsAAndBDrawLettersFramedLettersAndMoveThePen) {
  using L = TypeParam;
  auto& c = this->t.c;
  this->put(L::text_box_width, 200);
  this->put(L::text_box_height, 20);
  struct Case {
    recomp::Routine routine, lookup;
    u16 offset;
    u32 frame;
  };
  for (const Case k : {Case{L::draw_clipped_text_font_a, L::lookup_extended_glyph_font_a, 0, L::clipped_frame_font_a},
                       Case{L::draw_clipped_text_font_b, L::lookup_extended_glyph_font_b, 84, L::clipped_frame_font_b}}) {
    this->t.forget_calls();
    // The 7 is a stale offset. Each font's entry has to replace it with its own, 0 for font A and
    // 84 for font B.
    this->put(L::glyph_image_offset, 7);
    c.eax = 40;
    c.ebx = 70;
    // A framed A, a small letter, a code without glyph, code 25, a space.
    c.esi = this->text("\x01" "a[\x19 ");
    this->run(k.routine);
    // Code 1 is a framed A: the frame is drawn at 40, the letter 6 further on at 46, and then the
    // pen moves by the letter's width.
    u32 x = 46 + this->width('A');
    const u32 after_a = x + this->width('a');
    EXPECT_EQ(this->drawn(), (std::vector<DrawnGlyph>{{k.frame, 40, 70},
                                                      {this->font_a('A') + k.offset, 46, 70},
                                                      {this->font_a('a') + k.offset, x, 70}}));
    // The bracket and the space have no image but still move the pen.
    x = after_a + this->width('[') + this->width(' ');  // code 25 doesn't move the pen
    EXPECT_EQ(this->get(L::clipped_text_pen_x), static_cast<i32>(x));
    EXPECT_EQ(this->get(L::glyph_image_offset), k.offset);
    EXPECT_EQ(this->calls_of(k.lookup).size(), 6u);
    EXPECT_EQ(this->get(L::framed_letter_code), 255);
  }
}

TYPED_TEST(ClippedTexts, AFramedLetterLastDrawnSetsTheAdvanceOfTheNextSpace) {
  using L = TypeParam;
  auto& c = this->t.c;
  this->put(L::text_box_width, 200);
  this->put(L::text_box_height, 20);
  c.eax = 10;
  c.ebx = 10;
  // Code 2 stands for 'B', which is 2 + 64. With nothing drawn after it, the code stays in
  // framed_letter_code when the routine returns.
  c.esi = this->text("\x02");
  this->run(L::draw_clipped_text_font_a);
  EXPECT_EQ(this->get(L::framed_letter_code), 'B');
  c.eax = 100;
  c.esi = this->text(" ");
  this->run(L::draw_clipped_text_font_a);
  // The remembered letter carries over into the second text, so the lone space advances by the
  // width of B instead of its own.
  EXPECT_EQ(this->get(L::clipped_text_pen_x), static_cast<i32>(100 + this->width('B')));
}

TYPED_TEST(ClippedTexts, APenWhoseLowByteIs0x7FDoesNotMove) {
  using L = TypeParam;
  auto& c = this->t.c;
  this->put(L::text_box_width, 200);
  this->put(L::text_box_height, 20);
  struct Case {
    u32 x;
    const char* text;
    std::vector<DrawnGlyph> glyphs;
  };
  const u32 a = this->font_a('A'), b = this->font_a('B');
  // From 0x17F the advance of A is dropped, so B lands on the same spot. From 0x179 the frame's 6
  // pixels still count and bring the pen to 0x17F, where the letter's own advance is dropped.
  const Case cases[] = {
      {0x17F, "AB", {{a, 0x17F, 9}, {b, 0x17F, 9}}},
      {0x179, "\x01", {{L::clipped_frame_font_a, 0x179, 9}, {a, 0x17F, 9}}},
  };
  for (const Case& k : cases) {
    this->t.forget_calls();
    c.eax = k.x;
    c.ebx = 9;
    c.esi = this->text(k.text);
    this->run(L::draw_clipped_text_font_a);
    EXPECT_EQ(this->drawn(), k.glyphs);
    EXPECT_EQ(this->get(L::clipped_text_pen_x), 0x17F);
  }
}

TYPED_TEST(ClippedTexts, MappedCodesAreRaisedAndUnmappedHighCodesAreFramed) {
  using L = TypeParam;
  auto& c = this->t.c;
  this->put(L::text_box_width, 200);
  this->put(L::text_box_height, 20);
  c.eax = 20;
  c.ebx = 50;
  // 0x90 + 64 is negative: a frame alone; 0xE1 + 64 is 0x21: a frame and '!'.
  c.esi = this->text("\x85\x90\xE1");
  this->run(L::draw_clipped_text_font_a);
  // The mapped code is drawn at 50 - 3 = 47 and moves the pen from 20 to 29. The two frames move
  // it by 6 each, to 35 and then 41, where the '!' is drawn.
  EXPECT_EQ(this->drawn(), (std::vector<DrawnGlyph>{{2000, 20, 47},
                                                    {L::clipped_frame_font_a, 29, 50},
                                                    {L::clipped_frame_font_a, 35, 50},
                                                    {this->font_a('!'), 41, 50}}));
  EXPECT_EQ(this->get(L::clipped_text_pen_x), static_cast<i32>(41 + this->width('!')));
}

TYPED_TEST(ClippedTexts, MeasuringInFontBCountsAdvancesFramesAndMappedCodes) {
  using L = TypeParam;
  auto& c = this->t.c;
  struct Case {
    std::string text;
    u32 width;
  };
  const u32 a = this->width('A'), b = this->width('B');
  // A framed letter counts 6 for the frame plus its own width, and codes 0x19 and 0x1F count
  // nothing. Unlike drawing in font A, which goes on past 0x90, measuring counts nothing from that
  // code on, so the B after it is missing from the sum.
  const Case cases[] = {
      {"AB", a + b},          {"\x01", 6 + a}, {"\x19\x1f", 0},       {"\x85" "A", 8 + a},
      {"A\x90" "B", a},       {"", 0},          {"[ ", this->width('[') + this->width(' ')},
  };
  for (const Case& k : cases) {
    this->t.poison_registers();
    c.esi = this->text(k.text);
    const CpuState before = c;
    this->run(L::measure_text_font_b);
    EXPECT_EQ(c.eax, k.width) << k.text;
    this->expect_registers_kept(before, kept::eax);
  }
  // While AL is 0x7F codes from the space add nothing; framed letters do.
  this->set_width('A', 0x7F);
  c.esi = this->text("AB\x01");
  this->run(L::measure_text_font_b);
  EXPECT_EQ(c.eax, 0x7Fu + 6 + 0x7F);
  EXPECT_TRUE(this->drawn().empty());
}

TYPED_TEST(ClippedTexts, TheFittingTailIsTheLongestEndingThatFitsTheBudget) {
  using L = TypeParam;
  auto& c = this->t.c;
  this->set_width('A', 5);
  this->set_width('B', 6);
  this->set_width('C', 7);
  struct Case {
    const char* text;
    u32 budget, tail;  // the offset of the tail from the text's start
    u32 last_width;    // EAX: the last width counted
  };
  // The walk goes backwards from the end. With 13, C and B use up 7 + 6, and A no longer fits, so
  // the tail starts at offset 1; EAX is still 5, the width that was tried last. With 6 not even C
  // fits, and the tail is empty at offset 3. The mapped code counts 8, its advance in font B.
  for (const Case k : {Case{"ABC", 100, 0, 5}, Case{"ABC", 18, 0, 5}, Case{"ABC", 13, 1, 5}, Case{"ABC", 12, 2, 6},
                       Case{"ABC", 6, 3, 7}, Case{"A\x19" "B", 11, 0, 5}, Case{"\x85" "C", 15, 0, 8},
                       Case{"\x85" "C", 14, 1, 8}}) {
    this->set_byte(this->text_address, 0);  // the byte before the text ends the walk
    c.esi = this->text(k.text, this->text_address + 1);
    c.ecx = k.budget;
    c.eax = 0;
    c.ebx = 0x4444;
    this->run(L::find_fitting_text_tail);
    EXPECT_EQ(c.esi, this->text_address + 1 + k.tail) << k.text << " " << k.budget;
    EXPECT_EQ(c.eax, k.last_width) << k.text << " " << k.budget;
    EXPECT_EQ(this->get(L::fit_width_budget), static_cast<i32>(k.budget));
    EXPECT_EQ(c.ebx, 0x4444u);
  }
}

TEST_F(ClippedTextsDos, TheLineTextDrawsLowCodesAsImagesWithoutBoxOrFrames) {
  using L = Dos;
  auto& c = t.c;
  put(L::line_text_glyph_offset, 10);
  t.poison_registers();
  c.eax = 30;
  c.ebx = 80;
  // The literal is split because the A would otherwise be read as another digit of the hex escape
  // before it.
  c.esi = text("\x01\x19" "Aa{\x85\x90Z");
  const CpuState before = c;
  run(L::draw_text_at_pen);
  expect_registers_kept(before);
  const u32 after_a = 30 + width('A');
  const u32 after_brace = after_a + width('a') + width('{');
  // Codes 1 and 25 are drawn as images 1063 + code and leave the pen where it is, so the A lands
  // on the same spot. The brace moves the pen without an image, and the text ends at 0x90, so the
  // Z is never drawn.
  EXPECT_EQ(drawn(), (std::vector<DrawnGlyph>{{1064, 30, 80},
                                              {1088, 30, 80},
                                              {font_a('A') + 10, 30, 80},
                                              {font_a('a') + 10, after_a, 80},
                                              {2000, after_brace, 77}}));
  EXPECT_EQ(clips, std::vector<Clip>(5, Clip{5, 6, 300, 190}));  // no box
  // Left and top become 0 here as well, although this routine sets no box of its own.
  EXPECT_EQ(clip(), (Clip{0, 0, 300, 190}));
  EXPECT_EQ(get(L::line_text_pen_x), static_cast<i32>(after_brace + 9));
  EXPECT_EQ(get(L::line_text_pen_y), 80);
}

TEST_F(ClippedTextsDos, FontAsLineTextKeepsTheGlyphMapsResults) {
  using L = Dos;
  auto& c = t.c;
  // The font A entry has to reset this offset to 0, which is why the A is expected below without
  // the 10.
  put(L::line_text_glyph_offset, 10);
  // The lookup's own raise of 3 and advance of 9 are used for drawing, giving y 77 and the next x
  // 39, yet the caller's values in these two words must be back afterwards.
  put(L::extra_glyph_raise, 77);
  put(L::extra_glyph_advance, 66);
  c.eax = 30;
  c.ebx = 80;
  c.esi = text("\x85" "A");
  run(L::draw_text_font_a);
  EXPECT_EQ(drawn(), (std::vector<DrawnGlyph>{{2000, 30, 77}, {font_a('A'), 39, 80}}));
  EXPECT_EQ(get(L::extra_glyph_raise), 77);
  EXPECT_EQ(get(L::extra_glyph_advance), 66);
  EXPECT_EQ(get(L::line_text_glyph_offset), 0);
}

}  // namespace
}  // namespace kolv
