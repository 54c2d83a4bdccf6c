/*
 * Calls user32 handlers by name on a guest machine and checks the answer in EAX and the records
 * written to guest memory. The tests go through `call`, which looks the handler up and passes it
 * to call_handler, so stack cleanup and return address are checked along the way. Output records
 * go to `scratch` and come back through read_words. A new GuestHarness per test keeps pointer
 * position and memory from leaking between tests.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "host/user32/user32_names.h"
#include "user32_test_support.h"

namespace recomp {
namespace {

using testing::call_handler;
using testing::GuestHarness;
using testing::put_text;

constexpr u32 scratch = 0x00300000u;
constexpr u32 text_at = 0x00310000u;
constexpr u32 caption_at = 0x00320000u;

// Leaves out the `pops` argument of call_handler, so the handler must remove exactly as many words
// as the list holds; a wrong argument count fails on ESP even when EAX is right.
u32 call(GuestHarness& t, const char* name, const std::vector<u32>& arguments) {
  return call_handler(t, match_user32_name(name), arguments);
}

// Gives signed words, so that coordinates such as -5 compare directly.
std::vector<i32> read_words(GuestHarness& t, u32 address, unsigned count) {
  std::vector<i32> words(count);
  for (unsigned i = 0; i < count; ++i) words[i] = static_cast<i32>(rd32(t.c, address + 4 * i));
  return words;
}

TEST(User32OemKeyScan, GivesUsScanCodesWithTheShiftState) {
  struct Case {
    u32 argument;
    u32 expected;
  };
  // The low bits hold the scan code and bit 16 the Shift state: 'q' gives 0x10, 'Q' gives 0x10010.
  // 0xFFFFFFFF is the answer for a character without an entry.
  const Case cases[] = {
      {'q', 0x10}, {'Q', 0x10010}, {'\\', 0x2B}, {'!', 0xFFFFFFFFu}, {' ', 57},
      // Only the low byte is read: 0x141 is "A".
      {0x141, 0x1001E}, {0xFFFFFF71u, 0x10},
      // The first and last key of every row.
      {'1', 0x02}, {'=', 0x0D}, {']', 0x1B}, {'a', 0x1E}, {'`', 0x29}, {'/', 0x35}, {'Z', 0x1002C},
      {'0', 0x0B}, {';', 0x27}, {'\'', 0x28}, {'m', 0x32}, {'.', 0x34},
      {8, 0x0E}, {9, 0x0F}, {13, 0x1C}, {27, 0x01},
      // Shifted symbols, other control characters and the upper half have none.
      {'@', 0xFFFFFFFFu}, {'{', 0xFFFFFFFFu}, {'_', 0xFFFFFFFFu}, {0, 0xFFFFFFFFu}, {10, 0xFFFFFFFFu},
      {0x7F, 0xFFFFFFFFu}, {0x80, 0xFFFFFFFFu}, {0xE9, 0xFFFFFFFFu}, {0xC9, 0xFFFFFFFFu},
  };
  GuestHarness t;
  for (const Case& k : cases) EXPECT_EQ(call(t, "OemKeyScan", {k.argument}), k.expected) << std::hex << k.argument;
}

TEST(User32Screen, MetricsAndRectanglesDescribeTheFixedScreen) {
  GuestHarness t;
  EXPECT_EQ(call(t, "GetSystemMetrics", {0}), 640u);
  EXPECT_EQ(call(t, "GetSystemMetrics", {1}), 480u);
  EXPECT_EQ(call(t, "GetSystemMetrics", {2}), 0u);
  EXPECT_EQ(call(t, "GetSystemMetrics", {0xFFFFFFFFu}), 0u);

  const std::vector<i32> screen = {0, 0, 640, 480};
  // The window handle makes no difference to the rectangle, not even 0.
  for (const u32 window : {0u, 0x104u, 0xDEADBEEFu}) {
    std::memset(t.c.memory + scratch, 0xAA, 32);
    EXPECT_EQ(call(t, "GetWindowRect", {window, scratch}), 1u);
    EXPECT_EQ(read_words(t, scratch, 4), screen);
    // The record is four words, 16 bytes; the byte after it must keep its fill.
    EXPECT_EQ(t.c.memory[scratch + 16], 0xAA);
  }
  std::memset(t.c.memory + scratch, 0xAA, 32);
  EXPECT_EQ(call(t, "GetClipCursor", {scratch}), 1u);
  EXPECT_EQ(read_words(t, scratch, 4), screen);

  EXPECT_EQ(call(t, "SetRect", {scratch, static_cast<u32>(-5), 7, 0x80000000u, 9}), 1u);
  EXPECT_EQ(read_words(t, scratch, 4), (std::vector<i32>{-5, 7, INT32_MIN, 9}));
  EXPECT_EQ(t.c.memory[scratch + 16], 0xAA);
}

// A record that would pass the end of the guest space is left unwritten
// rather than wrapped to address 0 or written into the host bytes beyond.
TEST(User32Screen, RecordsAtTheTopOfTheGuestSpaceAreNotWritten) {
  GuestHarness t;
  // A rectangle needs 16 bytes, but 8 are left here and 12 for SetRect; GetCursorPos needs 8 and
  // has 4. The answer is 1 all the same.
  EXPECT_EQ(call(t, "GetWindowRect", {0, 0xFFFFFFF8u}), 1u);
  EXPECT_EQ(call(t, "SetRect", {0xFFFFFFF4u, 1, 2, 3, 4}), 1u);
  EXPECT_EQ(call(t, "GetCursorPos", {0xFFFFFFFCu}), 1u);
  // The loop ends when the address wraps from 0xFFFFFFFF to 0.
  for (u32 a = 0xFFFFFFF0u; a != 0; ++a) EXPECT_EQ(t.c.memory[a], 0) << std::hex << a;
  EXPECT_EQ(rd32(t.c, 0), 0u);
  EXPECT_TRUE(testing::guard_untouched(t));
  // One that ends exactly there is written.
  EXPECT_EQ(call(t, "GetClipCursor", {0xFFFFFFF0u}), 1u);
  EXPECT_EQ(read_words(t, 0xFFFFFFF0u, 4), (std::vector<i32>{0, 0, 640, 480}));
}

TEST(User32Pointer, StartsInTheMiddleOfTheScreen) {
  GuestHarness t;
  EXPECT_EQ(call(t, "GetCursorPos", {scratch}), 1u);
  EXPECT_EQ(read_words(t, scratch, 2), (std::vector<i32>{320, 240}));
}

// Needs the guest pointer kept in the machine state, which the window
// functions bring.
TEST(User32Pointer, SetCursorPosHoldsThePointerOnTheScreen) {
  struct Case {
    u32 x, y;
    std::vector<i32> expected;
  };
  // Coordinates are held as unsigned values: -5 arrives as 0xFFFFFFFB and so ends at the right
  // edge, 639, not at 0.
  const Case cases[] = {
      {static_cast<u32>(-5), 1000, {639, 479}},
      {0, 0, {0, 0}},
      {639, 479, {639, 479}},
      {640, 480, {639, 479}},
      {100, 200, {100, 200}},
  };
  GuestHarness t;
  for (const Case& k : cases) {
    EXPECT_EQ(call(t, "SetCursorPos", {k.x, k.y}), 1u);
    EXPECT_EQ(call(t, "GetCursorPos", {scratch}), 1u);
    EXPECT_EQ(read_words(t, scratch, 2), k.expected) << k.x << ", " << k.y;
  }
}

TEST(User32Focus, EveryAnswerIsTheMainWindowAndNothingChanges) {
  GuestHarness t;
  // The handle's value is left open; the test only asks that the other calls agree with it.
  const u32 active = call(t, "GetActiveWindow", {});
  EXPECT_EQ(call(t, "GetForegroundWindow", {}), active);
  EXPECT_EQ(call(t, "SetFocus", {0x1234}), active);
  EXPECT_EQ(call(t, "GetActiveWindow", {}), active);
  // Both names resolve to one handler, so their answers can't drift apart.
  EXPECT_EQ(match_user32_name("GetActiveWindow"), match_user32_name("GetForegroundWindow"));

  // EnableWindow of a window that is no dialog control changes nothing.
  EXPECT_EQ(call(t, "EnableWindow", {active, 0}), 0u);
  EXPECT_EQ(call(t, "EnableWindow", {0x1234, 1}), 0u);
}

TEST(User32MessageBox, PrintsOneLineAndIsConfirmed) {
  GuestHarness t;
  put_text(t, text_at, "The disc isn't in the drive \xE9t\xE9.");
  put_text(t, caption_at, "Kolv");
  ::testing::internal::CaptureStdout();
  constexpr u32 mb_yesno = 4, mb_iconerror = 0x10;
  // The answer is 1 whatever the style, even for a yes/no box. The text is Latin-1 in guest memory
  // and printed as UTF-8, so byte E9 becomes C3 A9; a null text or caption prints as empty.
  EXPECT_EQ(call(t, "MessageBoxA", {0x104, text_at, caption_at, mb_yesno}), 1u);
  EXPECT_EQ(call(t, "MessageBoxA", {0, text_at, 0, mb_iconerror}), 1u);
  EXPECT_EQ(call(t, "MessageBoxA", {0, 0, 0, 0}), 1u);
  EXPECT_EQ(::testing::internal::GetCapturedStdout(),
            "message box: Kolv: The disc isn't in the drive \xC3\xA9t\xC3\xA9.\n"
            "message box: : The disc isn't in the drive \xC3\xA9t\xC3\xA9.\n"
            "message box: : \n");
}

}  // namespace
}  // namespace recomp
