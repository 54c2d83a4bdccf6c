#include "base/run_log.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/stat.h>

#include <set>
#include <thread>

#include "child_process.h"
#include "base/program_paths.h"

namespace recomp {
namespace {

using testing::read_file;
using testing::run_in_child;
using testing::TempFolder;
using testing::write_file;
namespace fs = std::filesystem;

std::string log_name() { return log_name_stem() + ".log"; }
std::string previous_log_name() { return log_name_stem() + "-previous.log"; }

TEST(RunLog, HeaderNamesTitleVersionSystemAndArchitecture) {
#if defined(__linux__) && defined(__x86_64__)
  EXPECT_EQ(run_log_header("Kolv", "1.0.4"), "Kolv 1.0.4, on linux x86_64");
#else
  GTEST_SKIP() << "the header names the build target";
#endif
}

TEST(RunLog, OpeningMovesTheLastLogAsideAndStartsEmpty) {
  TempFolder folder;
  write_file(folder.path / log_name(), "the last run\n");
  write_file(folder.path / previous_log_name(), "the run before, longer than the last\n");

  const auto opened = run_log_open_file(folder.path);
  ASSERT_TRUE(opened);
  EXPECT_EQ(opened->path, folder.path / log_name());
  ASSERT_GE(opened->descriptor, 0);
  close(opened->descriptor);

  EXPECT_EQ(read_file(folder.path / previous_log_name()), "the last run\n");
  EXPECT_EQ(read_file(folder.path / log_name()), "");
  const mode_t mask = umask(0);
  umask(mask);
  EXPECT_EQ(static_cast<mode_t>(fs::status(opened->path).permissions()), 0666 & ~mask);
}

TEST(RunLog, OpeningFailsInAFolderThatIsMissing) {
  TempFolder folder;
  EXPECT_FALSE(run_log_open_file(folder.path / "missing"));
}

// What a child reports of open_run_log: whether the fallback was asked, the
// remembered path, and the files' contents afterwards.
struct OpenCase {
  const char* name;
  bool base;             // a base folder is given
  bool base_exists;      // and can hold the log
  bool fallback_exists;  // the fallback gives a usable folder (else none)
  const char* expected;  // "base", "fallback" or "none": where the log ends up
};

void PrintTo(const OpenCase& c, std::ostream* out) { *out << c.name; }

class OpenRunLogFolders : public ::testing::TestWithParam<OpenCase> {};

TEST_P(OpenRunLogFolders, TheLogGoesToTheFirstFolderThatTakesIt) {
  const OpenCase& c = GetParam();
  TempFolder folder;
  fs::create_directory(folder.path / "base");
  fs::create_directory(folder.path / "fallback");
  const auto base = folder.path / (c.base_exists ? "base" : "base-missing");
  const auto fallback = folder.path / "fallback";

  const auto result = run_in_child(folder.path, [&] {
    bool asked = false;
    open_run_log("Kolv", "1.0", c.base ? std::optional(base) : std::nullopt, [&]() -> std::optional<fs::path> {
      asked = true;
      if (!c.fallback_exists) return std::nullopt;
      return fallback;
    });
    write_run_log_line("a line");
    const auto path = run_log_path();
    std::printf("asked=%d path=%s", asked, path ? path->c_str() : "none");
    return 0;
  });
  ASSERT_EQ(result.exit_code, 0) << result.err;

  const std::string expected_text = run_log_header("Kolv", "1.0") + "\na line\n";
  const bool expect_asked = !(c.base && c.base_exists);
  if (std::string(c.expected) == "base") {
    EXPECT_EQ(result.out, "asked=0 path=" + (base / log_name()).string());
    EXPECT_EQ(read_file(base / log_name()), expected_text);
  } else if (std::string(c.expected) == "fallback") {
    EXPECT_EQ(result.out, "asked=1 path=" + (fallback / log_name()).string());
    EXPECT_EQ(read_file(fallback / log_name()), expected_text);
  } else {
    EXPECT_EQ(result.out, std::string("asked=") + (expect_asked ? "1" : "0") + " path=none");
    EXPECT_FALSE(fs::exists(fallback / log_name()));
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, OpenRunLogFolders,
    ::testing::Values(OpenCase{"BaseFolder", true, true, true, "base"},
                      OpenCase{"BaseUnwritable", true, false, true, "fallback"},
                      OpenCase{"NoBaseFolder", false, false, true, "fallback"},
                      OpenCase{"NoFolderAtAll", false, false, false, "none"},
                      OpenCase{"NeitherFolderWorks", true, false, false, "none"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(RunLog, ASecondRunKeepsTheFirstRunsLogAsThePreviousOne) {
  TempFolder folder;
  for (const char* version : {"1.0", "2.0"}) {
    const auto result = run_in_child(folder.path, [&] {
      open_run_log("Kolv", version, folder.path, nullptr);
      write_run_log_line(std::string("run of ") + version);
      return 0;
    });
    ASSERT_EQ(result.exit_code, 0) << result.err;
  }
  EXPECT_EQ(read_file(folder.path / previous_log_name()), run_log_header("Kolv", "1.0") + "\nrun of 1.0\n");
  EXPECT_EQ(read_file(folder.path / log_name()), run_log_header("Kolv", "2.0") + "\nrun of 2.0\n");
}

// A log as a running copy of the program holds it: written and locked.
struct LogOfARunningCopy {
  int fd = -1;
  LogOfARunningCopy(const fs::path& path, const std::string& text) {
    write_file(path, text);
    fd = open(path.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC);
    EXPECT_GE(fd, 0);
    EXPECT_EQ(flock(fd, LOCK_EX | LOCK_NB), 0);
  }
  ~LogOfARunningCopy() { close(fd); }
  LogOfARunningCopy(const LogOfARunningCopy&) = delete;
  LogOfARunningCopy& operator=(const LogOfARunningCopy&) = delete;
};

// What a child started now reports of open_run_log: the text for the player
// (or "none"), then the log it writes.
std::string open_in_child(const fs::path& folder, const std::string& line) {
  const auto result = run_in_child(folder, [&] {
    const auto notice = open_run_log("Kolv", "1.0", folder, nullptr).another_copy;
    write_run_log_line(line);
    std::printf("%s\n%s", notice.value_or("none").c_str(), run_log_path() ? run_log_path()->c_str() : "no log");
    return 0;
  });
  EXPECT_EQ(result.exit_code, 0) << result.err;
  return result.out;
}

// A log that a running copy writes is never moved aside or cut: a copy
// started meanwhile writes a log of its own and says where; its own earlier
// log under that name becomes its previous one, as the usual log's does.
TEST(RunLog, ALogHeldByARunningCopyIsNeverMovedOrCut) {
  TempFolder folder;
  const std::string stem = log_name_stem();
  const fs::path usual = folder.path / (stem + ".log");
  const std::string header = run_log_header("Kolv", "1.0") + "\n";
  write_file(folder.path / (stem + "-previous.log"), "the run before\n");
  {
    const LogOfARunningCopy running(usual, "the running copy's\n");
    const fs::path second = folder.path / (stem + "-2.log");
    EXPECT_EQ(open_in_child(folder.path, "second copy"),
              "Another copy of Kolv is running and writing its log to " + usual.string() +
                  ", so this copy's log is " + second.string() + "\n" + second.string());
    EXPECT_EQ(read_file(usual), "the running copy's\n");
    EXPECT_EQ(read_file(folder.path / (stem + "-previous.log")), "the run before\n");
    EXPECT_EQ(read_file(second), header + "second copy\n");

    // Once more: the -2 log of the copy that has ended is its previous one.
    open_in_child(folder.path, "third start");
    EXPECT_EQ(read_file(folder.path / (stem + "-2-previous.log")), header + "second copy\n");
    EXPECT_EQ(read_file(second), header + "third start\n");

    // With the -2 log held too, the next copy takes -3.
    const LogOfARunningCopy also_running(second, "another running copy's\n");
    const fs::path third = folder.path / (stem + "-3.log");
    EXPECT_EQ(open_in_child(folder.path, "fourth"),
              "Another copy of Kolv is running and writing its log to " + usual.string() +
                  ", so this copy's log is " + third.string() + "\n" + third.string());
    EXPECT_EQ(read_file(second), "another running copy's\n");
    EXPECT_EQ(read_file(usual), "the running copy's\n");
  }
  // The running copy has ended: its log is an earlier run's now.
  EXPECT_EQ(open_in_child(folder.path, "later"), "none\n" + usual.string());
  EXPECT_EQ(read_file(folder.path / (stem + "-previous.log")), "the running copy's\n");
  EXPECT_EQ(read_file(usual), header + "later\n");
}

// Two copies that open their logs at the same instant each get one of their
// own, and neither moves the other's aside.
TEST(RunLog, CopiesStartingTogetherGetALogEach) {
  TempFolder folder;
  const std::string stem = log_name_stem();
  write_file(folder.path / (stem + ".log"), "an earlier run\n");
  const auto result = run_in_child(folder.path, [&] {
    std::vector<pid_t> copies;
    for (int copy = 0; copy < 4; ++copy) {
      const pid_t child = fork();
      if (child == 0) {
        open_run_log("Kolv", "1.0", folder.path, nullptr);
        write_run_log_line("copy " + std::to_string(copy));
        usleep(300'000);  // still running while the others open theirs
        _exit(0);
      }
      copies.push_back(child);
    }
    for (const pid_t child : copies) waitpid(child, nullptr, 0);
    return 0;
  });
  ASSERT_EQ(result.exit_code, 0) << result.err;
  std::multiset<std::string> lines;
  for (const char* name : {"", "-2", "-3", "-4"}) {
    const std::string text = read_file(folder.path / (stem + name + ".log"));
    const std::string header = run_log_header("Kolv", "1.0") + "\n";
    ASSERT_TRUE(text.starts_with(header)) << name << ": " << text;
    lines.insert(text.substr(header.size()));
  }
  EXPECT_EQ(lines, (std::multiset<std::string>{"copy 0\n", "copy 1\n", "copy 2\n", "copy 3\n"}));
  EXPECT_EQ(read_file(folder.path / (stem + "-previous.log")), "an earlier run\n");
}

TEST(RunLog, AReopenedLogTakesTheLinesButTheFirstPathStaysKnown) {
  TempFolder folder;
  fs::create_directory(folder.path / "one");
  fs::create_directory(folder.path / "two");
  const auto result = run_in_child(folder.path, [&] {
    open_run_log("Kolv", "1.0", folder.path / "one", nullptr);
    open_run_log("Kolv", "1.0", folder.path / "two", nullptr);
    write_run_log_line("after");
    std::printf("%s", run_log_path()->c_str());
    return 0;
  });
  ASSERT_EQ(result.exit_code, 0) << result.err;
  EXPECT_EQ(result.out, (folder.path / "one" / log_name()).string());
  const std::string header = run_log_header("Kolv", "1.0") + "\n";
  EXPECT_EQ(read_file(folder.path / "one" / log_name()), header);
  EXPECT_EQ(read_file(folder.path / "two" / log_name()), header + "after\n");
}

TEST(RunLog, WithoutAnyLogLinesAreDroppedQuietly) {
  TempFolder folder;
  const auto result = run_in_child(folder.path, [&] {
    write_run_log_line("before any log");
    open_run_log("Kolv", "1.0", std::nullopt, nullptr);
    write_run_log_line("no log");
    return run_log_path() ? 1 : 0;
  });
  EXPECT_EQ(result.exit_code, 0);
  EXPECT_EQ(result.out + result.err, "");
}

// A log whose disk is full (the log's name leads to /dev/full, which takes no
// byte) is said once on standard error, with the reason; the run goes on.
TEST(RunLog, ALogTheDiskRefusesIsSaidOnceOnStandardError) {
  TempFolder folder;
  ASSERT_EQ(symlink("/dev/full", (folder.path / log_name()).c_str()), 0);
  const auto result = run_in_child(folder.path, [&] {
    open_run_log("Kolv", "1.0", folder.path, nullptr);
    write_run_log_line("a line");
    write_run_log_line("another line");
    return run_log_path() ? 0 : 1;
  });
  EXPECT_EQ(result.exit_code, 0);
  EXPECT_EQ(result.err, "warning: the run log can't be written to " + (folder.path / log_name()).string() +
                            ": No space left on device, so lines of this run are missing from it\n");
}

// Where something other than a folder's refusal keeps the log from its
// folder (a folder in its name), the notice says where it went instead; a
// folder that only refuses to be written, as an installed program's does,
// moves it without a word.
TEST(RunLog, ALogMovedByWhatStandsInItsNameSaysWhere) {
  TempFolder folder;
  fs::create_directories(folder.path / "base" / log_name());
  fs::create_directories(folder.path / "fallback");
  const auto result = run_in_child(folder.path, [&] {
    const RunLogNotices notices =
        open_run_log("Kolv", "1.0", folder.path / "base", [&] { return std::optional(folder.path / "fallback"); });
    std::printf("%s|%s", notices.moved.value_or("none").c_str(), notices.another_copy.value_or("none").c_str());
    return 0;
  });
  EXPECT_EQ(result.out, "the run log can't be written to " + (folder.path / "base" / log_name()).string() +
                            ": Is a directory, so this run's log is " +
                            (folder.path / "fallback" / log_name()).string() + "|none");

  const auto missing = run_in_child(folder.path, [&] {
    const RunLogNotices notices =
        open_run_log("Kolv", "1.0", folder.path / "missing", [&] { return std::optional(folder.path / "fallback"); });
    return notices.moved || notices.another_copy ? 1 : 0;
  });
  EXPECT_EQ(missing.exit_code, 0);
}

// A writer stuck inside the log (its line fills a pipe nobody reads yet)
// holds the log lock; another thread's line must be dropped at once rather
// than wait for it.
TEST(RunLog, ALineIsDroppedRatherThanWaitingForAnotherWriter) {
  TempFolder folder;
  const auto fifo = folder.path / log_name();
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  const std::string long_line(1 << 20, 'x');

  const auto result = run_in_child(
      folder.path,
      [&] {
        const int reader = open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
        if (reader < 0) return 10;
        open_run_log("Kolv", "1.0", folder.path, nullptr);
        std::thread stuck([&] { write_run_log_line(long_line); });
        // Once more than the header has arrived, the long line is being
        // written, and it can't end before somebody reads.
        const int header_size = static_cast<int>(run_log_header("Kolv", "1.0").size()) + 1;
        for (int queued = 0; queued <= header_size;) {
          std::this_thread::yield();
          if (ioctl(reader, FIONREAD, &queued) != 0) return 11;
        }
        write_run_log_line("dropped");  // must return now; a wait would run into the time limit

        fcntl(reader, F_SETFL, 0);
        std::string text;
        const auto read_until = [&](std::size_t size) {
          char buffer[65536];
          while (text.size() < size) {
            const ssize_t got = read(reader, buffer, sizeof buffer);
            if (got <= 0) return;
            text.append(buffer, static_cast<std::size_t>(got));
          }
        };
        std::string expected = run_log_header("Kolv", "1.0") + "\n" + long_line + "\n";
        read_until(expected.size());
        stuck.join();
        write_run_log_line("written");
        expected += "written\n";
        read_until(expected.size());
        if (text != expected) {
          std::fprintf(stderr, "the log held %zu bytes, not %zu", text.size(), expected.size());
          return 12;
        }
        return 0;
      },
      10);
  EXPECT_EQ(result.signal, 0) << "a writer waited for the log lock";
  EXPECT_EQ(result.exit_code, 0) << result.err;
}

}  // namespace
}  // namespace recomp
