/*
 * Checks guest routines that turn 16 GUID bytes into braced text and back, compare GUIDs, and
 * change text between wide and narrow. The fixture's constructor fills the guest's byte map, digit
 * table and default character, and puts small models in place of the two Windows conversions. A
 * test then writes its input at fixed guest addresses, calls a routine, and reads back guest
 * memory and the recorded calls.
 */
#include "network_setup_fixture.h"

namespace kolv::testing {
namespace {

constexpr u32 guid_a = 0x00600000, guid_b = 0x00600040, wide_text = 0x00600100, narrow_text = 0x00600200;
constexpr u32 guid_failed = 0x80004005;
// An entry is either the index of the GUID byte to print next or 45, the code of '-'. Indices end
// at 15, so the two cannot be confused. The leading 3, 2, 1, 0 makes bytes 10 11 12 13 print as
// 13121110.
constexpr u8 standard_map[20] = {3, 2, 1, 0, 45, 5, 4, 45, 7, 6, 45, 8, 9, 45, 10, 11, 12, 13, 14, 15};

class GuidTextTest : public NetworkSetupTest {
 protected:
  GuidTextTest() {
    for (u32 i = 0; i < 20; ++i) wr8(t.c, L::guid_text_byte_map + i, standard_map[i]);
    const char* digits = "0123456789ABCDEF";
    for (u32 i = 0; i < 16; ++i) wr16(t.c, L::guid_text_digits + 2 * i, static_cast<u16>(digits[i]));
    wr8(t.c, L::guid_text_default_character, '?');
    wr8(t.c, L::guid_text_default_character + 1, 0);
    // The runtime's conversions: low bytes out, bytes widened, up to the terminator.
    stub_import(L::import_WideCharToMultiByte, "WideCharToMultiByte", 8, [](CpuState& c) {
      const u32 source = recomp::stack_argument(c, 3), destination = recomp::stack_argument(c, 5);
      const u32 size = recomp::stack_argument(c, 6);
      u32 n = 0;
      // ch starts at 1 so that the loop is entered. The terminator is copied and counted before
      // the loop ends, so "Abc" answers 4; if size runs out first, no terminator is written.
      for (u16 ch = 1; ch != 0 && n < size; ++n) {
        ch = rd16(c, source + 2 * n);
        wr8(c, destination + n, static_cast<u8>(ch));
      }
      c.eax = n;
    });
    stub_import(L::import_MultiByteToWideChar, "MultiByteToWideChar", 6, [](CpuState& c) {
      const u32 source = recomp::stack_argument(c, 3), destination = recomp::stack_argument(c, 5);
      const u32 size = recomp::stack_argument(c, 6);
      u32 n = 0;
      for (u8 ch = 1; ch != 0 && n < size; ++n) {
        ch = rd8(c, source + n);
        wr16(c, destination + 2 * n, ch);
      }
      c.eax = n;
    });
  }
  void wide(u32 address, const std::string& s) {
    // The bound includes s.size(), so the terminator is written too and an empty string still
    // stores one zero word.
    for (size_t i = 0; i <= s.size(); ++i)
      wr16(t.c, address + 2 * static_cast<u32>(i), i < s.size() ? static_cast<u8>(s[i]) : 0);
  }
  std::string wide(u32 address) {
    std::string out;
    for (u32 i = 0; i < 100; ++i) {
      const u16 ch = rd16(t.c, address + 2 * i);
      if (ch == 0) break;
      out.push_back(static_cast<char>(ch));
    }
    return out;
  }
  // Sixteen consecutive values make every byte different, so a swapped or repeated byte shows up
  // in a comparison.
  void guid(u32 address, u8 first) {
    for (u32 i = 0; i < 16; ++i) wr8(t.c, address + i, static_cast<u8>(first + i));
  }
  std::vector<u8> bytes(u32 address) {
    std::vector<u8> out;
    for (u32 i = 0; i < 16; ++i) out.push_back(rd8(t.c, address + i));
    return out;
  }
};

TEST_F(GuidTextTest, AGuidBecomesItsBracedTextAndReadsBack) {
  guid(guid_a, 0x10);
  // The marker fills more words than the text needs, so a write past the terminator is noticed.
  for (u32 i = 0; i < 45; ++i) wr16(t.c, wide_text + 2 * i, 0xEEEE);
  // 38 counts 32 digits, 4 dashes and 2 braces, but not the terminator.
  EXPECT_EQ(call(L::guid_to_text, {guid_a, wide_text}), 38u);
  EXPECT_EQ(wide(wide_text), "{13121110-1514-1716-1819-1A1B1C1D1E1F}");
  EXPECT_EQ(rd16(t.c, wide_text + 2 * 38), 0u);
  EXPECT_EQ(rd16(t.c, wide_text + 2 * 39), 0xEEEEu);  // 39 characters, nothing more
  EXPECT_EQ(call(L::text_to_guid, {wide_text, guid_b}), 0u);
  EXPECT_EQ(bytes(guid_b), bytes(guid_a));
  // Recorded arguments count from 0 while stack_argument counts from 1, so arguments[5] is the
  // size that the stub reads as argument 6.
  EXPECT_EQ(calls_to("WideCharToMultiByte")[0].arguments[5], 64u);
  EXPECT_EQ(calls_to("WideCharToMultiByte")[0].arguments[3], 0xFFFFFFFFu);
  EXPECT_EQ(calls_to("WideCharToMultiByte")[0].arguments[6], L::guid_text_default_character);
}

TEST_F(GuidTextTest, TextsParseWithOrWithoutDashesInEitherCase) {
  guid(guid_a, 0x10);
  struct Case {
    const char* text;
    u32 result;
    bool zeroed;  // the GUID cleared; else unchanged when failed
  };
  // A text of the wrong length after a good start clears the GUID, while one without the opening
  // brace, or an empty one, leaves it as it was.
  const Case cases[] = {
      {"{13121110-1514-1716-1819-1A1B1C1D1E1F}", 0, false},
      {"{131211101514171618191A1B1C1D1E1F}", 0, false},
      {"{13121110-1514-1716-1819-1a1b1c1d1e1f}", 0, false},
      {"{13121110-1514-1716-1819-1A1B1C1D1E1F0}", guid_failed, true},
      {"{13121110-1514-1716-1819-1A1B1C1D1E1}", guid_failed, true},
      {"13121110-1514-1716-1819-1A1B1C1D1E1F}", guid_failed, false},
      {"", guid_failed, false},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.text);
    // A pattern that is neither zero nor the expected GUID tells a cleared result from an
    // untouched one.
    guid(guid_b, 0x70);
    wide(wide_text, k.text);
    EXPECT_EQ(call(L::text_to_guid, {wide_text, guid_b}), k.result);
    if (k.result == 0) {
      EXPECT_EQ(bytes(guid_b), bytes(guid_a));
    } else if (k.zeroed) {
      EXPECT_EQ(bytes(guid_b), std::vector<u8>(16, 0));
    } else {
      // guid_a is borrowed to hold the untouched pattern, then restored, because successful cases
      // compare against it.
      guid(guid_a, 0x70);
      EXPECT_EQ(bytes(guid_b), bytes(guid_a));
      guid(guid_a, 0x10);
    }
  }
  // Characters that are no digits read as 0.
  wide(wide_text, "{1312111G-1514-1716-1819-1A1B1C1D1E1F}");
  // The pair "1G" reads as 1 * 16 + 0 = 0x10. It is the fourth pair of a reversed group, so it
  // lands in byte 0.
  EXPECT_EQ(call(L::text_to_guid, {wide_text, guid_b}), 0u);
  EXPECT_EQ(rd8(t.c, guid_b), 0x10u);
}

TEST_F(GuidTextTest, GuidsAreEqualOnlyInAllSixteenBytes) {
  guid(guid_a, 0x10);
  EXPECT_EQ(call(L::guids_equal, {guid_a, guid_a}), 1u);
  for (u32 i = 0; i < 16; ++i) {
    guid(guid_b, 0x10);
    // The pattern runs from 0x10 to 0x1F, so 0xFF differs from the original byte at every
    // position.
    wr8(t.c, guid_b + i, 0xFF);
    EXPECT_EQ(call(L::guids_equal, {guid_a, guid_b}), 0u) << i;
  }
}

TEST_F(GuidTextTest, DigitValuesAndByteRuns) {
  // '/' and ':' are the neighbours of the decimal digits, 'g' and 'G' follow the last hex letters,
  // and 0xB1 is '1' with its high bit set.
  const std::pair<u8, u32> digits[] = {{'0', 0}, {'9', 9}, {'a', 10}, {'f', 15}, {'A', 10}, {'F', 15},
                                       {'g', 0}, {'G', 0}, {'/', 0}, {':', 0}, {0xB1, 0}, {'-', 0}};
  for (auto [ch, value] : digits) {
    wr8(t.c, narrow_text, ch);
    EXPECT_EQ(call(L::hex_digit_value, {narrow_text}), value) << int{ch};
  }
  constexpr u32 cursor = 0x00600300, out = 0x00600310;
  recomp::write_guest_string(t.c, narrow_text, "-12-34");
  // A count of 0 or -1 must move neither the cursor nor write any output.
  for (u32 count : {0u, 0xFFFFFFFFu}) {
    wr32(t.c, cursor, narrow_text);
    wr32(t.c, out, 0xAAAAAAAA);
    call(L::parse_hex_bytes, {out, cursor, count, 1});
    EXPECT_EQ(rd32(t.c, cursor), narrow_text);
    EXPECT_EQ(rd32(t.c, out), 0xAAAAAAAAu);
  }
  for (u32 reverse : {0u, 1u}) {
    wr32(t.c, cursor, narrow_text);
    call(L::parse_hex_bytes, {out, cursor, 2, reverse});
    // The cursor passes two dashes and four digits, six characters for two bytes.
    EXPECT_EQ(rd32(t.c, cursor), narrow_text + 6);
    EXPECT_EQ(rd8(t.c, out), reverse ? 0x34u : 0x12u);
    EXPECT_EQ(rd8(t.c, out + 1), reverse ? 0x12u : 0x34u);
  }
}

TEST_F(GuidTextTest, TheWidthConversionsPassTheirBuffers) {
  recomp::write_guest_string(t.c, narrow_text, "Abc");
  EXPECT_EQ(call(L::narrow_to_wide, {wide_text, narrow_text, 39}), 4u);
  EXPECT_EQ(wide(wide_text), "Abc");
  const StubCall widen = calls_to("MultiByteToWideChar").at(0);
  EXPECT_EQ(std::vector<u32>(widen.arguments, widen.arguments + 6),
            (std::vector<u32>{0, 0, narrow_text, 0xFFFFFFFF, wide_text, 39}));
  // Taken before the call, so that the last expected pointer can be given relative to the caller's
  // stack.
  const u32 esp = t.c.esp;
  EXPECT_EQ(call(L::wide_to_narrow, {narrow_text + 0x40, wide_text, 39}), 4u);
  EXPECT_EQ(recomp::read_guest_string(t.c, narrow_text + 0x40), "Abc");
  const StubCall narrow = calls_to("WideCharToMultiByte").at(0);
  EXPECT_EQ(std::vector<u32>(narrow.arguments, narrow.arguments + 8),
            (std::vector<u32>{0, 0, wide_text, 0xFFFFFFFF, narrow_text + 0x40, 39, L::guid_text_default_character,
                              esp - 4}));
}

}  // namespace
}  // namespace kolv::testing
