/*
 * Runs the string, conversion, comparison and character type handlers against strings laid out in
 * guest memory. A typical test writes its input at `source`, fills `destination` with 0xEE, calls
 * the handler by name through call_kernel32, and then checks the result, the bytes written and the
 * filler just past them. That filler shows where writing stopped. Table tests build a new
 * GuestHarness for each case, so neither memory nor last_error carries over; where one harness
 * serves several calls, later expectations can depend on what earlier calls left behind.
 */
#include <gtest/gtest.h>

#include <vector>

#include "host/kernel32/text.h"
#include "kernel32_test_support.h"

namespace recomp {
namespace {

using testing::call_kernel32;
using testing::get_bytes;
using testing::get_units;
using testing::GuestHarness;
using testing::put_bytes;

// The two areas lie 0x10000 bytes apart, so the short strings used here can't run from one into
// the other.
constexpr u32 source = 0x00300000;
constexpr u32 destination = 0x00310000;
constexpr u32 whole = 0xFFFFFFFFu;  // a zero-terminated source
constexpr u32 error_no_access = 998;

// Writes the units one at a time, two guest bytes apart, so an address near the top would wrap in
// the cast to u32 instead of growing past 32 bits.
void put_units(GuestHarness& t, u32 address, const std::vector<u16>& units) {
  for (std::size_t i = 0; i < units.size(); ++i) wr16(t.c, static_cast<u32>(address + 2 * i), units[i]);
}

TEST(Kernel32Strings, LengthCopyAndConcatenation) {
  GuestHarness t;
  // 0xE9 is above 0x7F and counts as one ordinary byte: the length is 2, without the zero.
  put_bytes(t, source, {0x48, 0xE9, 0x00});
  EXPECT_EQ(call_kernel32(t, "lstrlenA", {source}), 2u);
  EXPECT_EQ(call_kernel32(t, "lstrlenA", {0}), 0u);

  // The copy takes three bytes, zero included, so the fourth must still be 0xEE.
  put_bytes(t, destination, std::vector<u8>(8, 0xEE));
  EXPECT_EQ(call_kernel32(t, "lstrcpyA", {destination, source}), destination);
  EXPECT_EQ(get_bytes(t, destination, 4), (std::vector<u8>{0x48, 0xE9, 0x00, 0xEE}));

  // 16 bytes on, clear of the first string, which the last copy's null source doesn't touch
  // either.
  put_bytes(t, source + 16, {0x21, 0x00});
  EXPECT_EQ(call_kernel32(t, "lstrcatA", {destination, source + 16}), destination);
  // The appended string starts on the old terminating zero at destination + 2, giving 48 E9 21 and
  // a new zero in the place of the first filler byte.
  EXPECT_EQ(get_bytes(t, destination, 5), (std::vector<u8>{0x48, 0xE9, 0x21, 0x00, 0xEE}));

  // A null source is the empty string.
  EXPECT_EQ(call_kernel32(t, "lstrcpyA", {destination, 0}), destination);
  // Copying the empty string writes just its zero; 0xE9 and 0x21 are left from the concatenation
  // above.
  EXPECT_EQ(get_bytes(t, destination, 3), (std::vector<u8>{0x00, 0xE9, 0x21}));
  // Null sources, in lstrlenA as in lstrcpyA, are not errors, so no error code may be left behind.
  EXPECT_EQ(t.machine.kernel32.last_error, 0u);
}

// The result must be as if the source had been read completely before the first write. A plain
// forward byte loop would fail the first case, since it would read back the 'a' it had just
// written.
TEST(Kernel32Strings, OverlappingCopiesComeOutWhole) {
  struct Case {
    const char* name;
    u32 to, from;
    std::vector<u8> expected;  // from `source`
  };
  // In the second case "bcd" and its zero move down to source..source + 3, and the old zero at
  // source + 4 stays. In the third, the first appended byte lands on the zero that ends the
  // source, so the length has to be taken before copying: 4 + 4 letters and a zero.
  const Case cases[] = {
      {"lstrcpyA", source + 1, source, {'a', 'a', 'b', 'c', 'd', 0}},  // forwards onto itself
      {"lstrcpyA", source, source + 1, {'b', 'c', 'd', 0, 0, 0}},      // backwards
      {"lstrcatA", source, source, {'a', 'b', 'c', 'd', 'a', 'b', 'c', 'd', 0}},
  };
  for (const Case& test : cases) {
    GuestHarness t;
    put_bytes(t, source, {'a', 'b', 'c', 'd', 0});
    EXPECT_EQ(call_kernel32(t, test.name, {test.to, test.from}), test.to);
    EXPECT_EQ(get_bytes(t, source, test.expected.size()), test.expected) << test.name;
  }
}

// Copies and lengths that would pass the end of the guest space are refused
// as Win32 refuses a bad pointer: a null result and ERROR_NOACCESS.
TEST(Kernel32Strings, StringsPastTheEndOfTheSpaceAreRefused) {
  GuestHarness t;
  // Four bytes below 4 GiB, so the string written here fills the space to its last byte.
  const u32 top = 0xFFFFFFFCu;
  put_bytes(t, top, {'w', 'x', 'y', 'z'});  // no terminating zero before 4 GiB
  EXPECT_EQ(call_kernel32(t, "lstrlenA", {top}), 0u);
  EXPECT_EQ(t.machine.kernel32.last_error, error_no_access);

  put_bytes(t, source, {'a', 'b', 'c', 'd', 0});
  struct Case {
    const char* name;
    u32 to, from;
  };
  const Case cases[] = {
      {"lstrcpyA", 0xFFFFFFFDu, source},  // 5 bytes with the zero, 3 left
      {"lstrcpyA", destination, top},
      {"lstrcatA", 0xFFFFFFFEu, source},  // the destination runs to the end
      {"lstrcatA", destination, top},
  };
  for (const Case& test : cases) {
    // The harness is shared by these cases. Without the reset, the error left by the case before
    // would satisfy the check below.
    t.machine.kernel32.last_error = 0;
    put_bytes(t, top, {'w', 'x', 'y', 'z'});
    EXPECT_EQ(call_kernel32(t, test.name, {test.to, test.from}), 0u) << test.name;
    EXPECT_EQ(t.machine.kernel32.last_error, error_no_access) << test.name;
    // A refused call must not write the part that would have fitted: the range is checked before
    // the first byte is stored.
    EXPECT_EQ(get_bytes(t, top, 4), (std::vector<u8>{'w', 'x', 'y', 'z'})) << test.name;
    EXPECT_TRUE(testing::guard_untouched(t));
  }
  // Ending exactly at 4 GiB is fine.
  wr8(t.c, 0xFFFFFFFFu, 0);
  // The top now holds "wxy" and a zero in the very last byte, so the length is 3.
  EXPECT_EQ(call_kernel32(t, "lstrlenA", {top}), 3u);
  // 0xFFFFFFFB plus the 5 bytes of "abcd" and its zero is exactly 4 GiB; one byte higher is the
  // refused case above.
  EXPECT_EQ(call_kernel32(t, "lstrcpyA", {0xFFFFFFFBu, source}), 0xFFFFFFFBu);
  EXPECT_TRUE(testing::guard_untouched(t));
}

TEST(Kernel32Conversions, MultiByteToWideChar) {
  struct Case {
    std::vector<u8> bytes;
    u32 count, capacity, result;
    std::vector<u16> written;  // followed by an untouched 0xEEEE
  };
  // The result is the number of units the whole source needs, even when the capacity is smaller:
  // capacity 2 still gives 4, with two units written. A `whole` source counts its zero, hence 4
  // for three letters. Each byte becomes the unit of the same value, so 0x80 gives 0x0080.
  const Case cases[] = {
      {{0x61, 0x62, 0x63, 0x00}, whole, 0, 4, {}},  // the size the game needs
      {{0x61, 0x62, 0x63, 0x00}, whole, 2, 4, {0x61, 0x62}},
      {{0x61, 0x62, 0x63, 0x00}, whole, 10, 4, {0x61, 0x62, 0x63, 0}},
      {{0x80, 0xFF, 0x00, 0x41}, 4, 10, 4, {0x80, 0xFF, 0x00, 0x41}},  // zeros inside a count
      {{0x41}, 0, 10, 0, {}},
  };
  for (const Case& test : cases) {
    GuestHarness t;
    put_bytes(t, source, test.bytes);
    put_units(t, destination, std::vector<u16>(12, 0xEEEE));
    EXPECT_EQ(call_kernel32(t, "MultiByteToWideChar", {1252, 0, source, test.count, destination, test.capacity}),
              test.result);
    std::vector<u16> expected = test.written;
    // The unit after the expected ones must still be filler. With capacity 0 this checks that
    // nothing was written.
    expected.push_back(0xEEEE);
    EXPECT_EQ(get_units(t, destination, expected.size()), expected);
  }
}

TEST(Kernel32Conversions, WideCharToMultiByte) {
  struct Case {
    std::vector<u16> units;
    u32 count, capacity, result;
    std::vector<u8> written;
  };
  // Each unit keeps its low 8 bits, so 0x20AC becomes 0xAC. As in the other direction, the result
  // is the size needed and the capacity limits only the writing: three units with room for two
  // give 3 and two bytes.
  const Case cases[] = {
      {{0x20AC, 0x00E9, 0x0041, 0}, whole, 10, 4, {0xAC, 0xE9, 0x41, 0}},  // low 8 bits, no default character
      {{0x0100, 0x0041, 0}, whole, 0, 3, {}},
      {{0x0061, 0x0000, 0x0062}, 3, 2, 3, {0x61, 0x00}},
  };
  for (const Case& test : cases) {
    GuestHarness t;
    put_units(t, source, test.units);
    put_bytes(t, destination, std::vector<u8>(12, 0xEE));
    // The default character is 'Z' (0x5A). It would show up in the output if the handler replaced
    // units that don't fit in a byte.
    put_bytes(t, 0x320000, {0x5A, 0, 0, 0});
    wr32(t.c, 0x320010, 0x12345678);
    EXPECT_EQ(call_kernel32(t, "WideCharToMultiByte",
                            {1252, 0, source, test.count, destination, test.capacity, 0x320000, 0x320010}),
              test.result);
    std::vector<u8> expected = test.written;
    expected.push_back(0xEE);
    EXPECT_EQ(get_bytes(t, destination, expected.size()), expected);
    EXPECT_EQ(rd32(t.c, 0x320010), 0x12345678u);  // the used-default flag is not written
  }
}

TEST(Kernel32Conversions, CaseMapping) {
  struct Case {
    const char* name;
    u32 flags;
    std::vector<u16> input;  // bytes for the A form
    u32 count, capacity, result;
    std::vector<u16> written;
  };
  // Flag 0x200 asks for upper case and 0x100 for lower case. Only the letters A to Z change: 0xE9
  // and 0xC9 stay as they are. In the W form a case flag also cuts units to their low 8 bits, so
  // 0x0161 becomes 0x61 and then 0x41, while without flags 0x0161 is copied whole.
  const Case cases[] = {
      {"LCMapStringA", 0x200, {0x48, 0x65, 0xE9, 0x00}, whole, 10, 4, {0x48, 0x45, 0xE9, 0x00}},
      {"LCMapStringA", 0x100, {0x48, 0x65, 0xC9, 0x5A}, 4, 10, 4, {0x68, 0x65, 0xC9, 0x7A}},
      {"LCMapStringA", 0x300, {0x61, 0x42}, 2, 10, 2, {0x41, 0x42}},  // upper case wins
      {"LCMapStringA", 0x400, {0x61, 0x42}, 2, 10, 2, {0x61, 0x42}},  // a sort key flag changes nothing
      {"LCMapStringA", 0x200, {0x61, 0x62, 0x63}, 3, 2, 3, {0x41, 0x42}},
      {"LCMapStringA", 0x200, {0x61, 0x62, 0x63}, 3, 0, 3, {}},
      {"LCMapStringW", 0x200, {0x0161, 0x0062, 0}, whole, 10, 3, {0x0041, 0x0042, 0}},
      {"LCMapStringW", 0x000, {0x0161, 0x0062, 0}, whole, 10, 3, {0x0161, 0x0062, 0}},
      {"LCMapStringW", 0x100, {0x0141, 0x20AC}, 2, 10, 2, {0x0061, 0x00AC}},
  };
  for (const Case& test : cases) {
    GuestHarness t;
    // The string_view makes this a comparison of the text; two `const char*` would compare
    // addresses.
    const bool wide = test.name == std::string_view("LCMapStringW");
    const unsigned width = wide ? 2 : 1;
    for (std::size_t i = 0; i < test.input.size(); ++i)
      write_guest_memory(t.c, static_cast<u32>(source + width * i), width, test.input[i]);
    for (u32 i = 0; i < 12; ++i) write_guest_memory(t.c, destination + width * i, width, 0xEEEE);
    EXPECT_EQ(call_kernel32(t, test.name, {1033, test.flags, source, test.count, destination, test.capacity}),
              test.result);
    std::vector<u16> expected = test.written;
    // The A form's filler was written one byte wide, so it reads back as 0xEE.
    expected.push_back(wide ? 0xEEEE : 0xEE);
    std::vector<u16> got;
    for (u32 i = 0; i < expected.size(); ++i) got.push_back(static_cast<u16>(read_guest_memory(t.c, destination + width * i, width)));
    EXPECT_EQ(got, expected) << test.name << " " << std::hex << test.flags;
  }
}

TEST(Kernel32Conversions, CompareStringA) {
  struct Case {
    std::vector<u8> first, second;
    u32 flags, first_count, second_count, result;
  };
  // The results are 1 for less, 2 for equal and 3 for greater. Flag 1 ignores case: "abc" against
  // "ABC" gives 3 without it and 2 with it. A string that is the start of the other is the lesser
  // one, as "ab" against "abc" shows.
  const Case cases[] = {
      {{0x61, 0x62, 0x63}, {0x41, 0x42, 0x43}, 0, 3, 3, 3},
      {{0x61, 0x62, 0x63}, {0x41, 0x42, 0x43}, 1, 3, 3, 2},
      {{0x61, 0x62}, {0x61, 0x62, 0x63}, 0, 2, 3, 1},
      {{0xE9}, {0xC9}, 1, 1, 1, 2},                   // Latin-1 capitals fold too
      {{0xF7}, {0xD7}, 1, 1, 1, 3},                   // the multiplication sign has no small form
      {{0x61, 0x62, 0x00}, {0x61, 0x62}, 0, whole, 2, 2},  // a -1 string ends before its zero
      {{0x61, 0x00, 0x7A}, {0x61, 0x00, 0x61}, 0, 3, 3, 3},  // zeros inside a count
      {{0x80}, {0x7F}, 0, 1, 1, 3},                   // by code point, not by signed bytes
      {{}, {}, 0, 0, 0, 2},
  };
  for (const Case& test : cases) {
    GuestHarness t;
    // Both strings get a zero in memory past their counted bytes. A counted comparison must not
    // take it in, and a -1 count always finds an end.
    std::vector<u8> first = test.first, second = test.second;
    first.push_back(0);
    second.push_back(0);
    put_bytes(t, source, first);
    put_bytes(t, destination, second);
    EXPECT_EQ(call_kernel32(t, "CompareStringA",
                            {1033, test.flags, source, test.first_count, destination, test.second_count}),
              test.result);
  }
}

TEST(Kernel32Conversions, StringTypes) {
  GuestHarness t;
  put_bytes(t, source, {0x41, 0x31, 0x20, 0x09, 0xE9});
  put_units(t, destination, std::vector<u16>(6, 0xEEEE));
  EXPECT_EQ(call_kernel32(t, "GetStringTypeA", {1033, 1, source, 5, destination}), 1u);
  // One 16-bit type is written for each source byte, so five bytes leave the sixth unit as filler.
  EXPECT_EQ(get_units(t, destination, 6), (std::vector<u16>{0x381, 0x284, 0x248, 0x228, 0x200, 0xEEEE}));

  put_units(t, source, {0x0141, 0x2031, 0x007A, 0});
  EXPECT_EQ(call_kernel32(t, "GetStringTypeW", {1, source, 3, destination}), 1u);
  // Units are classed by their low 8 bits: 0x0141 like 'A', 0x2031 like '1'. Only three were asked
  // for, so the fourth still holds 0x228, the tab's type from the call before.
  EXPECT_EQ(get_units(t, destination, 4), (std::vector<u16>{0x381, 0x284, 0x302, 0x228}));

  // -1: the string and its terminating zero.
  EXPECT_EQ(call_kernel32(t, "GetStringTypeW", {1, source, whole, destination}), 1u);
  // The zero is now classed too, as 0x220 in the fourth place, and the fifth still holds the 0x200
  // written for 0xE9.
  EXPECT_EQ(get_units(t, destination, 5), (std::vector<u16>{0x381, 0x284, 0x302, 0x220, 0x200}));
}

TEST(Kernel32Conversions, CharacterTypesByRange) {
  struct Range {
    u8 first, last;
    u16 type;
  };
  // The hexadecimal letters A to F and a to f stand apart from the other letters because their
  // types have the extra bit 0x80: 0x381 against 0x301.
  const Range ranges[] = {
      {0x00, 0x08, 0x220}, {0x09, 0x0D, 0x228}, {0x0E, 0x1F, 0x220}, {0x20, 0x20, 0x248},
      {0x21, 0x2F, 0x210}, {0x30, 0x39, 0x284}, {0x3A, 0x40, 0x210}, {0x41, 0x46, 0x381},
      {0x47, 0x5A, 0x301}, {0x5B, 0x60, 0x210}, {0x61, 0x66, 0x382}, {0x67, 0x7A, 0x302},
      {0x7B, 0x7E, 0x210}, {0x7F, 0x7F, 0x220}, {0x80, 0xFF, 0x200},
  };
  // Counts the values tested, so that a gap in the table shows as a total other than 256. The loop
  // variable is wider than a byte because a u8 could never pass the last range's end, 0xFF.
  unsigned covered = 0;
  for (const Range& range : ranges)
    for (unsigned b = range.first; b <= range.last; ++b, ++covered)
      EXPECT_EQ(character_type(static_cast<u8>(b)), range.type) << std::hex << b;
  EXPECT_EQ(covered, 256u);
}

TEST(Kernel32Conversions, CodePageInformation) {
  GuestHarness t;
  put_bytes(t, destination, std::vector<u8>(20, 0xEE));
  EXPECT_EQ(call_kernel32(t, "GetCPInfo", {1252, destination}), 1u);
  // The structure takes 18 bytes: 4 for the size, 2 for the default character and 12 for the lead
  // byte ranges, which are zero. The 19th byte must stay filler.
  std::vector<u8> expected(18, 0);
  expected[0] = 1;     // MaxCharSize
  expected[4] = 0x3F;  // DefaultChar "?"
  expected.push_back(0xEE);
  EXPECT_EQ(get_bytes(t, destination, 19), expected);
}

// Conversions whose source or destination would pass the end of the guest
// space answer 0 with ERROR_NOACCESS and write nothing.
TEST(Kernel32Conversions, RangesPastTheEndOfTheSpaceAreRefused) {
  struct Case {
    const char* name;
    std::vector<u32> arguments;
  };
  // Leaves 16 bytes below 4 GiB: 17 bytes or 9 units are the smallest ranges that don't fit.
  const u32 near_top = 0xFFFFFFF0u;
  // Sources are checked even when the capacity is 0 and only a size is asked for. The count
  // 0xFFFFFFFE is not taken as -1: from 0x10 it ends at 0x10000000E, which would wrap to 0xE in 32
  // bits and seem to fit.
  const Case cases[] = {
      {"MultiByteToWideChar", {0, 0, near_top, 17, destination, 0}},            // source
      {"MultiByteToWideChar", {0, 0, source, 9, near_top, 9}},                   // 18 bytes of units
      {"MultiByteToWideChar", {0, 0, 0x10, 0xFFFFFFFEu, destination, 0}},        // a "negative" count
      {"WideCharToMultiByte", {0, 0, near_top, 9, destination, 0, 0, 0}},
      {"WideCharToMultiByte", {0, 0, source, 17, near_top, 17, 0, 0}},
      {"LCMapStringA", {0, 0x200, source, 17, near_top, 17}},
      {"LCMapStringW", {0, 0x200, near_top, 9, destination, 9}},
      {"CompareStringA", {0, 0, near_top, 17, source, 1}},
      {"GetStringTypeA", {0, 1, source, 9, near_top}},
      {"GetStringTypeW", {1, near_top, 9, destination}},
      {"GetCPInfo", {1252, 0xFFFFFFF0u}},
  };
  for (const Case& test : cases) {
    GuestHarness t;
    // The source is non-zero, so a conversion that wrote a part before failing would show in the
    // ranges expected to be zero below.
    put_bytes(t, source, std::vector<u8>(40, 0x61));
    EXPECT_EQ(call_kernel32(t, test.name, test.arguments), 0u) << test.name;
    EXPECT_EQ(t.machine.kernel32.last_error, error_no_access) << test.name;
    EXPECT_EQ(get_bytes(t, near_top, 16), std::vector<u8>(16, 0)) << test.name;
    EXPECT_EQ(get_bytes(t, destination, 40), std::vector<u8>(40, 0)) << test.name;
    EXPECT_TRUE(testing::guard_untouched(t)) << test.name;
  }

  // A -1 source that runs to the end without a zero.
  GuestHarness t;
  // Fills the last two bytes of the space with one unit, so the search for a zero reaches 4 GiB
  // without finding one.
  wr16(t.c, 0xFFFFFFFEu, 0x4141);
  EXPECT_EQ(call_kernel32(t, "MultiByteToWideChar", {0, 0, 0xFFFFFFFEu, whole, destination, 10}), 0u);
  EXPECT_EQ(get_bytes(t, destination, 4), std::vector<u8>(4, 0));
}

}  // namespace
}  // namespace recomp
