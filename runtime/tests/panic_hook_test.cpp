/*
 * Checks what happens when the program panics: when it counts as headless or scripted, how the
 * report, the message and the backtrace are worded, and what reaches the disk and standard error.
 * The text functions are called directly with fixed input. The hook itself runs in child
 * processes, which set the environment, may open the run log, install the hook and then panic. The
 * parent afterwards compares the child's exit code, standard error and files with texts it builds
 * from the same source location.
 */
#include "start/panic_hook.h"

#include <gtest/gtest.h>

#include <regex>
#include <thread>

#include "child_process.h"
#include "base/program_paths.h"
#include "base/run_log.h"

namespace recomp {
namespace {

using testing::read_file;
using testing::run_in_child;
using testing::TempFolder;
using testing::write_file;
namespace fs = std::filesystem;

// Sets or unsets a variable for one test and restores it afterwards.
class ScopedVariable {
 public:
  // Copies the old value before changing the variable, since the pointer from getenv may not
  // survive setenv. A null value unsets the variable. The name is kept as a pointer only, so it
  // must outlive the object; the tests pass literals.
  ScopedVariable(const char* name, const char* value) : name_(name) {
    if (const char* old = std::getenv(name)) old_ = old;
    if (value) setenv(name, value, 1);
    else unsetenv(name);
  }
  ~ScopedVariable() {
    if (old_) setenv(name_, old_->c_str(), 1);
    else unsetenv(name_);
  }

 private:
  const char* name_;
  // Empty when the variable was not set, which the destructor must tell apart from a variable set
  // to an empty string.
  std::optional<std::string> old_;
};

TEST(PanicHook, HeadlessOrScriptedByTheEnvironment) {
  struct Case {
    const char* headless;
    const char* script;
    bool expected;
  };
  // RECOMP_HEADLESS counts by being set, whatever its value, even "0". RECOMP_SCRIPT counts only
  // when it is valid UTF-8 with something besides white space. Either one is enough: in the last
  // case the blank script adds nothing and the empty RECOMP_HEADLESS decides.
  const Case cases[] = {
      {nullptr, nullptr, false},
      {"", nullptr, true},  // set, even to nothing
      {"0", nullptr, true},
      {nullptr, "", false},
      {nullptr, "   ", false},
      {nullptr, " \t\r\n", false},
      {nullptr, "\xE3\x80\x80\xC2\xA0", false},  // ideographic and no-break spaces
      {nullptr, "shot title", true},
      {nullptr, "  x  ", true},
      {nullptr, "shot \xFF", false},      // not UTF-8
      {nullptr, "\xC0\xA0", false},       // an overlong form
      {nullptr, "\xED\xA0\x80", false},   // a surrogate
      {nullptr, "\xE2\x82", false},       // cut short
      {nullptr, "\xC3\xA9t\xC3\xA9", true},
      {"", "   ", true},
  };
  for (const Case& c : cases) {
    // Both live for one pass of the loop, so the environment is put back before the next case.
    ScopedVariable headless("RECOMP_HEADLESS", c.headless);
    ScopedVariable script("RECOMP_SCRIPT", c.script);
    EXPECT_EQ(is_headless_or_scripted(), c.expected)
        << "RECOMP_HEADLESS=" << (c.headless ? c.headless : "(unset)")
        << " RECOMP_SCRIPT=" << (c.script ? c.script : "(unset)");
  }
}

TEST(PanicHook, ReportAndBoxTexts) {
  const PanicInfo failure{"the guest jumped to 0x00000000", "src/cpu/dispatch.cpp", 42, 7};
  const std::string report = crash_report_text("Kolv", failure);
  EXPECT_EQ(report,
            "Kolv stopped with an error:\n\n"
            "panicked at src/cpu/dispatch.cpp:42:7:\n"
            "the guest jumped to 0x00000000");
  // Without a log path the message is the report unchanged, with no line asking for a file.
  EXPECT_EQ(crash_box_text(report, std::nullopt), report);
  EXPECT_EQ(crash_box_text(report, fs::path("/home/p/kolv.log")),
            report + "\n\nPlease send this file with your report:\n/home/p/kolv.log");
}

TEST(PanicHook, BacktraceFramesFromTheSystemsSymbolText) {
  // The input has the form of glibc's backtrace_symbols: module(symbol+offset) [address]. A
  // mangled name is demangled, and another name stands as it is. Without a name, the module and
  // offset are joined. Text with neither is kept whole. The folder "kolv (beta)" shows that the
  // first parenthesis need not be the one that opens the symbol.
  const std::pair<const char*, const char*> cases[] = {
      {"/opt/kolv/kolv(_ZN6recomp18call_guest_addressERNS_8CpuStateEj+0x5d) [0x55d0c0a1b2c3]",
       "3: recomp::call_guest_address(recomp::CpuState&, unsigned int) in /opt/kolv/kolv"},
      {"/lib/x86_64-linux-gnu/libc.so.6(__libc_start_main+0x85) [0x7f00aa029e40]",
       "3: __libc_start_main in /lib/x86_64-linux-gnu/libc.so.6"},
      {"/opt/kolv (beta)/kolv(+0x1a2b) [0x55d0c0a1b2c3]", "3: /opt/kolv (beta)/kolv+0x1a2b"},
      {"/opt/kolv/kolv(not_mangled+0x10) [0x1]", "3: not_mangled in /opt/kolv/kolv"},
      {"[0x7f00aa029e40]", "3: [0x7f00aa029e40]"},
      {"/opt/kolv/kolv() [0x1]", "3: /opt/kolv/kolv() [0x1]"},
  };
  for (const auto& [symbol_text, expected] : cases) EXPECT_EQ(describe_backtrace_frame(3, symbol_text), expected);
}

TEST(PanicHook, BacktraceHasOneNumberedLinePerFrame) {
  const std::string trace = capture_backtrace();
  ASSERT_FALSE(trace.empty());
  EXPECT_NE(trace.back(), '\n');
  std::istringstream lines(trace);
  int number = 0;
  for (std::string line; std::getline(lines, line); ++number) {
    // Searching backwards from position 0 can match only at the start of the line, so this tests
    // the prefix. Numbers run from 0 without gaps.
    EXPECT_EQ(line.rfind(std::to_string(number) + ": ", 0), 0u) << line;
  }
  EXPECT_GE(number, 3);
}

// Runs a panic on a second thread of a child, as the game thread would,
// after opening the run log in the working folder when `with_log`.
testing::ChildResult panic_in_child(const fs::path& folder, const SourceLocation& where, bool with_log) {
  // A child process keeps the installed hook, the changed environment and the panic's output away
  // from the other tests.
  return run_in_child(folder, [&] {
    setenv("RECOMP_HEADLESS", "", 1);
    if (with_log) open_run_log("Kolv", "1.0", folder, nullptr);
    install_panic_hook("Kolv");
    bool stopped = false;
    std::thread game([&] {
      try {
        panic("the guest jumped to 0x00000000", where);
      } catch (const Panic&) {
        stopped = true;
      }
    });
    game.join();
    // Comes after the panic to show that the log still takes lines once the hook has written to
    // it.
    write_run_log_line("after the panic");
    // Exit code 1 means that the panic arrived as an exception, and 0 that panic() returned. The
    // join above makes it sound to read the flag here.
    return stopped ? 1 : 0;
  });
}

TEST(PanicHook, HeadlessPanicWritesTheReportTheLogAndStandardError) {
  TempFolder folder;
  // Longer than the new report, so any old bytes left behind would show in the comparison of the
  // whole file.
  write_file(folder.path / "recomp-crash.log", std::string(5000, '#'));  // an older, longer report
  const auto where = SourceLocation::current();
  const auto result = panic_in_child(folder.path, where, true);
  ASSERT_EQ(result.exit_code, 1) << result.err;

  const PanicInfo failure{"the guest jumped to 0x00000000", where.file, where.line, where.column};
  const std::string text = crash_report_text("Kolv", failure);
  // The name is worked out in the parent and has to match the one the child's log was given.
  const fs::path log = folder.path / (log_name_stem() + ".log");
  EXPECT_EQ(read_file(folder.path / "recomp-crash.log"), text);
  EXPECT_EQ(result.err, text + "\n\nPlease send this file with your report:\n" + log.string() + "\n");

  const std::string logged = read_file(log);
  const std::string head = run_log_header("Kolv", "1.0") + "\n\n" + text + "\n\nbacktrace:\n";
  ASSERT_EQ(logged.substr(0, head.size()), head);
  const std::string tail = "\nafter the panic\n";
  // Needed before the subtractions below: the sizes are unsigned, and a log too short for both
  // parts would wrap round to a huge length.
  ASSERT_GT(logged.size(), head.size() + tail.size());
  ASSERT_EQ(logged.substr(logged.size() - tail.size()), tail);
  // What lies between the known head and tail is the backtrace alone, read line by line.
  std::istringstream frames(logged.substr(head.size(), logged.size() - head.size() - tail.size()));
  int number = 0;
  for (std::string line; std::getline(frames, line); ++number) {
    EXPECT_TRUE(std::regex_match(line, std::regex(std::to_string(number) + ": .+"))) << line;
  }
  EXPECT_GE(number, 3);
}

TEST(PanicHook, WithoutALogTheMessageIsTheFailureAlone) {
  TempFolder folder;
  const auto where = SourceLocation::current();
  const auto result = panic_in_child(folder.path, where, false);
  ASSERT_EQ(result.exit_code, 1) << result.err;
  const PanicInfo failure{"the guest jumped to 0x00000000", where.file, where.line, where.column};
  const std::string text = crash_report_text("Kolv", failure);
  // Only a line break follows the report, since there is no log file to name.
  EXPECT_EQ(result.err, text + "\n");
  EXPECT_EQ(read_file(folder.path / "recomp-crash.log"), text);
}

TEST(PanicHook, AReportThatCantBeWrittenStillReachesThePlayer) {
  TempFolder folder;
  const fs::path gone = folder.path / "gone";
  fs::create_directory(gone);
  const auto where = SourceLocation::current();
  const auto result = run_in_child(gone, [&] {
    // The log goes to the parent folder, which stays, so only the crash report is affected.
    fs::remove(gone);  // the working folder vanishes: "recomp-crash.log" can't be created
    setenv("RECOMP_HEADLESS", "1", 1);
    open_run_log("Kolv", "1.0", folder.path, nullptr);
    install_panic_hook("Kolv");
    try {
      panic("out of guest heap", where);
    } catch (const Panic&) {
      // A code of its own, so the check below can't be met by a child that ended normally with 0.
      return 101;
    }
    return 0;
  });
  EXPECT_EQ(result.exit_code, 101);
  const PanicInfo failure{"out of guest heap", where.file, where.line, where.column};
  // Compares the start only: the report must come first, followed by the request to send the file.
  EXPECT_EQ(result.err.rfind(crash_report_text("Kolv", failure) + "\n\nPlease send this file", 0), 0u) << result.err;
  // The backtrace must reach the log as well, beginning with frame 0, although the report file
  // failed.
  EXPECT_NE(read_file(folder.path / (log_name_stem() + ".log")).find("\nbacktrace:\n0: "), std::string::npos);
}

}  // namespace
}  // namespace recomp
