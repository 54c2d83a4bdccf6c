// The launcher in the whole program: the test program (tests/e2e) with the
// SDL3 stand-in beside it, events from a file, as a player starts it without
// "--play": shown, skipped as chosen, brought back with "--launcher", quit, started
// from, and drawn as a picture for a scripted run.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <signal.h>

#include <chrono>
#include <filesystem>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "child_process.h"
#include "host/launcher/launcher_window.h"
#include "host/launcher/settings.h"
#include "png_test_decoder.h"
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

  // The game in "game" of the working folder unless another folder is given.
  void put_game(Scenario scenario = return_normally, const std::optional<fs::path>& folder = std::nullopt) {
    const fs::path game = folder.value_or(work.path / "game");
    const std::vector<u8> executable = windows_executable(scenario);
    fs::create_directories(game / "Kolv");
    testing::write_file(game / "Kolv/WINKOLV.EXE", std::string(executable.begin(), executable.end()));
  }

  // Runs the program with the events, one a line in the stand-in's words.
  ChildResult run(const std::vector<std::string>& arguments, const std::string& events,
                  EnvironmentChanges changes = {}) {
    return testing::run_program(KOLV_TEST_PROGRAM, arguments, work.path, environment(events, std::move(changes)));
  }
  // The program's environment, with the events.
  EnvironmentChanges environment(const std::string& events, EnvironmentChanges changes = {}) {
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
    return environment;
  }
  bool window_opened() const { return read_file(calls_file()).find("SDL_CreateWindow") != std::string::npos; }
};

// Nothing given and nothing saved: the launcher opens with the folder the
// search finds, here "game" beside the program, where the start-up's own
// message tells the player to put the game, and Start starts it.
TEST_F(LauncherEndToEnd, TheLauncherOpensWithTheGameBesideTheProgram) {
  const fs::path beside = program_folder() / "game";
  put_game(print_display_variables, beside);
  const ChildResult result = run({}, "frame\nkey 13\n");
  EXPECT_EQ(result.exit_code, 0) << result.err;
  EXPECT_THAT(result.out, HasSubstr(ran));
  const std::string log = run_log();
  EXPECT_THAT(log, HasSubstr("launcher: game \"" + beside.string() + "\", renderer the game's only one"));
  EXPECT_THAT(log, HasSubstr("launcher: Found: Windows 95 release\nlauncher: pressed Start, step 0\n"));
  EXPECT_THAT(log, Not(HasSubstr("Missing")));
  EXPECT_THAT(log, HasSubstr("game folder: " + fs::canonical(beside).string() + "\n"));
  EXPECT_THAT(read_file(settings_file()), HasSubstr("\nfolder=" + fs::canonical(beside).string() + "\n"));

  // A saved folder wins over the one found.
  const fs::path saved = home.path / "saved";
  put_game(print_display_variables, saved);
  testing::write_file(settings_file(), std::string(settings_header) + "folder=" + saved.string() + "\n");
  EXPECT_EQ(run({}, "frame\nkey 13\n").exit_code, 0);
  EXPECT_THAT(run_log(), HasSubstr("launcher: game \"" + saved.string() + "\", renderer"));
  EXPECT_THAT(run_log(), HasSubstr("game folder: " + fs::canonical(saved).string() + "\n"));
}

TEST_F(LauncherEndToEnd, ThePlayerStartsTheGameFromTheLauncher) {
  // The search finds no game: the launcher starts without a folder, and it is chosen.
  const fs::path elsewhere = home.path / "elsewhere";
  put_game(print_display_variables, elsewhere);
  const ChildResult result = run({}, "drop " + (elsewhere / "Kolv/WINKOLV.EXE").string() + "\nframe\nkey 13\n");
  EXPECT_EQ(result.exit_code, 0) << result.err;
  // Full screen unless "--window" is given.
  EXPECT_THAT(result.out, HasSubstr("RECOMP_SCALE 3\nRECOMP_FULLSCREEN 1\nRECOMP_GLIDE (unset)\n" + ran));
  const std::string log = run_log();
  EXPECT_THAT(log, HasSubstr("launcher: game \"\", renderer the game's only one, scale 3, fullscreen true"));
  EXPECT_THAT(log, HasSubstr("launcher: No game found: choose its folder or a disc image\n"
                             "launcher: the game was looked for in " + (fs::canonical(work.path) / "game").string() + ", "));
  EXPECT_THAT(log, HasSubstr("launcher: Found: Windows 95 release\nlauncher: pressed Start, step 0\n"
                             "launcher: closing to start the game\n"));
  EXPECT_THAT(log, HasSubstr("game folder: " + fs::canonical(elsewhere).string() + "\n"));
  EXPECT_THAT(read_file(settings_file()), HasSubstr("\nfolder=" + fs::canonical(elsewhere).string() +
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

// No key held at start brings the launcher back: SDL3 knows the modifiers
// only from the key events of a focused window of its own, and none is open
// yet (the stand-in answers as the real SDL3 on X11 does); "--launcher" does.
TEST_F(LauncherEndToEnd, SkippingAsChosenUnlessTheLauncherIsAsked) {
  put_game();
  testing::write_file(settings_file(), std::string(settings_header) + "folder=" + (work.path / "game").string() +
                                           "\nskip_launcher=1\n");
  ChildResult result = run({}, "shift\n", {{"SDL_STANDIN_AS_REAL", "modifiers"}});
  EXPECT_EQ(result.exit_code, 0) << result.err;
  EXPECT_THAT(result.out, HasSubstr(ran));
  EXPECT_THAT(run_log(), HasSubstr("launcher: skipped, as chosen; --launcher brings it back\n"));
  EXPECT_THAT(run_log(), Not(HasSubstr("Shift")));
  EXPECT_FALSE(window_opened());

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

// A saved folder moved or deleted since: the launcher is shown although
// skipping it was chosen, says that the folder is gone, and starts with the
// game beside the program that the search finds.
TEST_F(LauncherEndToEnd, ASavedFolderThatIsGoneGivesWayToTheGameFound) {
  const fs::path beside = program_folder() / "game";
  put_game(print_display_variables, beside);
  const fs::path gone = home.path / "moved away";
  testing::write_file(settings_file(),
                      std::string(settings_header) + "folder=" + gone.string() + "\nskip_launcher=1\n");
  const ChildResult result = run({}, "frame\nkey 13\n");
  EXPECT_EQ(result.exit_code, 0) << result.err;
  EXPECT_THAT(result.out, HasSubstr(ran));
  EXPECT_TRUE(window_opened());
  const std::string log = run_log();
  EXPECT_THAT(log, HasSubstr("launcher: launcher skipping is on, but the saved folder \"" + gone.string() +
                             "\" is no longer there: showing it\n"));
  EXPECT_THAT(log, HasSubstr("launcher: The saved folder " + gone.string() +
                             " is no longer there; chosen instead: the game found in " +
                             fs::canonical(beside).string() + "\n"));
  EXPECT_THAT(log, HasSubstr("game folder: " + fs::canonical(beside).string() + "\n"));
  EXPECT_THAT(read_file(settings_file()), HasSubstr("\nfolder=" + fs::canonical(beside).string() + "\n"));
}

// "--xdg" with XDG folders that can't be made: what standard error says is
// said on the launcher's status line at start too, with where the settings
// and the run log are kept instead.
TEST_F(LauncherEndToEnd, TheLauncherSaysWhyTheXdgFoldersCantBeHad) {
  put_game();
  testing::write_file(home.path / "blocker", "a file where the folders would be");
  const ChildResult result =
      run({"game", "--xdg"}, "frame\nkey 27\n", {{"XDG_CONFIG_HOME", (home.path / "blocker/config").string()}});
  EXPECT_EQ(result.exit_code, 0) << result.err;
  EXPECT_THAT(result.err, HasSubstr("warning: the XDG folder " + (home.path / "blocker/config").string()));
  std::string texts, status[2];  // the texts drawn, one a line; the status line's two
  std::istringstream calls(read_file(calls_file()));
  for (std::string line; std::getline(calls, line);) {
    if (line.starts_with("SDL_RenderDebugText ")) texts += line + "\n";
    if (line.starts_with("SDL_RenderDebugText 21.3333 86.6667 ")) status[0] = line.substr(36);
    if (line.starts_with("SDL_RenderDebugText 21.3333 96 ")) status[1] = line.substr(31);
  }
  // The reason first, and whole over the status line's two lines, path and
  // all, since they have room for it.
  EXPECT_EQ(status[0] + status[1],
            "The XDG folder " + (home.path / "blocker/config/kolv-nimbel").string() + " can't be made (Not a directory)");
  EXPECT_THAT(texts, HasSubstr(" The settings and the run log are kept in\n"));
  EXPECT_THAT(texts, HasSubstr(" " + program_folder().string() + "\n"));
}

TEST_F(LauncherEndToEnd, WithoutAWindowTheGameStartsAnyway) {
  put_game();
  const ChildResult result = run({"game"}, "", {{"SDL_STANDIN_FAIL", "SDL_CreateWindow"}});
  EXPECT_EQ(result.exit_code, 0) << result.err;
  EXPECT_THAT(result.out, HasSubstr(ran));
  EXPECT_THAT(run_log(), HasSubstr("launcher: no window: the stand-in was told to fail SDL_CreateWindow\n"));
}

// The file chooser a picker started (one that ignores SIGTERM, as the tester
// saw) is still open when the program is stopped by SIGTERM: it ends too.
TEST_F(LauncherEndToEnd, TheFileChooserEndsWhenTheProgramIsStopped) {
  const fs::path pid_file = home.path / "chooser.pid";
  TempFolder streams;
  // No game folder: the folder row is selected, and Enter opens its picker.
  const pid_t program = testing::detail::start_program(
      KOLV_TEST_PROGRAM, {}, work.path,
      environment("key 13\n", {{"SDL_STANDIN_CHOOSER", KOLV_FAKE_ZENITY},
                               {"FAKE_ZENITY_PID_FILE", pid_file.string()},
                               {"FAKE_ZENITY_IGNORES_TERM", "1"}}),
      20, streams.path / "out", streams.path / "err");
  // The program logs the chooser's id once it has started it; the chooser
  // writes it (a line) once it runs, which may be later.
  const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  const auto chooser_runs = [&] {
    const std::string written = read_file(pid_file);
    return run_log().find("launcher: the file chooser runs as process") != std::string::npos &&
           written.ends_with("\n");
  };
  while (!chooser_runs() && std::chrono::steady_clock::now() < give_up)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  const std::string pid_text = read_file(pid_file);
  ASSERT_FALSE(pid_text.empty()) << run_log();
  const pid_t chooser = std::stoi(pid_text);
  EXPECT_THAT(run_log(), HasSubstr("launcher: the file chooser runs as process " + std::to_string(chooser) + "\n"));
  kill(program, SIGTERM);
  const ChildResult result = testing::detail::wait_for_child(program, streams.path / "out", streams.path / "err");
  EXPECT_EQ(result.exit_code, 128 + SIGTERM) << result.err;
  EXPECT_THAT(run_log(), HasSubstr("\nstopped by SIGTERM\n"));
  // Gone, or a zombie that nobody reaps: SIGTERM, then SIGKILL a second later.
  const auto ended = [&] {
    const std::string stat = read_file("/proc/" + std::to_string(chooser) + "/stat");
    return stat.empty() || stat.substr(stat.rfind(')') + 2, 1) == "Z";
  };
  const auto wait_until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  while (!ended() && std::chrono::steady_clock::now() < wait_until)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  EXPECT_TRUE(ended());
  if (!ended()) kill(chooser, SIGKILL);
}

// The main screen of the test program (iron look, default colours) for the
// folder the command line gives, at scale 2. The band of the folder's path,
// which names the temporary folder, is left out of the comparison.
TEST_F(LauncherEndToEnd, AScriptedRunSavesThePictureOfTheLauncher) {
  put_game();
  const fs::path out = home.path / "out";
  fs::create_directories(out);
  const ChildResult result = run({"game"}, "", {{"RECOMP_SCRIPT", "launcher:main"}, {"RECOMP_OUT", out.string()},
                                                {"RECOMP_HEADLESS", "1"}, {"SDL_STANDIN_USABLE_BOUNDS", "800x560"}});
  EXPECT_EQ(result.exit_code, 0) << result.err;
  EXPECT_THAT(result.out, HasSubstr("launcher saved as main.png\n"));
  EXPECT_THAT(run_log(), Not(HasSubstr("launcher:")));  // never shown in a scripted run
  const std::string file = read_file(out / "main.png");
  const test_png::DecodedPng png = test_png::decode_png(std::vector<u8>(file.begin(), file.end()));
  ASSERT_EQ(png.error, "");
  ASSERT_EQ(png.width, 640u);  // the renderer's output, not the canvas
  ASSERT_EQ(png.height, 480u);
  const auto colour = [&](int x, int y) {
    const std::size_t at = (static_cast<std::size_t>(y) * 2 * png.width + static_cast<std::size_t>(x) * 2) * 3;
    return std::vector<u8>(png.pixels.begin() + static_cast<long>(at), png.pixels.begin() + static_cast<long>(at) + 3);
  };
  EXPECT_EQ(colour(100, 25), (std::vector<u8>{90, 150, 110}));   // the header's rule in `border`
  for (const LauncherStar& star : launcher_star_field()) ASSERT_FALSE(star.x == 2 && star.y == 100);
  EXPECT_EQ(colour(2, 100), (std::vector<u8>{14, 18, 16}));      // beside the rows: the background

  const auto masked = [&](std::vector<u8> pixels) {
    for (u32 y = 49 * 2; y < 65 * 2; ++y)
      for (u32 x = 16 * 2; x < 304 * 2; ++x)
        for (u32 c = 0; c < 3; ++c) pixels[(y * png.width + x) * 3 + c] = 0;
    return pixels;
  };
  const fs::path expected_file = fs::path(KOLV_TEST_PICTURES) / "launcher-main.png";
  if (std::getenv("KOLV_UPDATE_PICTURES")) {
    const std::vector<u8> bytes = test_png::encode_compressed_png(png.width, png.height, masked(png.pixels));
    testing::write_file(expected_file, std::string(bytes.begin(), bytes.end()));
  }
  const std::string expected_bytes = read_file(expected_file);
  const test_png::DecodedPng expected =
      test_png::decode_png(std::vector<u8>(expected_bytes.begin(), expected_bytes.end()));
  ASSERT_EQ(expected.error, "") << expected_file;
  ASSERT_EQ(expected.width, png.width);
  EXPECT_TRUE(masked(png.pixels) == expected.pixels) << "the picture differs from " << expected_file;
}

}  // namespace
}  // namespace recomp
