// The process SDL shows a message box in (a copy of the program under X11,
// zenity under Wayland), handed to the choosers' warden while the box is
// shown so that it ends with the program: how it is recognised, that nothing
// is left once the player closes the box, and the whole program stopped by a
// signal while its "can't start" box is shown.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <dirent.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "child_process.h"
#include "host/launcher/chooser_processes.h"
#include "start/stop_signals.h"

namespace recomp {
namespace {

namespace fs = std::filesystem;
using ::testing::HasSubstr;
using testing::ends_within;
using testing::has_ended;
using testing::read_file;
using testing::TempFolder;

TEST(MessageBoxProcess, ZenitysMessageBoxesAreBoxesAndItsChooserIsNot) {
  struct Case {
    std::vector<std::string> arguments;
    bool box;
  };
  const Case cases[] = {
      {{"zenity", "--question", "--switch", "--no-wrap", "--no-markup", "--icon", "dialog-error"}, true},  // as SDL runs it
      {{"/usr/bin/zenity", "--error", "--text", "Kolv can't start"}, true},
      {{"env", "zenity", "--warning"}, true},
      {{"zenity", "--info"}, true},
      {{"zenity", "--file-selection", "--title", "--question"}, false},  // a chooser
      {{"zenity", "--version"}, false},  // SDL asking which zenity it is
      {{"zenity"}, false},
      {{"kdialog", "--error", "Kolv can't start"}, false},
      {{}, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(is_message_box_command_line(c.arguments), c.box) << ::testing::PrintToString(c.arguments);
    if (c.box) {
      EXPECT_FALSE(is_chooser_command_line(c.arguments)) << ::testing::PrintToString(c.arguments);
    }
  }
}

// The test program's child processes named so.
std::vector<pid_t> own_children_named(const std::string& name) {
  std::vector<pid_t> found;
  DIR* folder = opendir("/proc");
  if (folder == nullptr) return found;
  while (const dirent* entry = readdir(folder)) {
    const int pid = std::atoi(entry->d_name);
    if (pid <= 0) continue;
    const std::string stat = read_file("/proc/" + std::to_string(pid) + "/stat");
    const std::size_t name_start = stat.find('('), name_end = stat.rfind(')');
    if (name_start == std::string::npos || name_end == std::string::npos) continue;
    if (stat.substr(name_start + 1, name_end - name_start - 1) != name) continue;
    if (std::atoi(stat.c_str() + name_end + 4) == getpid()) found.push_back(pid);
  }
  closedir(folder);
  return found;
}

// A box as SDL shows one: a child process that stays until it is ended,
// either a copy of this program or fake zenity run as zenity's message box.
pid_t start_box(bool copy) {
  std::fflush(nullptr);
  const pid_t pid = fork();
  if (pid == 0) {
    if (copy) {
      alarm(30);
      for (;;) pause();
    }
    const char* arguments[] = {"zenity", "--question", "--switch", "--title", "Kolv", "--text", "Kolv can't start",
                               nullptr};
    execv(KOLV_FAKE_ZENITY, const_cast<char* const*>(arguments));
    _exit(127);
  }
  return pid;
}

bool wait_for(const std::atomic<bool>& flag, std::chrono::milliseconds limit) {
  const auto give_up = std::chrono::steady_clock::now() + limit;
  while (!flag.load()) {
    if (std::chrono::steady_clock::now() > give_up) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return true;
}

// While the box is shown its process is found (and not the warden, which
// runs this program too) and handed to the warden; once the player closes
// the box the warden is gone as well.
TEST(MessageBoxProcess, TheBoxsProcessIsHandedOverWhileShownAndNothingIsLeftAfter) {
  for (const bool copy : {true, false}) {
    SCOPED_TRACE(copy ? "a copy of the program" : "zenity");
    std::vector<pid_t> found;
    std::atomic<bool> handed{false};
    pid_t box = -1;
    show_with_box_process_watched(
        [&] {
          box = start_box(copy);
          EXPECT_TRUE(wait_for(handed, std::chrono::seconds(5)));
          // A while more: the warden, a copy of this program as well, is no box.
          std::this_thread::sleep_for(std::chrono::milliseconds(150));
          EXPECT_EQ(own_children_named("chooser-warden").size(), 1u);
          kill(box, SIGTERM);  // the player closes the box
          while (waitpid(box, nullptr, 0) < 0 && errno == EINTR) {
          }
        },
        [&](pid_t pid) {
          found.push_back(pid);
          handed.store(true);
        });
    EXPECT_THAT(found, ::testing::ElementsAre(box));
    EXPECT_THAT(own_children_named("chooser-warden"), ::testing::IsEmpty());
  }
}

// The program ends while its box is shown and a chooser is handed to the
// warden as well: the warden, which the copy showing the box was forked
// after, still sees the program go and ends both.
TEST(MessageBoxProcess, TheBoxAndAChooserEndWithTheProgram) {
  TempFolder folder;
  const fs::path pids = folder.path / "pids";
  const testing::ChildResult result = testing::run_in_child(folder.path, [&] {
    std::fflush(nullptr);
    const pid_t chooser = fork();
    if (chooser == 0) {
      const char* arguments[] = {"zenity", "--file-selection", nullptr};
      execv(KOLV_FAKE_ZENITY, const_cast<char* const*>(arguments));
      _exit(127);
    }
    note_chooser_shown();
    std::vector<pid_t> choosers;
    for (int tries = 0; choosers.empty() && tries < 200; ++tries) {
      choosers = watch_chooser_processes();
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    if (choosers != std::vector<pid_t>{chooser}) {
      kill(chooser, SIGKILL);
      return 2;
    }
    std::atomic<bool> handed{false};
    show_with_box_process_watched(
        [&] {
          const pid_t box = start_box(true);
          testing::write_file(pids, std::to_string(chooser) + " " + std::to_string(box));
          // Ended while the box is shown, as a signal would end it.
          _exit(wait_for(handed, std::chrono::seconds(5)) ? 0 : 3);
        },
        [&](pid_t) { handed.store(true); });
    return 4;
  });
  ASSERT_EQ(result.exit_code, 0) << result.err;
  const std::string text = read_file(pids);
  const std::size_t space = text.find(' ');
  ASSERT_NE(space, std::string::npos) << text;
  const pid_t chooser = std::stoi(text.substr(0, space)), box = std::stoi(text.substr(space + 1));
  EXPECT_TRUE(ends_within(chooser, std::chrono::seconds(5)));
  EXPECT_TRUE(ends_within(box, std::chrono::seconds(5)));
  for (const pid_t pid : {chooser, box})
    if (!has_ended(pid)) kill(pid, SIGKILL);
}

// A process forked from the program (the copy that shows a box) ends on
// SIGINT and SIGTERM as any process does and meets the file-size limit's
// signal as programs usually do; the program keeps its handlers and ignores
// that signal (its writes past the limit fail instead).
TEST(MessageBoxProcess, AProcessForkedFromTheProgramTakesTheSignalsDefaultActions) {
  TempFolder folder;
  const testing::ChildResult result = testing::run_in_child(folder.path, [] {
    end_on_stop_signals();
    const auto handler = [](int signal) {
      struct sigaction action {};
      sigaction(signal, nullptr, &action);
      return action.sa_handler;
    };
    const pid_t child = fork();
    if (child == 0)
      _exit(handler(SIGINT) == SIG_DFL && handler(SIGTERM) == SIG_DFL && handler(SIGXFSZ) == SIG_DFL ? 0 : 1);
    int status = 0;
    while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return 1;
    return handler(SIGINT) != SIG_DFL && handler(SIGTERM) != SIG_DFL && handler(SIGXFSZ) == SIG_IGN ? 0 : 2;
  });
  EXPECT_EQ(result.exit_code, 0) << result.err;
}

// The whole program (the test program of tests/e2e, the SDL3 stand-in beside
// it) shows "Kolv can't start" in a box that has a process of its own, and
// is stopped by a signal meanwhile: the program ends as a stop by that
// signal ends it, and the box goes with it.
TEST(MessageBoxProcess, TheStartUpErrorBoxEndsWhenASignalEndsTheProgram) {
  struct Kind {
    const char* name;
    const char* box;
  };
  const Kind kinds[] = {{"a copy of the program", "fork"}, {"zenity", KOLV_FAKE_ZENITY}};
  for (const Kind& kind : kinds) {
    for (const int signal : {SIGTERM, SIGINT, SIGHUP}) {
      SCOPED_TRACE(std::string(kind.name) + ", " + strsignal(signal));
      TempFolder work, home;
      const fs::path program_folder = home.path / "program", calls = home.path / "calls.txt";
      const fs::path run_log = program_folder / "kolv_test_program.log";
      fs::create_directories(program_folder);
      fs::create_directories(work.path / "game");  // no game in it
      fs::copy_file(KOLV_SDL3_STANDIN, program_folder / "libSDL3.so.0");
      TempFolder streams;
      const pid_t program = testing::detail::start_program(
          KOLV_TEST_PROGRAM, {"--play", "game"}, work.path,
          {{"HOME", home.path.string()},
           {"XDG_CONFIG_HOME", (home.path / "config").string()},
           {"XDG_DATA_HOME", (home.path / "data").string()},
           {"APPIMAGE", (program_folder / "kolv_test_program.AppImage").string()},
           {"SDL_STANDIN_CALLS", calls.string()},
           {"SDL_STANDIN_BOX", kind.box},
           {"FAKE_ZENITY_EXIT", std::nullopt}},
          20, streams.path / "out", streams.path / "err");
      // The box's process as the stand-in started it, then as the program
      // found it (the signal must not come before that).
      const auto wait_for_text = [](const fs::path& file, const std::string& text) {
        const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (read_file(file).find(text) == std::string::npos && std::chrono::steady_clock::now() < give_up)
          std::this_thread::sleep_for(std::chrono::milliseconds(10));
        return read_file(file).find(text) != std::string::npos;
      };
      const std::string started = "message box process ";
      if (!wait_for_text(calls, started)) {
        kill(program, SIGKILL);
        testing::detail::wait_for_child(program, streams.path / "out", streams.path / "err");
        ADD_FAILURE() << read_file(calls);
        continue;
      }
      const std::string recorded = read_file(calls);
      const pid_t box = std::stoi(recorded.substr(recorded.find(started) + started.size()));
      EXPECT_THAT(recorded, HasSubstr("SDL_ShowSimpleMessageBox flags=0x10 window=none title=Kolv "
                                      "message=Kolv can't start, because of the files in this folder:"));
      EXPECT_TRUE(wait_for_text(run_log, "\nthe message box runs as process " + std::to_string(box) + "\n"))
          << read_file(run_log);
      kill(program, signal);
      const testing::ChildResult result =
          testing::detail::wait_for_child(program, streams.path / "out", streams.path / "err");
      if (signal == SIGHUP) {
        EXPECT_EQ(result.signal, SIGHUP);  // its default action
      } else {
        EXPECT_EQ(result.exit_code, 128 + signal) << result.err;
        EXPECT_THAT(read_file(run_log), HasSubstr(std::string("\nstopped by SIG") + sigabbrev_np(signal) + "\n"));
      }
      EXPECT_TRUE(ends_within(box, std::chrono::seconds(5)));
      if (!has_ended(box)) kill(box, SIGKILL);
    }
  }
}

}  // namespace
}  // namespace recomp
