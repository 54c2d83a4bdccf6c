#include "base/run_log.h"

#include <gtest/gtest.h>
#include <sys/ioctl.h>
#include <sys/stat.h>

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
