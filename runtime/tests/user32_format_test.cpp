#include <gtest/gtest.h>

#include <climits>
#include <cstdio>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "host/user32/formatted_text.h"
#include "host/user32/user32_names.h"
#include "user32_test_support.h"

namespace recomp {
namespace {

using testing::call_handler;
using testing::get_text;
using testing::GuestHarness;
using testing::put_text;

constexpr u32 buffer = 0x00300000u;
constexpr u32 format_at = 0x00310000u;
constexpr u32 text_at = 0x00320000u;  // texts of "s" conversions
constexpr u32 list_at = 0x00330000u;  // wvsprintfA's argument list
constexpr u8 untouched = 0xAA;

enum class Via { wsprintf, wvsprintf };

const char* via_name(Via via) { return via == Via::wsprintf ? "wsprintfA" : "wvsprintfA"; }

// Formats the guest text at `format` into `buffer` through one of the two
// handlers and gives the characters written, checking that EAX counts them
// and that a zero byte follows them.
std::string run_format_at(GuestHarness& t, Via via, u32 format, const std::vector<u32>& arguments) {
  std::memset(t.c.memory + buffer, untouched, 2 * formatted_text_limit);
  u32 count;
  if (via == Via::wsprintf) {
    std::vector<u32> stack = {buffer, format};
    stack.insert(stack.end(), arguments.begin(), arguments.end());
    count = call_handler(t, match_user32_name("wsprintfA"), stack, 0);
    t.c.esp += 4 * static_cast<u32>(stack.size());  // the caller removes the arguments
  } else {
    for (std::size_t i = 0; i < arguments.size(); ++i) wr32(t.c, list_at + 4 * static_cast<u32>(i), arguments[i]);
    count = call_handler(t, match_user32_name("wvsprintfA"), {buffer, format, list_at});
  }
  EXPECT_EQ(t.c.memory[buffer + count], 0) << "no zero byte after the text";
  return get_text(t, buffer, count);
}

std::string run_format(GuestHarness& t, Via via, std::string_view format, const std::vector<u32>& arguments) {
  put_text(t, format_at, format);
  return run_format_at(t, via, format_at, arguments);
}

// The grammar's own cases, among them every place where it parts from the C
// library's printf on purpose (flags without effect, ignored precision, size
// letters, unknown conversions, the ends of a format, "0" on texts, null
// texts).
TEST(FormattedText, FollowsItsGrammar) {
  struct Case {
    const char* format;
    std::vector<u32> arguments;
    std::string expected;
  };
  const Case cases[] = {
      {"%d", {0xFFFFFFFFu}, "-1"},
      {"%i", {0x80000000u}, "-2147483648"},
      {"%u", {0xFFFFFFFFu}, "4294967295"},
      {"%x", {0xFFFFFFFFu}, "ffffffff"},
      {"%X", {0xFFFFFFFFu}, "FFFFFFFF"},
      {"%x|%X", {0, 0xABCDEFu}, "0|ABCDEF"},
      {"%5d", {42}, "   42"},
      {"%-5d", {42}, "42   "},
      {"%05x", {255}, "000ff"},
      {"%05d", {static_cast<u32>(-42)}, "-0042"},
      {"%-05d", {static_cast<u32>(-42)}, "-42  "},
      {"%0-5d", {42}, "42   "},
      {"%2d", {12345}, "12345"},
      // Size letters read one 32-bit argument, as d alone does.
      {"%ld|%hd|%lhld|%hhx", {70000, 70000, static_cast<u32>(-70000), 0x12345678u}, "70000|70000|-70000|12345678"},
      // Space, "#" and "+" have no effect; a precision is read and ignored.
      {"% d|%+d|%#x|%# +-6d|", {5, 5, 255, 7}, "5|5|ff|7     |"},
      {"%.2s|%.3d|%8.3x", {text_at, 7, 0xAB}, "abcdef|7|      ab"},
      // Unknown conversions take no argument and give only their padding.
      {"%q%d", {7}, "7"},
      {"%5q|%-3w|%d", {9}, "     |   |9"},
      {"%%%d%%", {5}, "%5%"},
      {"%3%", {}, "  %"},
      // "0" pads texts and characters with zeros too.
      {"%05s|%03c", {text_at + 4, 'x'}, "000ef|00x"},
      {"%-4c|%c%c", {'x', 0x141, 0xE9}, "x   |A\xE9"},
      {"%s|%5s|%-5s|", {0, 0, 0}, "|     |     |"},
      {"ab%", {}, "ab"},
      {"ab%5", {}, "ab     "},
      {"ab%-3", {}, "ab   "},
      {"ab%05", {}, "ab00000"},
      {"ab%-05.2hl", {}, "ab     "},
      {"\xE9" "abc", {}, "\xE9" "abc"},
      {"%s", {text_at + 16}, "\x80\xFF\xE9"},
      {"", {}, ""},
  };
  for (const Via via : {Via::wsprintf, Via::wvsprintf}) {
    GuestHarness t;
    put_text(t, text_at, "abcdef");
    put_text(t, text_at + 16, "\x80\xFF\xE9");
    for (const Case& k : cases)
      EXPECT_EQ(run_format(t, via, k.format, k.arguments), k.expected) << via_name(via) << " " << k.format;
  }
}

TEST(FormattedText, CountsCharactersNotHostBytes) {
  GuestHarness t;
  put_text(t, format_at, "\xE9" "abc");
  EXPECT_EQ(call_handler(t, match_user32_name("wvsprintfA"), {buffer, format_at, list_at}), 4u);
  EXPECT_EQ(get_text(t, buffer, 5), std::string("\xE9" "abc\0", 5));
  // A character conversion of 0 is one character like any other.
  EXPECT_EQ(run_format(t, Via::wvsprintf, "a%cb", {0}), std::string("a\0b", 3));
  // A null format reads as an empty text.
  EXPECT_EQ(run_format_at(t, Via::wsprintf, 0, {}), "");
}

TEST(FormattedText, WsprintfLeavesItsArgumentsToTheCaller) {
  GuestHarness t;
  put_text(t, format_at, "%d-%s-%x");
  put_text(t, text_at, "mid");
  const std::vector<u32> stack = {buffer, format_at, 12, text_at, 0xBEEF};
  EXPECT_EQ(call_handler(t, match_user32_name("wsprintfA"), stack, 0), 11u);
  EXPECT_EQ(get_text(t, buffer, 12), std::string("12-mid-beef\0", 12));
  for (std::size_t i = 0; i < stack.size(); ++i) EXPECT_EQ(rd32(t.c, t.c.esp + 4 * static_cast<u32>(i)), stack[i]);
}

// Random formats of the part of the grammar that the C library's printf
// shares with it: literal bytes, "-" and "0" on numbers, "-" on characters
// and texts, widths, and conversions d i u x X c s. The guest format adds size
// letters, which change nothing here.
TEST(FormattedText, AgreesWithPrintfOnTheirCommonGrammar) {
  std::mt19937 random(20240611);
  const auto pick = [&](u32 n) { return static_cast<u32>(random() % n); };
  const auto any_value = [&]() -> u32 {
    switch (pick(6)) {
      case 0: return 0;
      case 1: return 0xFFFFFFFFu;
      case 2: return 0x80000000u;
      case 3: return 0x7FFFFFFFu;
      case 4: return pick(1000);
      default: return static_cast<u32>(random());
    }
  };
  const std::string conversions = "diuxXcs";
  const char* const sizes[] = {"", "", "h", "l", "hl", "lh", "ll"};

  GuestHarness t;
  for (int round = 0; round < 3000; ++round) {
    std::string guest_format, expected;
    std::vector<u32> arguments;
    u32 next_text = text_at;
    const u32 conversion_count = 1 + pick(6);
    for (u32 i = 0; i < conversion_count; ++i) {
      for (u32 n = pick(4); n > 0; --n) {
        const char literal = static_cast<char>(1 + pick(255));
        if (literal != '%') guest_format += literal, expected += literal;
      }
      const char conversion = conversions[pick(static_cast<u32>(conversions.size()))];
      const bool number = conversion != 'c' && conversion != 's';
      std::string flags;
      for (u32 n = pick(3); n > 0; --n) flags += number && pick(2) ? '0' : '-';
      const std::string width = pick(2) ? std::to_string(1 + pick(15)) : "";
      const std::string host_format = "%" + flags + width + conversion;
      guest_format += "%" + flags + width + (number ? sizes[pick(7)] : "") + conversion;

      char out[64];
      int length;
      const u32 value = any_value();
      if (conversion == 'd' || conversion == 'i') {
        length = std::snprintf(out, sizeof out, host_format.c_str(), static_cast<int>(value));
        arguments.push_back(value);
      } else if (number) {
        length = std::snprintf(out, sizeof out, host_format.c_str(), static_cast<unsigned>(value));
        arguments.push_back(value);
      } else if (conversion == 'c') {
        const int ch = static_cast<int>(1 + value % 255);
        length = std::snprintf(out, sizeof out, host_format.c_str(), ch);
        arguments.push_back(static_cast<u32>(ch) | (value & 0xFFFFFF00u));  // only the low byte counts
      } else {
        std::string text;
        for (u32 n = pick(21); n > 0; --n) text += static_cast<char>(1 + pick(255));
        put_text(t, next_text, text);
        length = std::snprintf(out, sizeof out, host_format.c_str(), text.c_str());
        arguments.push_back(next_text);
        next_text += 32;
      }
      ASSERT_GE(length, 0);
      expected.append(out, static_cast<std::size_t>(length));
    }
    const Via via = round % 2 ? Via::wsprintf : Via::wvsprintf;
    ASSERT_EQ(run_format(t, via, guest_format, arguments), expected) << via_name(via) << " " << guest_format;
  }
}

// The game's buffer receives at most 1024 bytes, the zero byte included.
TEST(FormattedText, OutputStopsAtTheBufferLimit) {
  struct Case {
    std::string format;
    std::vector<u32> arguments;
    std::string expected;
  };
  const std::string long_text(1200, 't');
  const Case cases[] = {
      {std::string(3000, 'a'), {}, std::string(1023, 'a')},
      {"%2000d", {1}, std::string(1023, ' ')},
      {"%-2000d", {1}, "1" + std::string(1022, ' ')},
      {"xy%02000x", {0xAB}, "xy" + std::string(1021, '0')},
      // Width digits saturate instead of overflowing.
      {"%99999999999999999999d", {7}, std::string(1023, ' ')},
      {"%-99999999999999999999d|", {7}, "7" + std::string(1022, ' ')},
      {"%4294967296d", {7}, std::string(1023, ' ')},
      // A text longer than the room left: its padding still follows its
      // whole length.
      {"%1500s", {text_at}, std::string(300, ' ') + long_text.substr(0, 723)},
      {"%-1500s", {text_at}, long_text.substr(0, 1023)},
      {"%10s", {text_at}, long_text.substr(0, 1023)},
      {"%1000s%s", {text_at + 1100, text_at}, std::string(900, ' ') + std::string(123, 't')},
  };
  for (const Via via : {Via::wsprintf, Via::wvsprintf}) {
    GuestHarness t;
    put_text(t, text_at, long_text);
    for (const Case& k : cases) {
      EXPECT_EQ(run_format(t, via, k.format, k.arguments), k.expected) << via_name(via) << " " << k.format.substr(0, 30);
      EXPECT_EQ(t.c.memory[buffer + formatted_text_limit], untouched);
    }
  }
}

// Nothing is read or written past the end of the guest space: the output is
// cut to what fits below 4 GiB, and texts without a zero byte end there.
TEST(FormattedText, StaysInsideTheGuestSpace) {
  GuestHarness t;
  put_text(t, format_at, "hello, world of text");
  EXPECT_EQ(call_handler(t, match_user32_name("wvsprintfA"), {0xFFFFFFF0u, format_at, list_at}), 15u);
  EXPECT_EQ(get_text(t, 0xFFFFFFF0u, 16), std::string("hello, world of\0", 16));
  EXPECT_EQ(call_handler(t, match_user32_name("wvsprintfA"), {0xFFFFFFFFu, format_at, list_at}), 0u);
  EXPECT_EQ(t.c.memory[0xFFFFFFFFu], 0);

  // A format and a text that run to the end of the space without a zero.
  put_text(t, 0xFFFFFFFAu, "ab%s%", false);
  put_text(t, 0xFFFFFFFFu, "z", false);
  put_text(t, 0xFFFFFFF0u, "xyz", false);
  for (u32 a = 0xFFFFFFF3u; a < 0xFFFFFFFAu; ++a) t.c.memory[a] = 'q';
  EXPECT_EQ(run_format_at(t, Via::wvsprintf, 0xFFFFFFFAu, {0xFFFFFFFFu}), "abz");
  EXPECT_EQ(run_format_at(t, Via::wsprintf, 0xFFFFFFFFu, {}), "z");
  EXPECT_EQ(run_format(t, Via::wsprintf, "[%s]", {0xFFFFFFF0u}), "[xyzqqqqqqqab%s%z]");
  EXPECT_TRUE(testing::guard_untouched(t));
}

}  // namespace
}  // namespace recomp
