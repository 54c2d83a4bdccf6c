/*
 * Runs the C library routines of the two releases by guest address inside a harness and compares
 * the return value, guest memory, x87 stack and host files with the expected results. The Windows
 * tests share a fixture that installs the function table and points the machine at a temporary
 * game folder, so a path under C:\GAME names a host file there. Strings go into guest memory
 * first, their addresses are pushed as arguments, and the answer comes back in EAX. State carries
 * over from one call to the next within a test, so stream positions, buffer contents and heap
 * blocks depend on the order of the lines.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <iterator>
#include <string>

#include "cpu/guest_strings.h"
#include "cpu/instructions.h"
#include "function_tables.h"
#include "guest_harness.h"
#include "layout/layout.h"
#include "temp_game_folder.h"

namespace kolv {
namespace {

using L = Win;
using recomp::rd16;
using recomp::rd32;
using recomp::wr32;
using recomp::testing::GuestHarness;

class LibraryTest : public ::testing::Test {
 protected:
  LibraryTest() {
    for (const recomp::FunctionEntry& e : windows_function_table()) t.install(static_cast<u32>(e.address), e.function);
    t.machine.game_folder = folder.game;
  }
  // Makes a cdecl call: the routine leaves its arguments on the stack, so four bytes for each are
  // dropped here, and ESP must then equal its value before the push. Tests that pass x87 operands,
  // or a number of arguments known only at run time, push for themselves and use run directly.
  u32 call(recomp::Routine r, std::initializer_list<u32> arguments) {
    const u32 esp = t.c.esp;
    recomp::push_arguments(t.c, arguments);
    EXPECT_TRUE(t.run(r.address));
    t.c.esp += 4 * static_cast<u32>(arguments.size());
    EXPECT_EQ(t.c.esp, esp);
    return t.c.eax;
  }
  // Hands out guest addresses upward and never takes one back, so earlier strings stay valid for
  // the whole test. The 16 spare bytes hold the terminator and a gap: "hello" moves the next
  // address on by 21.
  u32 text(const std::string& s) {
    const u32 at = next_text_;
    next_text_ += static_cast<u32>(s.size()) + 16;
    recomp::write_guest_string(t.c, at, s);
    return at;
  }
  u32 open(const std::string& path, const std::string& mode) { return call(L::fopen, {text(path), text(mode)}); }
  // Copies exactly n bytes, zeros included, so file data needs no terminator.
  std::string guest_bytes(u32 at, u32 n) {
    std::string s(n, '\0');
    recomp::copy_from_guest(t.c, at, s.data(), n);
    return s;
  }

  GuestHarness t;
  recomp::testing::TempGameFolder folder;
  static constexpr u32 buffer = 0x300000;

 private:
  u32 next_text_ = 0x100000;
};

TEST_F(LibraryTest, StreamsReadSeekAndTellThroughTheFileLayer) {
  recomp::testing::write_host_file(folder.game / "Data" / "items.bin", "0123456789ABCDEFGHIJ");
  const u32 stream = open("C:\\GAME\\DATA\\ITEMS.BIN", "rb");
  ASSERT_NE(stream, 0u);
  // Four bytes by three items leaves the position at 12. Eight bytes remain, so the later request
  // for five items of three bytes yields two whole ones.
  EXPECT_EQ(call(L::fread, {buffer, 4, 3, stream}), 3u);
  EXPECT_EQ(guest_bytes(buffer, 12), "0123456789AB");
  EXPECT_EQ(call(L::ftell, {stream}), 12u);
  EXPECT_EQ(call(L::fread, {buffer, 3, 5, stream}), 2u) << "only whole items count";
  EXPECT_EQ(call(L::fseek, {stream, 0, 2}), 0u);
  EXPECT_EQ(call(L::ftell, {stream}), 20u);
  // Relative to the end position 20 set just above, this lands on 15, where "FGHIJ" begins.
  EXPECT_EQ(call(L::fseek, {stream, static_cast<u32>(-5), 1}), 0u);
  EXPECT_EQ(call(L::fread, {buffer, 1, 100, stream}), 5u);
  EXPECT_EQ(guest_bytes(buffer, 5), "FGHIJ");
  EXPECT_EQ(call(L::fseek, {stream, 3, 0}), 0u);
  EXPECT_EQ(call(L::fread, {buffer, 1, 1, stream}), 1u);
  EXPECT_EQ(guest_bytes(buffer, 1), "3");
  // Origins run from 0 to 2, so 3 is refused, as is a position before the start of the file.
  EXPECT_EQ(call(L::fseek, {stream, 0, 3}), 0xFFFFFFFFu);
  EXPECT_EQ(call(L::fseek, {stream, static_cast<u32>(-100), 0}), 0xFFFFFFFFu);
  EXPECT_EQ(call(L::fread, {buffer, 0, 100, stream}), 0u);
  EXPECT_EQ(call(L::fclose, {stream}), 0u);
  EXPECT_EQ(call(L::fclose, {stream}), 0xFFFFFFFFu) << "a closed stream";
  EXPECT_TRUE(t.machine.file_table.empty());
}

TEST_F(LibraryTest, OpeningFailsForMissingFilesAndUnknownModes) {
  recomp::testing::write_host_file(folder.game / "here.txt", "x");
  EXPECT_EQ(open("C:\\GAME\\MISSING.BIN", "rb"), 0u);
  // The file exists, so only the mode can make these two opens fail.
  EXPECT_EQ(open("C:\\GAME\\HERE.TXT", "x"), 0u);
  EXPECT_EQ(open("C:\\GAME\\HERE.TXT", ""), 0u);
  EXPECT_EQ(call(L::fread, {buffer, 1, 1, 0}), 0u);
  EXPECT_EQ(call(L::ftell, {0}), 0xFFFFFFFFu);
}

TEST_F(LibraryTest, WritingCreatesTruncatesAndAppends) {
  // The old text is longer than "hello", so a tail would show if "wb" did not truncate.
  recomp::testing::write_host_file(folder.game / "save" / "slot1.sav", "old contents");
  recomp::copy_to_guest(t.c, buffer, "hello world", 11);
  u32 stream = open("C:\\GAME\\SAVE\\SLOT1.SAV", "wb");
  ASSERT_NE(stream, 0u);
  EXPECT_EQ(call(L::fwrite, {buffer, 1, 5, stream}), 5u);
  EXPECT_EQ(call(L::fread, {buffer + 100, 1, 5, stream}), 0u) << "opened for writing only";
  call(L::fclose, {stream});
  EXPECT_EQ(recomp::testing::read_host_file(folder.game / "save" / "slot1.sav"), "hello");
  stream = open("C:\\GAME\\SAVE\\SLOT1.SAV", "ab");
  // Append mode ignores this seek for writing: the six bytes of " world" still land after "hello".
  // They are written as one item, hence the result 1.
  call(L::fseek, {stream, 0, 0});
  EXPECT_EQ(call(L::fwrite, {buffer + 5, 6, 1, stream}), 1u);
  call(L::fclose, {stream});
  EXPECT_EQ(recomp::testing::read_host_file(folder.game / "save" / "slot1.sav"), "hello world");
  stream = open("C:\\GAME\\SAVE\\SLOT1.SAV", "r+b");
  call(L::fseek, {stream, 6, 0});
  recomp::copy_to_guest(t.c, buffer, "W", 1);
  call(L::fwrite, {buffer, 1, 1, stream});
  // C requires a seek between a write and a read on the same update stream.
  call(L::fseek, {stream, 0, 0});
  EXPECT_EQ(call(L::fread, {buffer, 1, 20, stream}), 11u);
  EXPECT_EQ(guest_bytes(buffer, 11), "hello World");
  call(L::fclose, {stream});
}

// A stream that rewrites a file and whose write came short fails its close,
// and the old file stays whole.
TEST_F(LibraryTest, AShortWriteFailsTheCloseAndKeepsTheOldFile) {
  recomp::testing::write_host_file(folder.game / "levels.dat", "old records");
  const u32 stream = open("C:\\GAME\\LEVELS.DAT", "wb");
  ASSERT_NE(stream, 0u);
  // From 0xFFFFFFF0 only 0x10 bytes remain below 4 GiB, so half of the 0x20 requested can be
  // written.
  EXPECT_EQ(call(L::fwrite, {0xFFFFFFF0u, 1, 0x20, stream}), 0x10u) << "cut where the guest space ends";
  EXPECT_EQ(call(L::fclose, {stream}), 0xFFFFFFFFu);
  EXPECT_EQ(recomp::testing::read_host_file(folder.game / "levels.dat"), "old records");
  // One entry means that the failed rewrite left no second file beside the old one.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder.game), {}), 1);
  EXPECT_TRUE(t.machine.file_table.empty());
}

TEST_F(LibraryTest, SprintfFollowsTheLibrarysFormats) {
  // A double travels as two 32-bit arguments, low half first, so its bits are needed as an integer
  // to split.
  const auto bits = [](double d) {
    u64 b;
    std::memcpy(&b, &d, 8);
    return b;
  };
  const u32 hello = text("hello");
  struct Case {
    const char* format;
    std::vector<u32> arguments;
    std::string expected;
  };
  const u64 e = bits(1.0), big = bits(1e10), pi = bits(3.14159);
  // Several rows pin narrowing and odd formats: 0x14B prints as its low byte 0x4B, 'K'; 0x18000
  // under %hd keeps 0x8000, which is -32768; an unknown conversion loses its percent sign, and so
  // does a lone one at the end. Exponents have three digits.
  const std::vector<Case> cases = {
      {"%d|%i", {static_cast<u32>(-5), 7}, "-5|7"},
      {"[%5d][%-5d][%05d]", {42, 42, static_cast<u32>(-42)}, "[   42][42   ][-0042]"},
      {"%x %X %08X %#x", {255, 255, 0xBEEF, 16}, "ff FF 0000BEEF 0x10"},
      {"%u %o", {0xFFFFFFFFu, 8}, "4294967295 10"},
      {"%c%c", {'o', 0x14B}, "oK"},
      {"%s|%.2s|%7s|%-7s|", {hello, hello, hello, hello}, "hello|he|  hello|hello  |"},
      {"%s", {0}, "(null)"},
      {"100%% %y", {}, "100% y"},
      {"%hd %hu", {0x18000, 0x18000}, "-32768 32768"},
      {"%ld %+d % d", {3, 5, 5}, "3 +5  5"},
      {"%*d|%-*d|%.*d", {6, 1, 3, 2, 4, 7}, "     1|2  |0007"},
      {"%I64d", {0, 0x80000000u}, "-9223372036854775808"},
      {"%e", {static_cast<u32>(e), static_cast<u32>(e >> 32)}, "1.000000e+000"},
      {"%g %G",
       {static_cast<u32>(big), static_cast<u32>(big >> 32), static_cast<u32>(big), static_cast<u32>(big >> 32)},
       "1e+010 1E+010"},
      {"%.3f|%8.2f|%-8.1f|",
       {static_cast<u32>(pi), static_cast<u32>(pi >> 32), static_cast<u32>(pi), static_cast<u32>(pi >> 32),
        static_cast<u32>(pi), static_cast<u32>(pi >> 32)},
       "3.142|    3.14|3.1     |"},
      {"%p", {0x4AB158}, "004AB158"},
      {"trailing %", {}, "trailing "},
  };
  for (const Case& k : cases) {
    std::vector<u32> arguments = {buffer, text(k.format)};
    arguments.insert(arguments.end(), k.arguments.begin(), k.arguments.end());
    const u32 esp = t.c.esp;
    // Pushed last to first, so the buffer address ends up on top. The count varies by row, which
    // an initializer list cannot express, and ESP is simply put back afterwards.
    for (auto it = arguments.rbegin(); it != arguments.rend(); ++it) recomp::push32(t.c, *it);
    ASSERT_TRUE(t.run(L::sprintf.address));
    t.c.esp = esp;
    EXPECT_EQ(recomp::read_guest_string(t.c, buffer), recomp::convert_latin1_to_utf8(k.expected)) << k.format;
    EXPECT_EQ(t.c.eax, k.expected.size()) << k.format;
  }
  // %n stores the count so far.
  call(L::sprintf, {buffer, text("abc%n"), buffer + 64});
  EXPECT_EQ(rd32(t.c, buffer + 64), 3u);
  // Bytes pass unchanged.
  const u32 latin = 0x100800;
  // These bytes are placed raw, one above 0x7F in the format and one in the argument. The output
  // is 0xC4, 'b', 0xE9, so the format's own byte lands at offset 2.
  const u8 bytes[] = {'%', 's', 0xE9, 0};
  recomp::copy_to_guest(t.c, latin, bytes, 4);
  const u8 name[] = {0xC4, 'b', 0};
  recomp::copy_to_guest(t.c, latin + 8, name, 3);
  EXPECT_EQ(call(L::sprintf, {buffer, latin, latin + 8}), 3u);
  EXPECT_EQ(recomp::rd8(t.c, buffer), 0xC4);
  EXPECT_EQ(recomp::rd8(t.c, buffer + 2), 0xE9);
}

TEST_F(LibraryTest, StringRoutines) {
  const u32 s = text("level A5 a5 end");
  EXPECT_EQ(call(L::strchr, {s, 'a'}), s + 9);
  EXPECT_EQ(call(L::strchr, {s, 'A'}), s + 6);
  EXPECT_EQ(call(L::strchr, {s, 0x100 + 'l'}), s) << "the character is a byte";
  EXPECT_EQ(call(L::strchr, {s, 'z'}), 0u);
  // Searching for zero finds the terminator, just past the 15 characters.
  EXPECT_EQ(call(L::strchr, {s, 0}), s + 15);
  EXPECT_EQ(call(L::_strlwr, {s}), s);
  EXPECT_EQ(recomp::read_guest_string(t.c, s), "level a5 a5 end");
  // '@' and '[' are the neighbours of 'A' and 'Z' in ASCII, so they catch a range that is off by
  // one; 0xC4 shows that letters beyond ASCII stay as they are.
  const u8 mixed[] = {'Q', '@', '[', 0xC4, 'Z', 0};
  recomp::copy_to_guest(t.c, s, mixed, sizeof mixed);
  call(L::_strlwr, {s});
  EXPECT_EQ(recomp::rd8(t.c, s), 'q');
  EXPECT_EQ(recomp::rd8(t.c, s + 1), '@');
  EXPECT_EQ(recomp::rd8(t.c, s + 2), '[');
  EXPECT_EQ(recomp::rd8(t.c, s + 3), 0xC4);
  EXPECT_EQ(recomp::rd8(t.c, s + 4), 'z');
}

TEST_F(LibraryTest, MemoryComesFromTheGuestHeap) {
  const u32 a = call(L::malloc, {100});
  EXPECT_EQ(a % 16, 0u);
  EXPECT_GE(a, recomp::guest_heap_start);
  const u32 b = call(L::malloc, {0});
  EXPECT_NE(b, a);
  call(L::free, {a});
  // Both 100 and 97 round up to 112 in steps of 16, so the freed block fits the new request.
  EXPECT_EQ(call(L::malloc, {97}), a) << "a freed block of the size serves again";
  call(L::free, {0});
}

TEST_F(LibraryTest, TheTimeRecord) {
  const auto now =
      std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch());
  call(L::_ftime, {buffer});
  // The host clock was read before the call and may have moved on a second, hence the tolerance.
  // The milliseconds follow at offset 4, then the time zone and daylight fields, both zero.
  EXPECT_NEAR(static_cast<double>(rd32(t.c, buffer)), static_cast<double>(now.count()), 2.0);
  EXPECT_LT(rd16(t.c, buffer + 4), 1000);
  EXPECT_EQ(rd16(t.c, buffer + 6), 0);
  EXPECT_EQ(rd16(t.c, buffer + 8), 0);
}

// The DOS release's pow takes its base and exponent as stack doubles and
// removes them itself; it keeps every general register.
TEST(DosLibraryPower, TakesTwoStackDoublesRemovesThemAndPushesTheResult) {
  // Needs its own harness, since the fixture installs the Windows table.
  GuestHarness t;
  for (const recomp::FunctionEntry& e : dos_function_table()) t.install(static_cast<u32>(e.address), e.function);
  struct Case {
    double base, exponent, result;
  };
  const Case cases[] = {{0.5, 2.0, 0.25}, {0.0, 1.5, 0.0}, {40.0 / 63.0, 1.0, 40.0 / 63.0}, {2.0, -1.0, 0.5}};
  const unsigned top = t.c.fpu_top;
  for (const Case& k : cases) {
    t.poison_registers();
    t.c.esp -= 16;
    recomp::store_guest_double(t.c, t.c.esp, k.base);
    recomp::store_guest_double(t.c, t.c.esp + 8, k.exponent);
    // Taken after the operands are in place, so the routine's own removal of them shows as ESP 16
    // higher.
    const CpuState before = t.c;
    ASSERT_TRUE(t.run(Dos::pow.address));
    EXPECT_EQ(t.c.esp, before.esp + 16);
    for (const auto r : {&CpuState::eax, &CpuState::ebx, &CpuState::ecx, &CpuState::edx, &CpuState::esi,
                         &CpuState::edi, &CpuState::ebp})
      EXPECT_EQ(t.c.*r, before.*r);
    // A push lowers the top by one modulo 8, for example from 0 to 7. The pop below undoes it, so
    // the next case starts from the same top.
    EXPECT_EQ(t.c.fpu_top, (top + 7) & 7);
    EXPECT_DOUBLE_EQ(recomp::fpu_pop(t.c), k.result) << k.base << " " << k.exponent;
  }
}

TEST_F(LibraryTest, PowerAndTruncationWorkOnTheX87Stack) {
  const unsigned top = t.c.fpu_top;
  recomp::fpu_push(t.c, 2.0);
  // The exponent goes on last and sits in ST(0) above the base; the routine replaces both with one
  // result.
  recomp::fpu_push(t.c, 10.0);
  ASSERT_TRUE(t.run(L::pow.address));
  EXPECT_EQ(recomp::st(t.c, 0), 1024.0);
  EXPECT_EQ(t.c.fpu_top, (top + 7) & 7);
  recomp::fpu_pop(t.c);

  struct Case {
    double value;
    u64 result;
  };
  // The result is 64 bits in EDX:EAX, so 2 to the 40th checks the high half. Fractions are cut
  // toward zero, and NaN or a value out of range gives the x87 integer indefinite,
  // 0x8000000000000000.
  const Case cases[] = {{3.7, 3},  {-3.7, static_cast<u64>(-3)}, {1099511627776.5, 1099511627776ull},
                        {-0.9, 0}, {NAN, 0x8000000000000000ull}, {1e30, 0x8000000000000000ull}};
  // This control word selects rounding to nearest, under which 3.7 would become 4. The routine
  // must truncate regardless and leave the word as it found it.
  t.c.fpu_control = 0x027F;
  for (const Case& k : cases) {
    recomp::fpu_push(t.c, k.value);
    ASSERT_TRUE(t.run(L::_ftol.address));
    EXPECT_EQ(u64{t.c.edx} << 32 | t.c.eax, k.result) << k.value;
    EXPECT_EQ(t.c.fpu_top, top);
    EXPECT_EQ(t.c.fpu_control, 0x027F);
  }
}

}  // namespace
}  // namespace kolv
