// The launcher in the whole program: the test program (tests/e2e) with the
// SDL3 stand-in beside it, events from a file, as a player starts it without
// "--play": shown, skipped as chosen, brought back with Shift, quit and
// started from.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "child_process.h"
#include "host/launcher/settings.h"
#include "test_program_executable.h"

namespace recomp {
namespace {

namespace fs = std::filesystem;
using ::testing::HasSubstr;
using ::testing::Not;
using testing::ChildResult;
using testing::EnvironmentChanges;
using testing::read_file;
using testing::TempFolder;
using namespace testing::test_program;

const std::string ran = "the game's entry point returned";

class LauncherEndToEnd : public ::testing::Test {
 protected:
  TempFolder work;  // the working folder
  TempFolder home;  // HOME, the XDG folders and the program's folder

  fs::path program_folder() const { return home.path / "program"; }
  fs::path settings_file() const { return program_folder() / "kolv_test_program.settings.ini"; }
  fs::path calls_file() const { return home.path / "calls.txt"; }
  std::string run_log() const { return read_file(program_folder() / "kolv_test_program.log"); }

  LauncherEndToEnd() {
    fs::create_directories(program_folder());
    fs::copy_file(KOLV_SDL3_STANDIN, program_folder() / "libSDL3.so.0");
  }

  void put_game(Scenario scenario = return_normally) {
    const std::vector<u8> executable = windows_executable(scenario);
    fs::create_directories(work.path / "game/Kolv");
    testing::write_file(work.path / "game/Kolv/WINKOLV.EXE", std::string(executable.begin(), executable.end()));
  }

  // Runs the program with the events, one a line in the stand-in's words.
  ChildResult run(const std::vector<std::string>& arguments, const std::string& events,
                  EnvironmentChanges changes = {}) {
    testing::write_file(home.path / "events.txt", events);
    EnvironmentChanges environment = {
        {"HOME", home.path.string()},
        {"XDG_CONFIG_HOME", (home.path / "config").string()},
        {"XDG_DATA_HOME", (home.path / "data").string()},
        {"APPIMAGE", (program_folder() / "kolv_test_program.AppImage").string()},
        {"SDL_STANDIN_EVENTS", (home.path / "events.txt").string()},
        {"SDL_STANDIN_CALLS", calls_file().string()},
        {"SDL_STANDIN_USABLE_BOUNDS", "640x400"},
    };
    for (const char* name : {"RECOMP_TRACE", "RECOMP_IMPORTS", "RECOMP_DOS_ARGUMENTS", "RECOMP_SCALE",
                             "RECOMP_FULLSCREEN", "RECOMP_GLIDE", "RECOMP_OUT", "SDL_STANDIN_FAIL"})
      environment.emplace_back(name, std::nullopt);
    environment.insert(environment.end(), changes.begin(), changes.end());
    return testing::run_program(KOLV_TEST_PROGRAM, arguments, work.path, std::move(environment));
  }
  bool window_opened() const { return read_file(calls_file()).find("SDL_CreateWindow") != std::string::npos; }
};

TEST_F(LauncherEndToEnd, ThePlayerStartsTheGameFromTheLauncher) {
  put_game(print_display_variables);
  // "game" is found, but the launcher starts without a folder: it is chosen.
  const ChildResult result = run({}, "drop " + (work.path / "game/Kolv/WINKOLV.EXE").string() + "\nframe\nkey 13\n");
  EXPECT_EQ(result.exit_code, 0) << result.err;
  // Full screen unless "--window" is given.
  EXPECT_THAT(result.out, HasSubstr("RECOMP_SCALE 3\nRECOMP_FULLSCREEN 1\nRECOMP_GLIDE (unset)\n" + ran));
  const std::string log = run_log();
  EXPECT_THAT(log, HasSubstr("launcher: game \"\", renderer the game's only one, scale 3, fullscreen true"));
  EXPECT_THAT(log, HasSubstr("launcher: Missing: Kolv/WINKOLV.EXE\n"));
  EXPECT_THAT(log, HasSubstr("launcher: Found: Windows 95 release\nlauncher: pressed Start, step 0\n"
                             "launcher: closing to start the game\n"));
  EXPECT_THAT(log, HasSubstr("game folder: " + fs::canonical(work.path / "game").string() + "\n"));
  EXPECT_THAT(read_file(settings_file()), HasSubstr("\nfolder=" + fs::canonical(work.path / "game").string() +
                                                    "\nscale=3\nfullscreen=1\n"));
}

TEST_F(LauncherEndToEnd, QuittingEndsTheProgramWithoutTheGame) {
  put_game();
  const ChildResult result = run({"game", "--window"}, "key 27\n");
  EXPECT_EQ(result.exit_code, 0) << result.err;
  EXPECT_THAT(result.out, Not(HasSubstr(ran)));
  EXPECT_THAT(run_log(), HasSubstr("launcher: closing, the player quit\n"));
  EXPECT_THAT(run_log(), Not(HasSubstr("game folder:")));
  EXPECT_FALSE(fs::exists(settings_file()));
}

TEST_F(LauncherEndToEnd, SkippingAsChosenUnlessShiftIsHeldOrTheLauncherAsked) {
  put_game();
  testing::write_file(settings_file(), std::string(settings_header) + "folder=" + (work.path / "game").string() +
                                           "\nskip_launcher=1\n");
  ChildResult result = run({}, "");
  EXPECT_EQ(result.exit_code, 0) << result.err;
  EXPECT_THAT(result.out, HasSubstr(ran));
  EXPECT_THAT(run_log(), HasSubstr("launcher: skipped, as chosen; --launcher or Shift at start brings it back\n"));
  EXPECT_FALSE(window_opened());

  fs::remove(calls_file());
  result = run({}, "shift\nkey 27\n");
  EXPECT_EQ(result.exit_code, 0) << result.err;
  EXPECT_THAT(result.out, Not(HasSubstr(ran)));
  EXPECT_THAT(run_log(), HasSubstr("launcher: Shift held: showing the launcher\n"));
  EXPECT_TRUE(window_opened());

  fs::remove(calls_file());
  result = run({"--LAUNCHER"}, "key 27\n");
  EXPECT_THAT(run_log(), HasSubstr("launcher: opening the window\n"));
  EXPECT_TRUE(window_opened());

  // "--play" never shows it and never reads the settings' folder.
  fs::remove(calls_file());
  result = run({"--play", "game"}, "key 27\n");
  EXPECT_THAT(result.out, HasSubstr(ran));
  EXPECT_THAT(run_log(), Not(HasSubstr("launcher:")));
  EXPECT_FALSE(window_opened());
}

TEST_F(LauncherEndToEnd, WithoutAWindowTheGameStartsAnyway) {
  put_game();
  const ChildResult result = run({"game"}, "", {{"SDL_STANDIN_FAIL", "SDL_CreateWindow"}});
  EXPECT_EQ(result.exit_code, 0) << result.err;
  EXPECT_THAT(result.out, HasSubstr(ran));
  EXPECT_THAT(run_log(), HasSubstr("launcher: no window: the stand-in was told to fail SDL_CreateWindow\n"));
}

}  // namespace
}  // namespace recomp
