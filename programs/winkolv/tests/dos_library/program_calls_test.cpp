/*
 * Runs the library calls that program_calls() gives out directly on guest registers and guest
 * memory, with no routine address involved. Arguments go in through EAX and EDX, and the answer is
 * read from EAX. The fixture lays out a program segment prefix, an environment and an int 21h
 * handler, and each test rewrites the part it needs before calling. Registers are poisoned first
 * where a test must show that a call restores them. Signal handlers outlive a fixture, so the
 * signal test starts by resetting its own.
 */
#include <gtest/gtest.h>

#include <string>

#include "cpu/guest_strings.h"
#include "layout/layout.h"  // before the release table
#include "../data_files/release_table.h"
#include "dos_library/program_calls.h"
#include "guest_harness.h"
#include "host/dos/dos_state.h"

namespace kolv {
namespace {

using recomp::rd32;
using recomp::rd8;
using recomp::testing::GuestHarness;
namespace kept = recomp::testing::kept_registers;
using dos_library::program_calls;

// A program segment prefix and an environment as the runtime gives them to a
// DOS program, reached through the PSP selector that int 21h AH=62h names.
class DosProgramCallsTest : public ::testing::Test {
 protected:
  // The word at offset 2Ch of the prefix holds the environment's selector, so a lookup goes from
  // the interrupt's answer to the prefix and from there to the environment.
  DosProgramCallsTest() {
    t.machine.dos.selectors[recomp::psp_selector] = recomp::psp_address;
    t.machine.dos.selectors[recomp::environment_selector] = recomp::environment_address;
    recomp::wr16(t.c, recomp::psp_address + 0x2C, recomp::environment_selector);
    // Only BX is written, as DOS does; the upper half of EBX stays, and a caller that must keep
    // EBX has to save it around the interrupt.
    t.interrupt(0x21, {.body = [](CpuState& c) {
                         if (((c.eax >> 8) & 0xFF) == 0x62) recomp::set_low16(c.ebx, recomp::psp_selector);
                       },
                       .kept = kept::all});
  }
  // The length byte at 80h doesn't count the carriage return: " /svga mem64" stores 12 and puts
  // 0Dh at 81h + 12 = 8Dh. A tail over 126 characters would run past the 256-byte prefix.
  void command_tail(const std::string& tail) {
    recomp::wr8(t.c, recomp::psp_address + 0x80, static_cast<u8>(tail.size()));
    for (u32 i = 0; i < tail.size(); ++i) recomp::wr8(t.c, recomp::psp_address + 0x81 + i, static_cast<u8>(tail[i]));
    recomp::wr8(t.c, recomp::psp_address + 0x81 + static_cast<u32>(tail.size()), 0x0D);
  }
  // Variables lie back to back, each with its own zero, and one more zero ends the list. An empty
  // list is therefore a single zero at the start.
  void environment(std::initializer_list<std::string> variables) {
    u32 at = recomp::environment_address;
    for (const std::string& v : variables) {
      recomp::write_guest_string(t.c, at, v);
      at += static_cast<u32>(v.size()) + 1;
    }
    recomp::wr8(t.c, at, 0);
  }
  // Each text gets fresh memory with a gap after it, so texts made earlier in a test stay valid.
  u32 text(const std::string& s) {
    const u32 at = next_text_;
    next_text_ += static_cast<u32>(s.size()) + 16;
    recomp::write_guest_string(t.c, at, s);
    return at;
  }

  GuestHarness t;

 private:
  u32 next_text_ = 0x200000;
};

TEST_F(DosProgramCallsTest, CommandLineComesWithoutItsLeadingBlanksAndCarriageReturn) {
  const u32 buffer = 0x300000;
  for (const auto& [tail, want] : {std::pair<std::string, std::string>{" /svga mem64", "/svga mem64"},
                                   {"", ""},
                                   {"  \t x ", "x "}}) {
    // The filler has no zero in it, so the expected text is read back only if the call writes the
    // terminator itself, even for an empty tail.
    recomp::fill_guest(t.c, buffer, 0xEE, 32);
    command_tail(tail);
    t.poison_registers();
    t.c.eax = buffer;
    program_calls().getcmd(t.c);
    EXPECT_EQ(t.c.eax, buffer);
    EXPECT_EQ(recomp::read_guest_string(t.c, buffer), want) << tail;
    EXPECT_EQ(t.c.ebx, 0x11110003u);  // the PSP query doesn't leak
  }
}

TEST_F(DosProgramCallsTest, EnvironmentLookupGivesTheValuesAddressOrZero) {
  environment({"COMSPEC=C:\\COMMAND.COM", "PATH=C:\\", "DOS4G=QUIET"});
  struct Case {
    const char* name;
    const char* value;  // nullptr: not set
  };
  // The name matches whatever its case, but only as a whole: PAT is a prefix of PATH, and PATH a
  // prefix of PATHS, and neither counts.
  for (const Case& k : {Case{"PATH", "C:\\"}, Case{"dos4g", "QUIET"}, Case{"PAT", nullptr}, Case{"PATHS", nullptr},
                        Case{"COMSPEC", "C:\\COMMAND.COM"}}) {
    t.c.eax = text(k.name);
    program_calls().getenv(t.c);
    if (k.value == nullptr) {
      EXPECT_EQ(t.c.eax, 0u) << k.name;
    } else {
      ASSERT_NE(t.c.eax, 0u) << k.name;
      EXPECT_GT(t.c.eax, recomp::environment_address);
      EXPECT_EQ(recomp::read_guest_string(t.c, t.c.eax), k.value);
    }
  }
  // This overwrites just the first byte; the old PATH entry still lies 23 bytes in, so the lookup
  // has to stop at the empty string.
  environment({});
  t.c.eax = text("PATH");
  program_calls().getenv(t.c);
  EXPECT_EQ(t.c.eax, 0u);
}

TEST_F(DosProgramCallsTest, UpperCasingAndSubstringSearch) {
  const u32 line = text("/svga mem64 `z{@A");
  t.c.eax = line;
  program_calls().strupr(t.c);
  EXPECT_EQ(t.c.eax, line);
  EXPECT_EQ(recomp::read_guest_string(t.c, line), "/SVGA MEM64 `Z{@A");  // only a to z change

  struct Case {
    const char* text;
    const char* wanted;
    int at;  // -1: not found
  };
  // In MEMEMO the match begun at 0 fails on its fourth character, and the one at 2 overlaps it, so
  // the search must go on from the next character.
  for (const Case& k : {Case{"/SVGA MEM64", "MEM", 6}, Case{"MEMEMO", "MEMO", 2}, Case{"/SVGA", "SVGAX", -1},
                        Case{"ABC", "", 0}, Case{"", "A", -1}}) {
    const u32 at = text(k.text);
    t.c.eax = at;
    t.c.edx = text(k.wanted);
    program_calls().strstr(t.c);
    EXPECT_EQ(t.c.eax, k.at < 0 ? 0u : at + static_cast<u32>(k.at)) << k.text << " / " << k.wanted;
  }
}

TEST_F(DosProgramCallsTest, LongJumpGoesOnAtTheResumePointWithTheKeptRegisters) {
  constexpr u32 resume = 0x1001796, buffer = 0x300000;
  t.stub(resume, {.kept = kept::all});
  t.c.ebx = 1, t.c.ecx = 2, t.c.edx = 3, t.c.esi = 4, t.c.edi = 5, t.c.ebp = 6;
  const u32 esp = t.c.esp;
  t.c.eax = buffer;
  program_calls().setjmp(t.c, resume);
  EXPECT_EQ(t.c.eax, 0u);

  // A value of 0 arrives as 1, since 0 in EAX marks setjmp's own return. The second pass reuses
  // the same buffer.
  for (const auto& [value, want] : {std::pair{4u, 4u}, std::pair{0u, 1u}}) {
    t.forget_calls();
    t.poison_registers();
    t.c.esp = esp - 0x100;  // deeper, as a signal handler runs
    t.c.eax = buffer;
    t.c.edx = value;
    program_calls().longjmp(t.c);
    ASSERT_EQ(t.calls().size(), 1u);
    const auto& call = t.calls()[0];
    EXPECT_EQ(call.address, resume);
    EXPECT_EQ(call.eax, want);
    EXPECT_EQ(call.ebx, 1u);
    EXPECT_EQ(call.ecx, 2u);
    // EDX carried the jump's value into longjmp, so 3 can only come from the buffer.
    EXPECT_EQ(call.edx, 3u);
    EXPECT_EQ(call.esi, 4u);
    EXPECT_EQ(call.edi, 5u);
    EXPECT_EQ(call.ebp, 6u);
    EXPECT_EQ(call.esp, esp);
  }
}

TEST_F(DosProgramCallsTest, SignalKeepsHandlersAndRaiseCallsOnceThenTheDefault) {
  constexpr u32 handler = 0x10017c1;
  t.stub(handler, {.kept = kept::none});
  t.c.eax = 5;
  t.c.edx = 0;
  program_calls().signal(t.c);  // clear whatever an earlier test left
  t.c.eax = 5;
  t.c.edx = handler;
  program_calls().signal(t.c);
  EXPECT_EQ(t.c.eax, 0u);  // the previous handler: the default action
  t.c.eax = 5;
  t.c.edx = handler;
  program_calls().signal(t.c);
  EXPECT_EQ(t.c.eax, handler);

  t.poison_registers();
  t.c.eax = 5;
  EXPECT_TRUE(program_calls().raise(t.c, 0x1001a00));
  ASSERT_EQ(t.calls().size(), 1u);
  EXPECT_EQ(t.calls()[0].eax, 5u);
  EXPECT_EQ(t.calls()[0].return_address, 0x1001a00u);
  EXPECT_EQ(t.c.eax, 0u);
  EXPECT_EQ(t.c.esi, 0x11110006u);
  // The handler went back to the default action: a second raise calls nothing.
  t.c.eax = 5;
  EXPECT_TRUE(program_calls().raise(t.c, 0x1001a00));
  EXPECT_EQ(t.calls().size(), 1u);

  // The numbers just outside both ends of the valid range, answered with -1.
  for (const u32 number : {0u, dos_library::library_signal_count + 1}) {
    t.c.eax = number;
    t.c.edx = handler;
    program_calls().signal(t.c);
    EXPECT_EQ(t.c.eax, 0xFFFFFFFFu);
  }
}

}  // namespace
}  // namespace kolv
