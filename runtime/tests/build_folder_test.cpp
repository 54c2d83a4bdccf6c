// A program started from its build folder, where the build's marker lies
// beside it: the player's files (the unpacked game with what the game writes
// in it, the settings, the run log) go to the XDG folders, which removing the
// build folder for a rebuild doesn't reach, and what earlier runs left beside
// the program is still found. The whole program is the test program in a
// build folder of its own; the launcher's row runs on the stand-in here.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "base/program_paths.h"
#include "child_process.h"
#include "game_files_fixture.h"
#include "host/launcher/launcher_keys.h"
#include "host/launcher/launcher_loop.h"
#include "host/launcher/settings.h"
#include "launcher_test_support.h"
#include "scoped_environment.h"
#include "test_program_executable.h"

namespace recomp {
namespace {

namespace fs = std::filesystem;
using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::Not;
using testing::ChildResult;
using testing::EnvironmentChanges;
using testing::put_file;
using testing::read_file;
using testing::TempFolder;

const std::string ran = "the game's entry point returned";

// The build writes its marker beside the program it makes, and nothing else
// does: the name the runtime looks for is the one the build gives it.
TEST(BuildFolder, TheBuildMarksTheProgramsFolder) {
  EXPECT_TRUE(fs::is_regular_file(fs::path(KOLV_PROGRAM_FOLDER) / build_folder_marker));
  EXPECT_FALSE(fs::exists(fs::path(KOLV_TEST_PROGRAM).parent_path() / build_folder_marker));
}

std::vector<std::string> folder_entries(const fs::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

class BuildFolderProgram : public ::testing::Test {
 protected:
  TempFolder work;  // the working folder, where the disc image lies
  TempFolder home;  // HOME, the XDG folders and the build folder

  fs::path build() const { return home.path / "build"; }
  fs::path program_folder() const { return build() / "programs/winkolv"; }
  fs::path config() const { return home.path / "config/kolv-nimbel"; }
  fs::path data() const { return home.path / "data/kolv-nimbel"; }
  fs::path settings_in(const fs::path& folder) const { return folder / "kolv_test_program.settings.ini"; }
  std::string run_log() const { return read_file(data() / "kolv_test_program.log"); }

  // The program as a build leaves it: the executable, an SDL3 beside it (the
  // stand-in) and the build's marker.
  void build_program() const {
    fs::create_directories(program_folder());
    std::error_code error;
    fs::create_hard_link(KOLV_TEST_PROGRAM, program_folder() / "kolv_test_program", error);
    if (error) fs::copy_file(KOLV_TEST_PROGRAM, program_folder() / "kolv_test_program");
    fs::copy_file(KOLV_SDL3_STANDIN, program_folder() / "libSDL3.so.0");
    testing::write_file(program_folder() / build_folder_marker, "a build folder\n");
  }
  std::vector<std::string> as_built() const {
    std::vector<std::string> names{"kolv_test_program", "libSDL3.so.0", std::string(build_folder_marker)};
    std::sort(names.begin(), names.end());
    return names;
  }

  // The Windows release's disc of the test program, with a file besides.
  void write_disc(const fs::path& path) const {
    const std::vector<u8> executable = testing::test_program::windows_executable(testing::test_program::return_normally);
    testing::IsoImageSpec spec;
    spec.root = {testing::iso_directory("KOLV", {testing::iso_file("WINKOLV.EXE;1",
                                                                   std::string(executable.begin(), executable.end()))}),
                 testing::iso_file("README.TXT;1", "Read me.")};
    testing::write_disc(path, spec);
  }

  // Runs the program with the launcher's events (one a line, in the
  // stand-in's words), or headless.
  static constexpr const char* headless = nullptr;
  ChildResult run(const std::vector<std::string>& arguments, const char* events) const {
    testing::write_file(home.path / "events.txt", events ? events : "");
    EnvironmentChanges environment = {
        {"HOME", home.path.string()},
        {"XDG_CONFIG_HOME", (home.path / "config").string()},
        {"XDG_DATA_HOME", (home.path / "data").string()},
        {"APPIMAGE", std::nullopt},
        {"SDL_STANDIN_EVENTS", (home.path / "events.txt").string()},
        {"SDL_STANDIN_USABLE_BOUNDS", "640x400"},
    };
    if (!events) environment.emplace_back("RECOMP_HEADLESS", "1");
    for (const char* name : {"RECOMP_TRACE", "RECOMP_IMPORTS", "RECOMP_DOS_ARGUMENTS", "RECOMP_SCALE",
                             "RECOMP_FULLSCREEN", "RECOMP_GLIDE", "RECOMP_OUT", "SDL_STANDIN_FAIL",
                             "SDL_STANDIN_CALLS"})
      environment.emplace_back(name, std::nullopt);
    return testing::run_program(program_folder() / "kolv_test_program", arguments, work.path, environment);
  }
};

// The player drops a disc image on the launcher and starts: the disc is
// unpacked into the XDG data folder, the settings and the run log go to the
// XDG folders, and the build folder holds what the build put there. The
// build folder removed and made again, the next start finds the game, with
// what the game wrote in it, through the settings and through the search.
TEST_F(BuildFolderProgram, TheGameItsSavesAndTheSettingsOutliveARebuild) {
  write_disc(work.path / "kolv.iso");
  build_program();
  // Nothing found yet: the player is told to make the folder named game
  // there too, not beside the program.
  ChildResult nothing = run({}, headless);
  EXPECT_EQ(nothing.exit_code, 1);
  EXPECT_THAT(nothing.err, HasSubstr("put the game's files in a folder named game in " + data().string() +
                                     ", or start it with the folder as its argument."));

  const std::string drop = "drop " + (work.path / "kolv.iso").string() + "\nframe\nkey 13\n";
  ChildResult result = run({}, drop.c_str());
  ASSERT_EQ(result.exit_code, 0) << result.err;
  EXPECT_THAT(result.out, HasSubstr(ran));
  const fs::path game = data() / "game";
  EXPECT_TRUE(fs::is_regular_file(game / "KOLV/WINKOLV.EXE"));
  EXPECT_THAT(run_log(), HasSubstr("\ngame folder: " + game.string() + "\n"));
  EXPECT_THAT(read_file(settings_in(config())), HasSubstr("\nfolder=" + game.string() + "\n"));
  EXPECT_EQ(folder_entries(program_folder()), as_built());
  put_file(game / "SAVE0.SAV", "a saved game");

  fs::remove_all(build());
  build_program();
  result = run({}, "frame\nkey 13\n");
  ASSERT_EQ(result.exit_code, 0) << result.err;
  EXPECT_THAT(result.out, HasSubstr(ran));
  EXPECT_THAT(run_log(), HasSubstr("launcher: game \"" + game.string() + "\""));
  EXPECT_THAT(run_log(), HasSubstr("\ngame folder: " + game.string() + "\n"));
  EXPECT_EQ(read_file(game / "SAVE0.SAV"), "a saved game");
  EXPECT_EQ(folder_entries(program_folder()), as_built());

  // Headless, without the settings: the search finds it in the XDG data folder.
  result = run({}, headless);
  ASSERT_EQ(result.exit_code, 0) << result.err;
  EXPECT_THAT(run_log(), HasSubstr("\ngame folder: " + game.string() + "\n"));
  EXPECT_EQ(folder_entries(program_folder()), as_built());
}

// An earlier run kept its files beside the program: the disc unpacked into
// "game" there, a saved game in it, and the settings that name it and skip
// the launcher. They are used as they are; the run log goes to the XDG data
// folder, and nothing beside the program is changed or unpacked again.
TEST_F(BuildFolderProgram, WhatEarlierRunsLeftBesideTheProgramIsStillUsed) {
  write_disc(work.path / "kolv.iso");
  build_program();
  const fs::path beside = program_folder() / "game";
  const std::vector<u8> executable = testing::test_program::windows_executable(testing::test_program::return_normally);
  put_file(beside / "KOLV/WINKOLV.EXE", std::string(executable.begin(), executable.end()));
  put_file(beside / "README.TXT", "Read me.");
  put_file(beside / "SAVE0.SAV", "a saved game");
  const std::string settings =
      std::string(settings_header) + "folder=" + beside.string() + "\nscale=3\nskip_launcher=1\n";
  testing::write_file(settings_in(program_folder()), settings);

  struct Case {
    const char* name;
    std::vector<std::string> arguments;
    const char* events;  // a launcher shown would quit
  };
  const Case cases[] = {
      {"the saved folder, the launcher skipped as chosen", {}, "key 27\n"},
      {"the disc image, unpacked there before", {"--play", (work.path / "kolv.iso").string()}, headless},
      {"the search, headless", {}, headless},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const ChildResult result = run(c.arguments, c.events);
    ASSERT_EQ(result.exit_code, 0) << result.err;
    EXPECT_THAT(result.out, HasSubstr(ran));
    EXPECT_THAT(result.out, Not(HasSubstr("unpacking")));
    EXPECT_THAT(run_log(), HasSubstr("\ngame folder: " + beside.string() + "\n"));
    if (c.events) {
      EXPECT_THAT(run_log(), HasSubstr("\nlauncher: skipped, as chosen; "));
    }
  }
  EXPECT_EQ(read_file(settings_in(program_folder())), settings);
  EXPECT_EQ(read_file(beside / "SAVE0.SAV"), "a saved game");
  EXPECT_FALSE(fs::exists(data() / "game"));
  EXPECT_FALSE(fs::exists(program_folder() / "kolv_test_program.log"));
}

// The launcher's row of the files' place shows the XDG folders without the
// arrows of a choice, and a step on it says why on the help lines instead of
// changing it.
class BuildFolderLauncher : public testing::LauncherOnStandin {
 protected:
  TempFolder temp;
  testing::TestGame game;
  testing::ScopedEnvironment environment;
  std::vector<std::string> log;

  BuildFolderLauncher() {
    environment.set("APPIMAGE", (temp.path / "kolv.AppImage").string());  // no settings file of another run
    game.description.version = "1";
  }
};

TEST_F(BuildFolderLauncher, TheRowOfTheFilesPlaceSaysWhyItStays) {
  LaunchOptions options;
  options.xdg = options.xdg_for_build_folder = true;
  // No game: the folder row is selected; three rows up is "Advanced settings...",
  // whose first row is the files' place.
  for (const sdl3::Event& e :
       {testing::key_press(key_up), testing::key_press(key_up), testing::key_press(key_up),
        testing::key_press(key_return), testing::frame_break(), testing::key_press(key_right),
        testing::key_press(key_return), testing::frame_break(), testing::key_press(key_escape),
        testing::key_press(key_escape)})
    sdl.push(e);
  const LauncherEnvironment launcher{
      .sdl = sdl.library, .sdl_pref_folder = std::nullopt, .log = [&](std::string_view line) { log.emplace_back(line); }};
  const LaunchResult result = run_launcher_in(launcher, game.description, options);
  EXPECT_EQ(result.outcome, LaunchOutcome::quit);
  std::vector<std::string> pressed;
  for (const std::string& line : log)
    if (line.starts_with("launcher: pressed ")) pressed.push_back(line.substr(18));
  EXPECT_THAT(pressed, ElementsAre("Files, step 1", "Files, step 0"));
  const std::vector<std::string> texts = drawn_texts();
  EXPECT_THAT(texts, Contains("Home (XDG)"));
  EXPECT_THAT(texts, Not(Contains(HasSubstr("<"))));
  EXPECT_THAT(texts, Not(Contains(HasSubstr("Beside program"))));
  EXPECT_THAT(texts, Contains("A rebuild may delete this build folder,"));
  EXPECT_THAT(texts, Contains("so the files are kept in your home"));
}

}  // namespace
}  // namespace recomp
