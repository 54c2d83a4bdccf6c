// The picture screens' texts: the three screen fonts drawn and measured, the
// clock text, fixed-width numbers, the label lists and the number tables.
#include <string>

#include "screen_text_fixture.h"

namespace kolv {
namespace {

namespace kept = recomp::testing::kept_registers;
using testing::DrawnGlyph;
using testing::MappedGlyph;

// Fixture of the drawing and measuring tests. Its width tables have different entries for each
// glyph, so a wrong index changes the pen position and not just the image.
template <class L>
class ScreenTexts : public testing::ScreenTextTest<L> {
 protected:
  // With empty maps each code is reported as unmapped, so plain characters go through the fonts'
  // own index rules. A test that needs mapped codes sets its own map later.
  ScreenTexts() {
    this->distinct_screen_widths();
    this->glyph_map(L::lookup_extended_glyph_large, {}, 3);
    this->glyph_map(L::lookup_extended_glyph_small, {}, 3);
  }
  u32 large_width(u32 index) { return this->byte(L::large_glyph_widths + index); }
  u32 small_width(u32 index) { return this->byte(L::small_glyph_widths + index); }
};
TYPED_TEST_SUITE(ScreenTexts, testing::Releases);
using ScreenTextsWin = ScreenTexts<Win>;

constexpr int space = -2;  // no glyph, the pen moves by 10

// All three fonts run over the same text, with one index per character. Letters ignore case, z
// being 25, and digits start at 26, so 9 is 35. The punctuation is where the fonts differ.
TYPED_TEST(ScreenTexts, EachFontDrawsItsGlyphsAndMovesThePenByWidthPlus3) {
  using L = TypeParam;
  auto& c = this->t.c;
  struct Case {
    recomp::Routine routine;
    u32 base, widths;
    std::vector<int> indices;  // by character of the text; -1 skipped
    u16 offset_used;           // the glyph offset the routine adds and leaves
  };
  const std::string text = "Az9.,?\":-{ B";
  // The hyphen is skipped by the large font but is image 42 in the small one and 43 in the
  // variant. The variant's question mark, quote and colon also stand one place further on.
  const Case cases[] = {
      {L::draw_screen_text_large, L::large_screen_font_base, L::large_glyph_widths,
       {0, 25, 35, 36, 37, 38, 39, 41, -1, -1, space, 1}, 0},
      {L::draw_screen_text_small, L::small_screen_font_base, L::small_glyph_widths,
       {0, 25, 35, 36, 37, 38, 39, 41, 42, -1, space, 1}, 0},
      {L::draw_screen_text_variant, L::variant_screen_font_base, L::small_glyph_widths,
       {0, 25, 35, 36, 37, 39, 40, 42, 43, -1, space, 1}, 44},
  };
  for (const Case& k : cases) {
    this->t.forget_calls();
    this->put(L::glyph_image_offset, 44);  // the large and small fonts clear it
    c.esi = this->text(text);
    // Both registers carry something in the upper half, which has to reach the image slot
    // unchanged. In the large font A is 20 wide, so the next glyph starts at 0x00030010 + 23 =
    // 0x00030027.
    c.eax = 0x00030010;
    c.ebx = 0x00020040;
    this->run(k.routine);
    std::vector<DrawnGlyph> expected;
    u32 x = 0x00030010;
    for (const int index : k.indices) {
      if (index == space) x += 10;
      // Both negative marks draw nothing; only the space has moved the pen before this point.
      if (index < 0) continue;
      expected.push_back({k.base + static_cast<u32>(index) + k.offset_used, x, 0x00020040});
      x += this->byte(k.widths + static_cast<u32>(index)) + 3u;
    }
    EXPECT_EQ(this->drawn(), expected) << std::hex << k.routine.address;
    EXPECT_EQ(c.eax, x);
    EXPECT_EQ(c.ebx, 0x00020040u);
    // ESI ends one past the zero byte, which the list routines need in order to find their next
    // entry.
    EXPECT_EQ(c.esi, this->text_address + text.size() + 1);
    EXPECT_EQ(this->get(L::glyph_image_offset), k.offset_used);
  }
  // The variant font asks no glyph map.
  EXPECT_TRUE(this->calls_of(L::lookup_extended_glyph_small).empty());
}

// Starts the pen just below a word's limit to see where a carry goes. For \"A\", 0xFFFE + 3 wraps
// to 0x0001 in AX and the upper half stays 5. For \" A\", the 10 carries into the upper half and
// gives 0x00060008 first, then the glyph's 3 and width follow.
TYPED_TEST(ScreenTexts, TheGlyphsThreeIsAddedToAxAloneTheSpacesTenToEax) {
  using L = TypeParam;
  auto& c = this->t.c;
  struct Case {
    const char* text;
    u32 x, pen;
  };
  const u32 a = this->large_width(0);
  for (const Case k : {Case{"A", 0x0005FFFE, 0x00050001 + a}, Case{" A", 0x0005FFFE, 0x0006000B + a},
                       Case{"", 0x0005FFFE, 0x0005FFFE}}) {
    c.esi = this->text(k.text);
    c.eax = k.x;
    this->run(L::draw_screen_text_large);
    EXPECT_EQ(c.eax, k.pen) << k.text;
  }
}

TYPED_TEST(ScreenTexts, MappedCodesAreRaisedUnmappedHighCodesEndTheLargeAndSmallTexts) {
  using L = TypeParam;
  auto& c = this->t.c;
  struct Case {
    recomp::Routine routine, lookup;
    u32 base, widths;
  };
  for (const Case k : {Case{L::draw_screen_text_large, L::lookup_extended_glyph_large, L::large_screen_font_base,
                            L::large_glyph_widths},
                       Case{L::draw_screen_text_small, L::lookup_extended_glyph_small, L::small_screen_font_base,
                            L::small_glyph_widths}}) {
    // The ampersand is an ordinary character, yet its mapped image is drawn: the map is asked
    // before the font's own rules.
    this->glyph_map(k.lookup, {{0x85, 6402, 5, 11}, {'&', 6403, 0, 9}}, 3);
    this->t.forget_calls();
    // The literal is split because a hex escape takes in all hex digits that follow, and B is one
    // of them.
    c.esi = this->text("\x85&A\x90" "B");
    c.eax = 100;
    c.ebx = 60;
    this->run(k.routine);
    const u32 a = this->byte(k.widths);
    // Code 0x85 is drawn 5 higher, at y 55, and moves the pen by its own 11 to 111. The ampersand
    // moves it by 9 to 120. No extra 3 is added for mapped codes.
    EXPECT_EQ(this->drawn(), (std::vector<DrawnGlyph>{{6402, 100, 55}, {6403, 111, 60}, {k.base, 120, 60}}));
    EXPECT_EQ(c.eax, 120 + a + 3);
    EXPECT_EQ(c.esi, this->text_address + 4);  // past the code 0x90 that ended the text
    // One question for each code read, the ending 0x90 included; the B behind it is never reached.
    EXPECT_EQ(this->calls_of(k.lookup).size(), 4u);
  }
}

// Code 0x81 has an image of its own, drawn 4 higher and without the glyph offset, and moves the
// pen by 13. Unlike in the other fonts, 0x90 and 0x85 don't end the text, so ESI gets past all
// four codes and the zero.
TYPED_TEST(ScreenTexts, TheVariantFontDrawsItsSignAndSkipsOtherHighCodes) {
  using L = TypeParam;
  auto& c = this->t.c;
  this->put(L::glyph_image_offset, 88);
  c.esi = this->text("\x81\x90" "A\x85");
  c.eax = 100;
  c.ebx = 60;
  c.ecx = 0;
  this->run(L::draw_screen_text_variant);
  EXPECT_EQ(this->drawn(), (std::vector<DrawnGlyph>{{L::variant_screen_sign_image, 100, 56},
                                                    {L::variant_screen_font_base + 88, 113, 60}}));
  EXPECT_EQ(c.eax, 113 + this->small_width(0) + 3);
  EXPECT_EQ(c.esi, this->text_address + 5);
  EXPECT_EQ(this->get(L::glyph_image_offset), 88);
}

// Measuring must leave the upper half of EAX and all of EBX alone, and it draws nothing.
TYPED_TEST(ScreenTexts, MeasuringCountsWidthsPlus3SpacesAndMappedCodesAtFixedWidths) {
  using L = TypeParam;
  auto& c = this->t.c;
  this->glyph_map(L::lookup_extended_glyph_large, {{0x85, 6402, 5, 11}}, 3);
  this->glyph_map(L::lookup_extended_glyph_small, {{0x85, 6473, 4, 9}}, 3);
  struct Case {
    bool large;
    std::string text;
    u32 width, length;  // bytes read, the ending one included
  };
  const u32 la = this->large_width(0), lb = this->large_width(1), sa = this->small_width(0),
            sb = this->small_width(1);
  // For \"A- b\" the large font counts 23 + 0 + 10 + 24 = 57. The totals 32 and 16 with code 0x85
  // aren't the advances 11 and 9 that the maps give. An unmapped 0x90 ends the text after two
  // bytes.
  const Case cases[] = {
      {true, "A- b", la + 3 + 0 + 10 + lb + 3, 5},  // no hyphen in the large font
      {false, "A- b", sa + 3 + 0 + 10 + sb + 3, 5},  // counted 0 though the small font draws it
      {true, "\x85{", 32, 3},
      {false, "\x85{", 16, 3},
      {true, "", 0, 1},
      {false, "A\x90" "B", sa + 3, 2},
  };
  for (const Case& k : cases) {
    c.esi = this->text(k.text);
    c.eax = 0xABCD1234;
    c.ebx = 0x5555;
    this->run(k.large ? L::measure_screen_text_large : L::measure_screen_text_small);
    EXPECT_EQ(c.eax, 0xABCD0000 | k.width) << k.text;
    EXPECT_EQ(this->get(L::text_width_accumulator), k.width);
    EXPECT_EQ(c.esi, this->text_address + k.length);
    EXPECT_EQ(c.ebx, 0x5555u);
  }
  EXPECT_TRUE(this->drawn().empty());
}

// Enters the small routine in the middle, at the point where a mapped glyph is ready to be drawn.
TEST_F(ScreenTextsWin, TheExtendedGlyphLabelDrawsThenPopsTheSavedRegistersAndGoesOn) {
  using L = Win;
  auto& c = t.c;
  put(L::glyph_image_offset, 44);  // not cleared from this label
  put(L::extra_glyph_advance, 12);
  const u32 text_b = text("B");
  // What the small routine's PUSHAD saved, and its caller's return address.
  const u32 saved[] = {recomp::testing::sentinel_return_address, /*eax*/ 100, /*ecx*/ 7, /*edx*/ 8, /*ebx*/ 50,
                       /*esp*/ 0, /*ebp*/ 9, /*esi*/ text_b};
  for (const u32 v : saved) recomp::push32(c, v);
  c.eax = 95;
  c.ebx = 45;
  c.ecx = 6555;
  ASSERT_TRUE(t.run(L::small_text_extended_draw.address));
  EXPECT_EQ(c.esp, recomp::testing::initial_stack_pointer);
  // The mapped image is drawn at the current 95 and 45. The pen then goes on from the saved 100
  // plus the advance 12, at the saved y 50, and B is drawn with the offset 44 still added.
  EXPECT_EQ(drawn(), (std::vector<DrawnGlyph>{{6555, 95, 45}, {L::small_screen_font_base + 1 + 44, 112, 50}}));
  EXPECT_EQ(c.eax, 112 + small_width(1) + 3);
  EXPECT_EQ(get(L::glyph_image_offset), 44);
}

// A jump to one of these addresses has to end in a panic with a message instead of running on.
TEST_F(ScreenTextsWin, TheAddressesInsideInstructionsStopTheGame) {
  for (const recomp::Routine r : {Win::small_text_inner_474e45, Win::variant_text_inner_474f01})
    EXPECT_NE(recomp::testing::panic_message([&] { t.run(r.address); }), "") << std::hex << r.address;
}

// Only CX is split, so 0x10000 gives zeros and 0xABCD0E10 counts as 3600. 65535 is 18 hours with
// 735 seconds left, which are 12 minutes and 15 seconds.
TYPED_TEST(ScreenTexts, SecondsSplitIntoHoursMinutesAndSecondsOfTheLowHalf) {
  using L = TypeParam;
  auto& c = this->t.c;
  struct Case {
    u32 ecx;
    u16 hours, minutes, seconds;
  };
  for (const Case k : {Case{3725, 1, 2, 5}, Case{65535, 18, 12, 15}, Case{0x10000, 0, 0, 0},
                       Case{0xABCD0E10, 1, 0, 0}, Case{59, 0, 0, 59}}) {
    c.ecx = k.ecx;
    // All bits are set beforehand, so the checks show that the upper half of EAX comes from ECX
    // and that EBX and EDX are written in full.
    c.eax = c.ebx = c.edx = 0xFFFFFFFF;
    c.esi = 0x1111;
    this->run(L::split_seconds_hms);
    const u32 upper = k.ecx & 0xFFFF0000;
    EXPECT_EQ(c.ecx, upper | k.hours) << k.ecx;
    EXPECT_EQ(c.eax, upper | k.minutes) << k.ecx;
    EXPECT_EQ(c.ebx, u32{k.seconds});
    EXPECT_EQ(c.edx, u32{k.seconds});
    EXPECT_EQ(c.esi, 0x1111u);
  }
}

TYPED_TEST(ScreenTexts, TheClockTextHasOneHourDigitAndTwoOfMinutesAndSeconds) {
  using L = TypeParam;
  auto& c = this->t.c;
  struct Case {
    u32 seconds;
    std::string text;
  };
  // Ten hours lose their tens digit: 36000 gives 0:00:00, and 65535, which is 18:12:15, gives
  // 8:12:15. The stored hours keep the full 18.
  for (const Case& k : {Case{3725, "1:02:05"}, Case{36000, "0:00:00"}, Case{65535, "8:12:15"}}) {
    this->t.forget_calls();
    this->t.poison_registers();
    c.ecx = k.seconds;
    c.eax = 40;
    c.ebx = 150;
    const CpuState before = c;
    this->run(L::draw_time_hms);
    this->expect_registers_kept(before);
    std::string stored;
    for (u32 i = 0; i < 8; ++i) stored += static_cast<char>(this->byte(L::time_text + i));
    EXPECT_EQ(stored, k.text + std::string(1, '\0'));
    // Drawn at the caller's position in the small font: digits from index
    // 26, colons at 41.
    std::vector<DrawnGlyph> expected;
    // The 1 is index 27 and 97 wide, so the colon follows at 40 + 100 = 140.
    u32 x = 40;
    for (const char ch : k.text) {
      const u32 index = ch == ':' ? 41 : 26 + (ch - '0');
      expected.push_back({L::small_screen_font_base + index, x, 150});
      x += this->small_width(index) + 3;
    }
    EXPECT_EQ(this->drawn(), expected) << k.seconds;
    EXPECT_EQ(this->get(L::time_split_seconds), k.seconds % 60);
    EXPECT_EQ(this->get(L::time_split_hours), k.seconds / 3600);
  }
}

// The lowest digits are kept and the front is filled with zeros: 1234567 gives 4567 in four places
// and 001234567 in nine. The value is unsigned, and a count of 0 writes nothing.
TYPED_TEST(ScreenTexts, DecimalDigitsFillExactlyTheCountGivenAndKeepEveryRegister) {
  using L = TypeParam;
  auto& c = this->t.c;
  struct Case {
    u32 value;
    u16 count;
    std::string digits;
  };
  constexpr u32 destination = 0x00710010;
  for (const Case& k : {Case{1234567, 4, "4567"}, Case{1234567, 9, "001234567"}, Case{0xFFFFFFFF, 10, "4294967295"},
                        Case{42, 10, "0000000042"}, Case{7, 1, "7"}, Case{5, 0, ""}}) {
    // Marks two bytes before the destination and several behind it. No ending zero may be written,
    // so the byte after the last digit must still be a mark.
    for (u32 i = 0; i < 16; ++i) this->set_byte(destination - 2 + i, '#');
    this->t.poison_registers();
    c.edx = k.value;
    // The count is in CX alone; the upper half is filled to show that it is ignored.
    c.ecx = 0xABCD0000u | k.count;
    c.edi = destination;
    const CpuState before = c;
    this->run(L::write_decimal_digits);
    this->expect_registers_kept(before);
    std::string written;
    for (u32 i = 0; i < 14; ++i) written += static_cast<char>(this->byte(destination - 2 + i));
    EXPECT_EQ(written, "##" + k.digits + std::string(12 - k.digits.size(), '#')) << k.count;
  }
}

// The list and table routines with the text routines as stubs that keep EBX
// and leave ESI past the text's zero byte and EAX at 0x7777.
template <class L>
class ScreenLists : public ScreenTexts<L> {
 protected:
  ScreenLists() {
    for (const recomp::Routine r : {L::draw_screen_text_large, L::draw_screen_text_small}) {
      this->stub(r, keeping(kept::ebx, [this](CpuState& c) {
                   const StubCall& call = this->t.calls().back();
                   std::string text;
                   u32 at = call.esi;
                   while (this->byte(at) != 0) text += static_cast<char>(this->byte(at++));
                   // Position words are compared without their upper halves, so these tests say
                   // nothing about what a list routine leaves there.
                   drawn_texts.push_back({call.address == L::draw_screen_text_large.address, call.eax & 0xFFFF,
                                          call.ebx & 0xFFFF, text});
                   // The list routines walk on from here: the next entry begins right behind the
                   // zero byte.
                   c.esi = at + 1;
                   // A pen position that matches no expected x, so a routine that went on from the
                   // returned EAX would be noticed.
                   c.eax = 0x7777;
                 }));
    }
  }
  using StubCall = recomp::testing::StubCall;
  struct DrawnText {
    bool large;
    u32 x, y;
    std::string text;
    bool operator==(const DrawnText&) const = default;
  };
  std::vector<DrawnText> drawn_texts;

  // Writes list entries {x, y, text} from `at`, then the end word.
  void write_list(u32 at, const std::vector<std::pair<std::pair<u16, u16>, std::string>>& entries) {
    // Entries are packed without padding. \"SCORE\" takes 4 + 5 + 1 = 10 bytes, and the end word
    // stands where the next x would be.
    for (const auto& [position, text] : entries) {
      this->set_word(at, position.first);
      this->set_word(at + 2, position.second);
      this->text(text, at + 4);
      at += 4 + static_cast<u32>(text.size()) + 1;
    }
    this->set_word(at, 0xFFFF);
  }
};
TYPED_TEST_SUITE(ScreenLists, testing::Releases);

TYPED_TEST(ScreenLists, EachListDrawsLargeTextsAtMinusXAndSmallOnesWithTheSuffix) {
  using L = TypeParam;
  this->text("/5", L::list_suffix_text);
  struct Case {
    recomp::Routine routine;
    recomp::Global<u32> pointer;
  };
  for (const Case k : {Case{L::draw_text_list_a, L::text_list_pointer_a}, Case{L::draw_text_list_b, L::text_list_pointer_b},
                       Case{L::draw_text_list_c, L::text_list_pointer_c}}) {
    this->drawn_texts.clear();
    // Each routine gets a list at an address worked out from its own, and only its own pointer is
    // set to it.
    const u32 list = 0x00720000 + (k.routine.address & 0xFFF) * 16;
    // 0xFFF0 is -16 as a signed word: a negative x asks for the large font at 16, without a
    // suffix. An x of 0 already means small. Each small text is followed by the suffix at x 212 on
    // the same line, even when the text is empty.
    this->write_list(list, {{{0xFFF0, 20}, "SCORE"}, {{0, 30}, "KILLS"}, {{95, 40}, ""}});
    this->put(k.pointer, list);
    this->run(k.routine);
    using T = typename ScreenLists<L>::DrawnText;
    EXPECT_EQ(this->drawn_texts, (std::vector<T>{{true, 16, 20, "SCORE"},
                                                 {false, 0, 30, "KILLS"},
                                                 {false, 212, 30, "/5"},
                                                 {false, 95, 40, ""},
                                                 {false, 212, 40, "/5"}}))
        << std::hex << k.routine.address;
  }
}

TYPED_TEST(ScreenLists, EachNumberTableDrawsItsValuesWithTheirDigitCounts) {
  using L = TypeParam;
  constexpr u32 values = 0x00730000;
  // The two values are neighbouring words. Read as a doubleword, the first would be 80871466 and
  // end in 466 instead of 042.
  this->set_word(values, 42);
  this->set_word(values + 2, 1234);
  struct Case {
    recomp::Routine routine;
    u32 table;
  };
  for (const Case k : {Case{L::draw_number_table_a, L::number_table_a}, Case{L::draw_number_table_b, L::number_table_b},
                       Case{L::draw_number_table_c, L::number_table_c}}) {
    // An empty table first, then one of two entries.
    this->drawn_texts.clear();
    this->set_word(k.table, 0xFFFF);
    this->run(k.routine);
    EXPECT_TRUE(this->drawn_texts.empty());
    // Each entry is x, y and the number of digits, then a pointer to the value, 10 bytes in all.
    // The sign of x chooses the font as in the lists. 1234 with two digits is drawn as 34.
    const u16 entries[][3] = {{0xFFF0, 50, 3}, {7, 60, 2}};
    for (u32 i = 0; i < 2; ++i) {
      const u32 entry = k.table + 10 * i;
      for (u32 w = 0; w < 3; ++w) this->set_word(entry + 2 * w, entries[i][w]);
      this->set_dword(entry + 6, values + 2 * i);
    }
    this->set_word(k.table + 20, 0xFFFF);
    this->run(k.routine);
    using T = typename ScreenLists<L>::DrawnText;
    EXPECT_EQ(this->drawn_texts, (std::vector<T>{{true, 16, 50, "042"}, {false, 7, 60, "34"}}))
        << std::hex << k.routine.address;
  }
}

}  // namespace
}  // namespace kolv
