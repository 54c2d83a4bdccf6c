// The library's reports: printf on the standard output, the assertion
// report in the run log, and the frame handler of the structured-exception
// frames, which no exception ever reaches here.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "base/run_log.h"
#include "cpu/guest_strings.h"
#include "cpu/instructions.h"
#include "function_tables.h"
#include "game_library/library.h"
#include "guest_harness.h"
#include "layout/layout.h"
#include "panic_message.h"
#include "temp_game_folder.h"

namespace kolv {
namespace {

using L = Win;
using recomp::testing::GuestHarness;
namespace kept = recomp::testing::kept_registers;

class LibraryReportsTest : public ::testing::Test {
 protected:
  LibraryReportsTest() {
    for (const recomp::FunctionEntry& e : windows_function_table()) t.install(static_cast<u32>(e.address), e.function);
  }
  // A cdecl call: the arguments stay for the caller, the callee-saved
  // registers come back as they were. Returns EAX.
  u32 call(recomp::Routine r, std::initializer_list<u32> arguments) {
    t.poison_registers();
    const CpuState before = t.c;
    recomp::push_arguments(t.c, arguments);
    EXPECT_TRUE(t.run(r.address));
    t.c.esp += 4 * static_cast<u32>(arguments.size());
    EXPECT_EQ(t.c.esp, before.esp);
    EXPECT_EQ(t.c.ebx, before.ebx);
    EXPECT_EQ(t.c.esi, before.esi);
    EXPECT_EQ(t.c.edi, before.edi);
    EXPECT_EQ(t.c.ebp, before.ebp);
    return t.c.eax;
  }
  u32 text(const std::string& s) {
    const u32 at = next_text_;
    next_text_ += static_cast<u32>(s.size()) + 16;
    recomp::write_guest_string(t.c, at, s);
    return at;
  }
  u32 printed(std::initializer_list<u32> arguments, std::string& output) {
    ::testing::internal::CaptureStdout();
    const u32 n = call(L::printf, arguments);
    output = ::testing::internal::GetCapturedStdout();
    return n;
  }

  GuestHarness t;

 private:
  u32 next_text_ = 0x100000;
};

TEST_F(LibraryReportsTest, PrintfWritesTheFormattedTextToTheStandardOutput) {
  std::string output;
  EXPECT_EQ(printed({text("%s: %d %04x%%\n"), text("Win32s"), static_cast<u32>(-7), 0xAB}, output), 17u);
  EXPECT_EQ(output, "Win32s: -7 00ab%\r\n");  // a text stream: the line feed counts once
  const std::string long_text(1000, 'x');
  EXPECT_EQ(printed({text("%s!"), text(long_text)}, output), 1001u);
  EXPECT_EQ(output, long_text + "!");
  EXPECT_EQ(printed({text("")}, output), 0u);
  EXPECT_EQ(output, "");
}

TEST_F(LibraryReportsTest, TheAssertionReportReturnsToItsCaller) {
  const u32 expression = text("tempo length == 3"), file = text("midi.c");
  call(L::_assert, {expression, file, 1474});
  EXPECT_EQ(library::assertion_text(t.c, expression, file, 1474),
            "Assertion failed: tempo length == 3, file midi.c, line 1474");
}

// The line reaches the run log; the log is the process's own, so the run is
// a child's, started afresh since other tests may have left threads running.
TEST_F(LibraryReportsTest, TheAssertionReportIsWrittenToTheRunLog) {
  const std::string style = GTEST_FLAG_GET(death_test_style);
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  recomp::testing::TempGameFolder folder;
  EXPECT_EXIT(
      {
        recomp::open_run_log("Kolv", "test", folder.outer, {});
        call(L::_assert, {text("status >= 0x80"), text("music.c"), 77});
        const std::string log = recomp::testing::read_host_file(*recomp::run_log_path());
        const bool found = log.find("\nAssertion failed: status >= 0x80, file music.c, line 77\n") != std::string::npos;
        std::_Exit(found ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "");
  GTEST_FLAG_SET(death_test_style, style);
}

// The handler's answer when it is ever called: pass the exception on. It is
// called as the dispatch calls a frame's handler, cdecl with four
// arguments (the exception record, the registration record, the context and
// the dispatcher's context).
TEST_F(LibraryReportsTest, TheFrameHandlerHandsTheExceptionOn) {
  EXPECT_EQ(call(L::_except_handler3, {0x300000, 0x6FFFF000, 0x300100, 0x300200}), library::continue_search);
}

// A fault of the game's code inside a guarded block ends the program with
// the runtime's own report: nothing walks the FS:[0] chain, so the frame's
// handler is never called and the frame stays linked as the block left it.
TEST_F(LibraryReportsTest, AFaultInAGuardedBlockIsReportedWithoutDispatch) {
  struct Case {
    const char* what;
    void (*fault)(CpuState&);
    const char* message;
  };
  const Case cases[] = {
      {"a call where there is no code",
       [](CpuState& c) { recomp::call_guest_address(c, L::_except_handler3.address + 1); }, "no recompiled code at"},
      {"a division by zero", [](CpuState& c) { recomp::divide_u32(c, 0); }, "attempt to divide by zero"},
      {"an instruction not translated", [](CpuState& c) { recomp::raise_guest_fault(c, 0x40cf60, "INT3"); },
       "isn't translated yet"},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    GuestHarness h;
    for (const recomp::FunctionEntry& e : windows_function_table()) h.install(static_cast<u32>(e.address), e.function);
    h.stub(L::_except_handler3.address, {.body = {}, .kept = kept::callee_saved});
    h.stub(L::run_game_session.address, {.body = k.fault});
    recomp::write_fs(h.c, 0, 0xFFFFFFFFu);
    push32(h.c, recomp::testing::sentinel_return_address);
    recomp::open_exception_frame(h.c, L::level_session_scope_table, L::_except_handler3.address, 1040);
    const u32 registration = recomp::read_fs(h.c, 0);
    recomp::set_try_level(h.c, 0);
    const std::string message = recomp::testing::panic_message([&] { h.run(L::run_game_session.address); });
    EXPECT_NE(message.find(k.message), std::string::npos) << message;
    ASSERT_EQ(h.calls().size(), 1u);
    EXPECT_EQ(h.calls()[0].address, L::run_game_session.address);
    EXPECT_EQ(recomp::read_fs(h.c, 0), registration);
  }
}

}  // namespace
}  // namespace kolv
