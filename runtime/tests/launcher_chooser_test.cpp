// The file chooser a picker starts as a process of its own, which ends with
// the launcher: how it is recognised among the program's child processes,
// and the launcher on the SDL3 stand-in told to run a chooser that stays
// open, as zenity does.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "child_process.h"
#include "game_files_fixture.h"
#include "host/launcher/chooser_processes.h"
#include "host/launcher/launcher_keys.h"
#include "host/launcher/launcher_loop.h"
#include "host/launcher/launcher_pickers.h"
#include "launcher_test_support.h"
#include "scoped_environment.h"

namespace recomp {
namespace {

using ::testing::Contains;
using ::testing::HasSubstr;
using ::testing::Not;
using testing::ends_within;
using testing::key_press;

TEST(ChooserProcesses, OnlyZenitysFileSelectionIsAChooser) {
  struct Case {
    std::vector<std::string> arguments;
    bool chooser;
  };
  const Case cases[] = {
      {{"zenity", "--file-selection", "--separator=\n", "--directory"}, true},
      {{"/usr/bin/zenity", "--file-selection"}, true},
      {{"/usr/bin/env", "zenity", "--file-selection", "--filename", "/games/"}, true},  // before env runs it
      {{"zenity", "--version"}, false},  // SDL asking whether zenity is there
      {{"zenity", "--error", "--text", "--file-selection"}, false},  // a message box
      {{"env", "--file-selection"}, false},
      {{"/usr/bin/env", "FOO=1", "zenity", "--file-selection"}, false},
      {{"kdialog", "--getexistingdirectory"}, false},
      {{"zenity-helper", "--file-selection"}, false},
      {{}, false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(is_chooser_command_line(c.arguments), c.chooser) << (c.arguments.empty() ? "" : c.arguments[0]);
}

TEST(ChooserProcesses, TheParentIsReadPastTheName) {
  EXPECT_EQ(parent_in_stat("4242 (zenity) S 17 4242 4242 0 -1"), 17);
  EXPECT_EQ(parent_in_stat("4242 (a b) (c)) R 1 4242"), 1);  // a name holding spaces and parentheses
  EXPECT_EQ(parent_in_stat("4242 zenity S 17"), std::nullopt);
  EXPECT_EQ(parent_in_stat("4242 (zenity) S"), std::nullopt);
  EXPECT_EQ(parent_in_stat(""), std::nullopt);
}

struct LauncherChooser : testing::LauncherOnStandin {
  testing::TempFolder temp;
  testing::TestGame game;
  testing::ScopedEnvironment environment;
  std::vector<std::string> log;
  void (*run_chooser)(const char* program) = nullptr;
  int (*chooser_pid)() = nullptr;
  int (*choosers_running)() = nullptr;

  LauncherChooser() {
    sdl.look_up(run_chooser, "standin_run_chooser");
    sdl.look_up(chooser_pid, "standin_chooser_pid");
    sdl.look_up(choosers_running, "standin_choosers_running");
    environment.set("APPIMAGE", (temp.path / "kolv.AppImage").string());
    game.description.version = "1";
    while (take_picked_path(PickerSlot::folder) || take_picked_path(PickerSlot::disc) || take_picker_failure()) {
    }
  }
  ~LauncherChooser() override { run_chooser(nullptr); }

  LaunchResult run(const std::vector<sdl3::Event>& events) {
    for (const sdl3::Event& e : events) sdl.push(e);
    LaunchOptions options;
    options.folder = temp.path;  // no game: the folder row is selected
    const LauncherEnvironment launcher_environment{.sdl = sdl.library,
                                                   .sdl_pref_folder = std::nullopt,
                                                   .log = [this](std::string_view line) { log.emplace_back(line); }};
    return run_launcher_in(launcher_environment, game.description, std::move(options));
  }
  // Waits for the stand-in's dialog to have answered.
  bool answered() {
    for (int waited = 0; choosers_running() > 0; waited += 10) {
      if (waited > 5000) return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return true;
  }
};

// The chooser is still open when the player quits: it ends with the
// launcher, and its answer (it failed, being ended) is no failure to show.
TEST_F(LauncherChooser, TheChooserStillOpenEndsWithTheLauncher) {
  run_chooser(KOLV_FAKE_ZENITY);
  // A few passes of the loop (with the chooser open, the stand-in waits a
  // real 16 ms in each) before the player quits.
  std::vector<sdl3::Event> events{key_press(key_return)};
  for (int i = 0; i < 8; ++i) events.push_back(testing::frame_break());
  events.push_back(key_press(key_escape));
  const LaunchResult result = run(events);
  EXPECT_EQ(result.outcome, LaunchOutcome::quit);
  const pid_t chooser = chooser_pid();
  ASSERT_GT(chooser, 0);
  EXPECT_TRUE(ends_within(chooser, std::chrono::seconds(2)));
  EXPECT_THAT(log, Contains("launcher: pressed Folder, step 0"));
  EXPECT_THAT(log, Contains("launcher: the file chooser still open was ended"));
  EXPECT_TRUE(answered());
  EXPECT_EQ(take_picker_failure(), std::nullopt);
  EXPECT_EQ(take_picked_path(PickerSlot::folder), std::nullopt);
}

// A chooser that answered before the launcher ends has nothing to end; a
// dialog without a process of its own (the desktop portal's) neither.
TEST_F(LauncherChooser, NothingIsEndedWhenNoChooserIsOpen) {
  sdl.answer_dialogs(0, "/picked/folder");
  const LaunchResult result = run({key_press(key_return), testing::frame_break(), key_press(key_escape)});
  EXPECT_EQ(result.outcome, LaunchOutcome::quit);
  EXPECT_THAT(log, Contains("launcher: picked \"/picked/folder\""));
  EXPECT_THAT(log, Not(Contains(HasSubstr("file chooser"))));
}

}  // namespace
}  // namespace recomp
