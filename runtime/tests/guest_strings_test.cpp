/*
 * Checks the conversions between UTF-8 host text and strings in guest memory: zero-terminated
 * 8-bit and 16-bit text, text ended by a dollar sign, and cutting by code points. Reader tests lay
 * down raw bytes or units and compare the text that comes back; writer tests run the writer and
 * fetch the raw memory, so each direction is checked apart before the round trip joins them. The
 * tables for zero-terminated strings build a new harness per case, so nothing is left over from
 * the case before. The long-string test reuses its memory and depends on the order of its steps.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "guest_harness.h"
#include "cpu/guest_strings.h"

namespace recomp {
namespace {

using testing::GuestHarness;

constexpr u32 at = 0x00500000;

// The address is a u32, so a run that passes 0xFFFFFFFF continues at 0; the test at the top of the
// address space relies on this. No terminator is added.
void put_bytes(CpuState& c, u32 address, const std::vector<u8>& bytes) {
  for (std::size_t i = 0; i < bytes.size(); ++i) wr8(c, address + static_cast<u32>(i), bytes[i]);
}
void put_units(CpuState& c, u32 address, const std::vector<u16>& units) {
  for (std::size_t i = 0; i < units.size(); ++i) wr16(c, address + 2 * static_cast<u32>(i), units[i]);
}
std::vector<u8> get_bytes(CpuState& c, u32 address, std::size_t count) {
  std::vector<u8> out;
  for (std::size_t i = 0; i < count; ++i) out.push_back(rd8(c, address + static_cast<u32>(i)));
  return out;
}
std::vector<u16> get_units(CpuState& c, u32 address, std::size_t count) {
  std::vector<u16> out;
  for (std::size_t i = 0; i < count; ++i) out.push_back(rd16(c, address + 2 * static_cast<u32>(i)));
  return out;
}

TEST(GuestStrings, ReadsEightBitTextAsLatin1) {
  struct Case {
    std::vector<u8> bytes;
    std::string text;
  };
  // Each byte becomes the code point of the same value, so 0xE9 turns into the two UTF-8 bytes C3
  // A9, and 0x80 into U+0080. The 0x41 after a zero shows that reading stops at the first zero.
  const Case cases[] = {
      {{0x41, 0xE9, 0x00}, "A\u00E9"},
      {{0x00, 0x41}, ""},
      {{0x7F, 0x80, 0xBF, 0xC0, 0xFF, 0x00}, "\x7F\u0080\u00BF\u00C0\u00FF"},
      {{0x24, 0x20, 0x0A, 0x00, 0x41}, "$ \n"},
  };
  for (const Case& k : cases) {
    GuestHarness t;
    put_bytes(t.c, at, k.bytes);
    EXPECT_EQ(read_guest_string(t.c, at), k.text);
  }
}

TEST(GuestStrings, ReadsSixteenBitText) {
  struct Case {
    std::vector<u16> units;
    std::string text;
  };
  // Each surrogate unit becomes one question mark, even in a valid pair: D83D DE00 gives two, not
  // one emoji. D7FF and E000, the units on either side of the surrogate range, must come through
  // unchanged.
  const Case cases[] = {
      {{0x0041, 0xD83D, 0xDE00, 0x0000}, "A??"},
      {{0x0000, 0x0041}, ""},
      {{0x007F, 0x0080, 0x07FF, 0x0800, 0x20AC, 0xD7FF, 0xE000, 0xFFFF, 0}, "\x7F\u0080\u07FF\u0800\u20AC\uD7FF\uE000\uFFFF"},
      {{0xD800, 0xDBFF, 0xDC00, 0xDFFF, 0x0042, 0}, "????B"},
  };
  for (const Case& k : cases) {
    GuestHarness t;
    put_units(t.c, at, k.units);
    EXPECT_EQ(read_guest_wide_string(t.c, at), k.text);
  }
}

TEST(GuestStrings, AddressZeroReadsAsEmpty) {
  GuestHarness t;
  // Real text lies at address 0, so the empty results come from the check of the address and not
  // from finding a zero there.
  put_bytes(t.c, 0, {0x41, 0x42, 0x00});
  EXPECT_EQ(read_guest_string(t.c, 0), "");
  EXPECT_EQ(read_guest_wide_string(t.c, 0), "");
}

TEST(GuestStrings, WritesEightBitText) {
  struct Case {
    std::string text;
    std::vector<u8> bytes;  // with the terminator
  };
  // Each code point is cut to its low byte, so U+0100 and U+1F600 write a zero in the middle of
  // the string, and a later read would stop there. U+FFFD is cut in the same way, which is why
  // invalid input shows up as FD.
  const Case cases[] = {
      {"", {0x00}},
      {"A\u20AC", {0x41, 0xAC, 0x00}},  // cut to the low byte, not replaced
      {"\u00E9\u00FF\u0100", {0xE9, 0xFF, 0x00, 0x00}},
      {"\U0001F600!", {0x00, 0x21, 0x00}},
      // Invalid UTF-8: each offending byte is one U+FFFD.
      {"\xFF", {0xFD, 0x00}},
      {"a\x80z", {0x61, 0xFD, 0x7A, 0x00}},
      {"\xC3", {0xFD, 0x00}},                                // cut short at the end
      {"\xC3x", {0xFD, 0x78, 0x00}},                         // continuation missing
      {"\xC0\x80", {0xFD, 0xFD, 0x00}},                      // overlong
      {"\xE2\x82", {0xFD, 0xFD, 0x00}},                      // truncated three-byte form
      {"\xED\xA0\x80", {0xFD, 0xFD, 0xFD, 0x00}},            // encoded surrogate
      {"\xF4\x90\x80\x80", {0xFD, 0xFD, 0xFD, 0xFD, 0x00}},  // above U+10FFFF
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.text);
    GuestHarness t;
    // The area is filled one byte beyond the expected output, so a write past the terminator would
    // change the last 0xEE.
    put_bytes(t.c, at, std::vector<u8>(k.bytes.size() + 1, 0xEE));
    write_guest_string(t.c, at, k.text);
    EXPECT_EQ(get_bytes(t.c, at, k.bytes.size()), k.bytes);
    EXPECT_EQ(rd8(t.c, at + static_cast<u32>(k.bytes.size())), 0xEE);  // nothing past the terminator
  }
}

TEST(GuestStrings, WritesSixteenBitText) {
  struct Case {
    std::string text;
    std::vector<u16> units;  // with the terminator
  };
  const Case cases[] = {
      {"", {0}},
      {"A\u20AC\u00E9", {0x0041, 0x20AC, 0x00E9, 0}},
      {"\uFFFF\uE000", {0xFFFF, 0xE000, 0}},
      {"\U0001F600", {0xF600, 0}},     // cut to 16 bits, no surrogate pair
      {"\U00010041", {0x0041, 0}},
      {"x\x80", {0x0078, 0xFFFD, 0}},  // invalid byte
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.text);
    GuestHarness t;
    put_units(t.c, at, std::vector<u16>(k.units.size() + 1, 0xEEEE));
    write_guest_wide_string(t.c, at, k.text);
    EXPECT_EQ(get_units(t.c, at, k.units.size()), k.units);
    EXPECT_EQ(rd16(t.c, at + 2 * static_cast<u32>(k.units.size())), 0xEEEE);
  }
}

TEST(GuestStrings, EveryLatin1ByteAndEveryBmpUnitRoundTrips) {
  GuestHarness t;
  std::string bytes;
  // Zero is left out because it would end the string.
  for (int b = 1; b < 256; ++b) bytes.push_back(static_cast<char>(b));
  const std::string text = convert_latin1_to_utf8(bytes);
  write_guest_string(t.c, at, text);
  EXPECT_EQ(read_guest_string(t.c, at), text);
  // These bytes carry no terminator of their own; the read ends at the untouched zero memory
  // behind them.
  put_bytes(t.c, at + 0x1000, std::vector<u8>(bytes.begin(), bytes.end()));
  EXPECT_EQ(read_guest_string(t.c, at + 0x1000), text);

  std::vector<u16> units;
  // Surrogates are skipped because they read as question marks and could not be written back.
  for (u32 u = 1; u < 0x10000; ++u)
    if (u < 0xD800 || u > 0xDFFF) units.push_back(static_cast<u16>(u));
  units.push_back(0);
  put_units(t.c, at, units);
  const std::string wide = read_guest_wide_string(t.c, at);
  // The 63488 units with their terminator take 0x1F000 bytes, so a copy 0x40000 further on doesn't
  // overlap them.
  write_guest_wide_string(t.c, at + 0x40000, wide);
  EXPECT_EQ(get_units(t.c, at + 0x40000, units.size()), units);
}

TEST(GuestStrings, DollarStringsStopAtTheDollarOrTheRangesEnd) {
  struct Case {
    u32 first, last;
    std::string text;
  };
  // 4F 4B 24 21 at the base, then "AB" and a zero before the next "$".
  const Case cases[] = {
      {0, 4096, "OK"},
      {1, 4096, "K"},
      {0, 1, "O"},
      {2, 4096, ""},
      {3, 4096, std::string("!AB\0\u00E9", 6)},  // zero bytes are text here
      {3, 5, "!A"},
      {5, 5, ""},
      {6, 2, ""},
  };
  GuestHarness t;
  put_bytes(t.c, at, {0x4F, 0x4B, 0x24, 0x21, 0x41, 0x42, 0x00, 0xE9, 0x24});
  for (const Case& k : cases) {
    SCOPED_TRACE(k.first);
    EXPECT_EQ(read_dollar_string(t.c, at, k.first, k.last), k.text);
  }
}

TEST(GuestStrings, DollarStringWithoutADollarEndsWithTheRange) {
  GuestHarness t;
  // There are more bytes than the range covers, so the length of 4096 can come from nothing but
  // the range.
  put_bytes(t.c, at, std::vector<u8>(5000, 'x'));
  EXPECT_EQ(read_dollar_string(t.c, at, 0, 4096), std::string(4096, 'x'));
}

TEST(GuestStrings, ConvertsLatin1ByteByByte) {
  EXPECT_EQ(convert_latin1_to_utf8(""), "");
  EXPECT_EQ(convert_latin1_to_utf8("A\xE9"), "A\u00E9");
  // The explicit lengths keep the leading zero byte in both strings. The result has 6 bytes: two
  // stay single, two become pairs.
  EXPECT_EQ(convert_latin1_to_utf8(std::string("\0\x7F\x80\xFF", 4)), std::string("\0\x7F\u0080\u00FF", 6));
  std::string all;
  for (int b = 0; b < 256; ++b) all.push_back(static_cast<char>(b));
  EXPECT_EQ(convert_latin1_to_utf8(all).size(), 128u + 2 * 128u);
}

TEST(GuestStrings, FirstCharsCountCodePoints) {
  struct Case {
    std::string text;
    std::size_t n;
    std::string first, rest;
  };
  const std::string mixed = "a\u00E9\u20AC\U0001F600z";  // 1, 2, 3, 4 and 1 bytes
  // The first part and the rest together give back the input, and a count beyond the end takes
  // everything. Invalid bytes count singly, so the cut-off sequence E2 82 uses up two characters.
  const Case cases[] = {
      {"", 0, "", ""},
      {"", 5, "", ""},
      {"hello", 0, "", "hello"},
      {"hello", 5, "hello", ""},
      {"hello", 80, "hello", ""},
      {mixed, 1, "a", "\u00E9\u20AC\U0001F600z"},
      {mixed, 2, "a\u00E9", "\u20AC\U0001F600z"},
      {mixed, 3, "a\u00E9\u20AC", "\U0001F600z"},
      {mixed, 4, "a\u00E9\u20AC\U0001F600", "z"},
      {"\xFF\xC3\xA9x", 1, "\xFF", "\xC3\xA9x"},   // an invalid byte is one character
      {"\xE2\x82x", 2, "\xE2\x82", "x"},
      {"\xC3\xA9\xC3", 2, "\xC3\xA9\xC3", ""},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.text + " / " + std::to_string(k.n));
    EXPECT_EQ(take_first_chars(k.text, k.n), k.first);
    EXPECT_EQ(skip_first_chars(k.text, k.n), k.rest);
  }
}

TEST(GuestStrings, VeryLongStrings) {
  GuestHarness t;
  constexpr u32 length = 4u << 20;
  constexpr u32 base = 0x21000000;

  // Megabytes of text, then its terminator.
  const std::string ascii(length, 'k');
  write_guest_string(t.c, base, ascii);
  EXPECT_EQ(rd8(t.c, base + length), 0);
  EXPECT_EQ(read_guest_string(t.c, base), ascii);

  // This overwrites the text but not the zero at base + length that write_guest_string left, and
  // the read below needs that zero to stop.
  put_bytes(t.c, base, std::vector<u8>(length, 0xE9));
  const std::string accented = read_guest_string(t.c, base);
  ASSERT_EQ(accented.size(), 2u * length);
  EXPECT_EQ(accented.substr(2 * length - 4), "\u00E9\u00E9");
  EXPECT_EQ(take_first_chars(accented, length - 1).size(), 2u * (length - 1));
  EXPECT_EQ(skip_first_chars(accented, length - 1), "\u00E9");

  std::string euros;
  // Half as many characters at two bytes each put the 16-bit terminator at base + length again.
  for (u32 i = 0; i < length / 2; ++i) euros += "\u20AC";
  write_guest_wide_string(t.c, base, euros);
  EXPECT_EQ(rd16(t.c, base + length), 0);
  EXPECT_EQ(read_guest_wide_string(t.c, base), euros);
}

// A string that starts at address 0 reads as empty, but one that wraps into it goes on: "ABC" from
// 0xFFFFFFFE has its C at 0 and its terminator at 1.
TEST(GuestStrings, StringsAtTheTopOfTheAddressSpaceWrapToZero) {
  GuestHarness t;
  write_guest_string(t.c, 0xFFFFFFFEu, "ABC");
  EXPECT_EQ(get_bytes(t.c, 0xFFFFFFFEu, 5), (std::vector<u8>{'A', 'B', 'C', 0, 0}));
  EXPECT_EQ(rd8(t.c, 0), 'C');
  EXPECT_EQ(read_guest_string(t.c, 0xFFFFFFFEu), "ABC");

  write_guest_wide_string(t.c, 0xFFFFFFFCu, "xyz");
  EXPECT_EQ(rd16(t.c, 0), 'z');
  EXPECT_EQ(read_guest_wide_string(t.c, 0xFFFFFFFCu), "xyz");

  put_bytes(t.c, 0xFFFFFFFEu, {'O', 'K', '$'});
  // The range counts from the base, so it crosses the wrap too and finds the dollar sign at
  // address 0.
  EXPECT_EQ(read_dollar_string(t.c, 0xFFFFFFFEu, 0, 4096), "OK");
}

}  // namespace
}  // namespace recomp
