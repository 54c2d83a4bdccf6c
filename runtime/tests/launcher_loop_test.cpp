// The launcher's event loop driven by scripted events of the SDL3 stand-in,
// and the pure steps beneath it: what a picked or dropped path resolves to,
// and the start sequence that makes the chosen folder playable.
#include <fcntl.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "base/program_paths.h"
#include "base/run_log.h"
#include "child_process.h"
#include "game_files_fixture.h"
#include "host/hotkeys/hotkeys.h"
#include "host/launcher/game_folder.h"
#include "host/launcher/launcher_keys.h"
#include "host/launcher/launcher_loop.h"
#include "host/launcher/launcher_pickers.h"
#include "host/launcher/launcher_rows.h"
#include "host/launcher/settings.h"
#include "launcher_test_support.h"
#include "scoped_environment.h"
#include "held_lock.h"

namespace recomp {
namespace {

namespace fs = std::filesystem;
using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::EndsWith;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::Not;
using ::testing::StartsWith;
using testing::key_press;
using testing::pad_button_event;
using testing::put_file;
using testing::read_file;
using testing::TempFolder;
using testing::TestGame;
using testing::write_disc;

// Game files, a base folder beside the "program" (APPIMAGE), and the
// launcher's log lines.
struct LauncherFiles {
  TempFolder temp;
  TestGame game;
  testing::ScopedEnvironment environment;
  fs::path base;
  std::vector<std::string> log;

  LauncherFiles() {
    base = fs::canonical(temp.path) / "base";
    fs::create_directories(base);
    environment.set("APPIMAGE", (base / "kolv.AppImage").string());
    game.description.version = "1";
    while (take_picked_path(PickerSlot::folder) || take_picked_path(PickerSlot::disc) || take_picker_failure()) {
    }
  }
  fs::path at(const std::string& relative) const { return base.parent_path() / relative; }
  RunLogWriter log_writer() {
    return [this](std::string_view line) { log.emplace_back(line); };
  }
  bool logged(const std::string& line) const { return std::find(log.begin(), log.end(), line) != log.end(); }
  fs::path settings_file() const { return base / (log_name_stem() + ".settings.ini"); }
};

TEST(ResolvePickedFolder, APathStandsForTheFolderOfTheGame) {
  LauncherFiles files;
  const TestGame& game = files.game;
  game.put_windows(files.at("win"));
  put_file(files.at("dos/DRAV.EXE"), game.dos_exe);
  put_file(files.at("dos/README.TXT"), "read me");
  write_disc(files.at("discs/kolv.iso"), game.windows_disc());
  put_file(files.at("discs/notes.txt"), "not the game");
  put_file(files.at("not-a-disc.iso"), "just text");
  struct Case {
    std::string picked, folder;
  };
  const Case cases[] = {
      {"dos/DRAV.EXE", "dos"},                 // a file of the game: its folder
      {"dos/README.TXT", "dos"},
      {"dos", "dos"},
      {"win/Kolv/WINKOLV.EXE", "win"},         // "Kolv" doesn't check out, its parent does
      {"win/Kolv/ONE.DLL", "win"},
      {"win/Kolv", "win"},
      {"discs/kolv.iso", "discs/kolv.iso"},    // an image that opens
      {"discs", "discs/kolv.iso"},             // a folder holding one
      {"not-a-disc.iso", "not-a-disc.iso"},    // named as an image: the image check has its say
      // Any other file, and a path that isn't there, stays itself: the
      // verdict says what it isn't, as for the command line.
      {"discs/notes.txt", "discs/notes.txt"},
      {"elsewhere/x", "elsewhere/x"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(resolve_picked_folder(game.description, files.at(c.picked)).lexically_normal(),
              files.at(c.folder).lexically_normal())
        << c.picked;
  }
  EXPECT_EQ(resolve_picked_folder(game.description, "DRAV.EXE"), "DRAV.EXE");
}

// The start sequence without a window: the progress callbacks record the
// labels they were made for and the reports.
struct StartSequence : LauncherFiles, ::testing::Test {
  std::vector<std::string> labels;
  int reports = 0;
  bool cancel = false;
  std::function<UnpackProgress(std::string_view)> progress = [this](std::string_view label) {
    labels.emplace_back(label);
    return UnpackProgress{.report = [this](u64, u64) { ++reports; }, .cancelled = [this] { return cancel; }};
  };

  std::optional<StartFailure> start(LaunchOptions& options) {
    return run_start_sequence(game.description, options, progress, log_writer());
  }
};

TEST_F(StartSequence, AWritableFolderIsUsedAsItIs) {
  game.put_windows(at("win"));
  LaunchOptions options;
  options.folder = at("win");
  EXPECT_EQ(start(options), std::nullopt);
  EXPECT_EQ(options.folder, at("win"));
  EXPECT_THAT(labels, IsEmpty());
  EXPECT_THAT(log, IsEmpty());
}

TEST_F(StartSequence, ADiscImageIsUnpackedOnceThenReused) {
  write_disc(at("kolv.iso"), game.windows_disc());
  LaunchOptions options;
  options.folder = at("kolv.iso");
  EXPECT_EQ(start(options), std::nullopt);
  EXPECT_EQ(options.folder, base / "game");
  EXPECT_EQ(read_file(base / "game/KOLV/WINKOLV.EXE"), game.windows_exe);
  EXPECT_THAT(labels, ElementsAre("Unpacking the disc"));
  EXPECT_EQ(reports, 4);
  EXPECT_THAT(log, ElementsAre("launcher: unpacking the disc image"));

  // A complete copy is there: no progress at all.
  labels.clear();
  reports = 0;
  options.folder = at("kolv.iso");
  EXPECT_EQ(start(options), std::nullopt);
  EXPECT_EQ(options.folder, base / "game");
  EXPECT_EQ(reports, 0);
}

TEST_F(StartSequence, AnImageThatDoesntCheckOutOrIsInTheWayStays) {
  write_disc(at("other.iso"), {});
  LaunchOptions options;
  options.folder = at("other.iso");
  const auto refused = start(options);
  ASSERT_TRUE(refused);
  EXPECT_THAT(refused->message, StartsWith("Not this game's disc"));
  EXPECT_EQ(refused->row, RowKind::Folder);
  EXPECT_EQ(options.folder, at("other.iso"));

  write_disc(at("kolv.iso"), game.windows_disc());
  put_file(base / "game/OTHER.TXT", "someone else's");
  for (int n = 2; n <= 99; ++n) fs::create_directories(base / ("game-" + std::to_string(n)));
  options.folder = at("kolv.iso");
  const auto in_the_way = start(options);
  ASSERT_TRUE(in_the_way);
  EXPECT_EQ(in_the_way->message, (base / "game").string() + " is in the way: it holds other files. Move or delete it.");
  EXPECT_EQ(in_the_way->row, RowKind::Folder);
  EXPECT_EQ(read_file(base / "game/OTHER.TXT"), "someone else's");
}

TEST_F(StartSequence, AReadOnlyFolderIsCopied) {
  game.put_windows(at("cd"));
  testing::make_write_test_fail(at("cd"));
  LaunchOptions options;
  options.folder = at("cd");
  EXPECT_EQ(start(options), std::nullopt);
  EXPECT_EQ(options.folder, base / "game");
  EXPECT_EQ(read_file(base / "game/Kolv/ONE.DLL"), game.one_dll);
  EXPECT_THAT(labels, ElementsAre("Copying the game from the disc"));
  EXPECT_THAT(log, ElementsAre("launcher: copying the read-only game folder"));
}

TEST_F(StartSequence, AnInstalledCopyGetsItsDiscPrepared) {
  put_file(at("installed/DRAV.EXE"), game.dos_exe);
  LaunchOptions options;
  options.folder = at("installed");
  const auto no_disc = start(options);
  ASSERT_TRUE(no_disc);
  EXPECT_EQ(no_disc->message, "No disc chosen for this installed copy");
  EXPECT_EQ(no_disc->row, RowKind::Disc);

  write_disc(at("dos.iso"), game.dos_disc());
  options.disc = at("dos.iso");
  EXPECT_EQ(start(options), std::nullopt);
  EXPECT_EQ(options.folder, at("installed"));
  EXPECT_EQ(options.disc, base / "game-drav");
  EXPECT_TRUE(fs::exists(base / "game-drav/KOLV/MAIN.PAC"));
  EXPECT_THAT(labels, ElementsAre("Unpacking the disc"));
  EXPECT_THAT(log, ElementsAre("launcher: unpacking the installed copy's disc"));
}

TEST_F(StartSequence, ACancelledUnpackLeavesNoHalfMadeFolder) {
  write_disc(at("kolv.iso"), game.windows_disc());
  LaunchOptions options;
  options.folder = at("kolv.iso");
  cancel = true;
  const auto cancelled = start(options);
  ASSERT_TRUE(cancelled);
  EXPECT_EQ(cancelled->message, "Unpacking cancelled");
  EXPECT_EQ(options.folder, at("kolv.iso"));
  EXPECT_FALSE(fs::exists(base / "game"));
  EXPECT_FALSE(fs::exists(base / "game.unpacking"));

  cancel = false;
  EXPECT_EQ(start(options), std::nullopt);
  EXPECT_EQ(options.folder, base / "game");
}

// Another copy of the program is unpacking the same disc: the start waits
// for it, and once it is done uses the folder it made, unpacking nothing.
TEST_F(StartSequence, AnotherCopysUnpackIsWaitedForAndUsed) {
  write_disc(at("kolv.iso"), game.windows_disc());
  recomp::testing::HeldLock other(preparation_lock_path(base / "game"));
  std::vector<std::string> told;
  int asked = 0;
  progress = [&](std::string_view label) {
    labels.emplace_back(label);
    return UnpackProgress{
        .report = [this](u64, u64) { ++reports; },
        .cancelled =
            [&] {
              if (++asked == 2) {  // the other copy's unpack ends
                game.put_windows(base / "game", "KOLV/WINKOLV.EXE", "KOLV/ONE.DLL", "KOLV/TWO.DLL");
                put_file(base / "game/README.TXT", "Read me.");
                other.let_go();
              }
              return false;
            },
        .waiting = [&](const fs::path& target, bool waiting) {
          told.push_back(target.string() + (waiting ? ": waiting" : ": done"));
        }};
  };
  LaunchOptions options;
  options.folder = at("kolv.iso");
  EXPECT_EQ(start(options), std::nullopt);
  EXPECT_EQ(options.folder, base / "game");
  EXPECT_THAT(told, ElementsAre((base / "game").string() + ": waiting", (base / "game").string() + ": done"));
  EXPECT_EQ(reports, 0);
  EXPECT_FALSE(fs::exists(base / "game.lock"));
}

// A folder that nothing can be made in, as a read-only program folder: its
// name is that of a file. The status says so first, and where the run log
// went, since it isn't in that folder either; SDL's words for each failure
// stay in the run log.
TEST_F(StartSequence, WhereNothingCanBeMadeTheStatusSaysSoAndWhereTheLogIs) {
  const fs::path program = at("Spiele Ordner \xC3\xB6/Kolv Nimbel");
  put_file(program, "not a folder");
  environment.set("APPIMAGE", (program / "kolv.AppImage").string());
  write_disc(at("kolv.iso"), game.windows_disc());
  game.put_windows(at("cd"));
  testing::make_write_test_fail(at("cd"));
  const auto log_file = run_log_path();
  const std::string about_log = log_file ? "" : "; no run log could be written either";
  struct Case {
    fs::path folder;
    std::string fails, details;
  };
  const Case cases[] = {
      {at("kolv.iso"), "unpack the disc", "The disc couldn't be unpacked into "},
      {at("cd"), "copy the game", "The game couldn't be copied into "},
  };
  for (const Case& c : cases) {
    log.clear();
    LaunchOptions options;
    options.folder = c.folder;
    const auto failure = start(options);
    ASSERT_TRUE(failure);
    EXPECT_EQ(failure->message, "Can't write to " + program.string() + " to " + c.fails + about_log);
    EXPECT_EQ(failure->run_log, log_file);  // shown on a line of its own
    EXPECT_THAT(log, Contains(StartsWith("launcher: " + c.details + (program / "game").string() + ": ")));
    EXPECT_EQ(options.folder, c.folder);
  }
}

// The whole launcher on the stand-in, with the game's files on disk.
struct LauncherLoop : testing::LauncherOnStandin, LauncherFiles {
  LauncherEnvironment environment_with_standin() {
    return {.sdl = sdl.library, .sdl_pref_folder = std::nullopt, .log = log_writer()};
  }
  LaunchResult run(const std::vector<sdl3::Event>& events, LaunchOptions options) {
    for (const sdl3::Event& e : events) sdl.push(e);
    return run_launcher_in(environment_with_standin(), game.description, std::move(options));
  }
  LaunchOptions with_folder(const std::string& relative) const {
    LaunchOptions options;
    options.folder = at(relative);
    return options;
  }
  // The status line as last drawn in the small font, its two lines joined.
  std::string status_shown() const {
    std::string lines[2];
    const std::string prefix = "SDL_RenderDebugText 21.3333 ";
    for (const std::string& call : calls_starting(prefix)) {
      const std::string rest = call.substr(prefix.size());
      if (rest.starts_with("86.6667 ")) lines[0] = rest.substr(8), lines[1].clear();
      if (rest.starts_with("96 ")) lines[1] = rest.substr(3);
    }
    return lines[1].empty() ? lines[0] : lines[0] + " " + lines[1];
  }
  std::vector<std::string> pressed() const {
    std::vector<std::string> lines;
    for (const std::string& line : log)
      if (line.starts_with("launcher: pressed ")) lines.push_back(line.substr(18));
    return lines;
  }
};

TEST_F(LauncherLoop, StartingSavesTheSettingsAndHandsTheOptionsBack) {
  game.put_windows(at("win"));
  const LaunchResult result = run({key_press(key_return)}, with_folder("win"));
  EXPECT_EQ(result.outcome, LaunchOutcome::start);
  EXPECT_EQ(result.options.folder, at("win"));
  const std::string summary = "launcher: game \"" + at("win").string() +
                              "\", renderer the game's only one, scale 3, fullscreen false, 3D on the processor false";
  EXPECT_THAT(log, ElementsAre(summary, "launcher: opening the window", "launcher: window open, checking the game",
                               "launcher: Found: Windows 95 release", "launcher: pressed Start, step 0",
                               "launcher: closing to start the game", summary));
  EXPECT_EQ(read_file(settings_file()),
            std::string(settings_header) + "folder=" + at("win").string() +
                "\nscale=3\nfullscreen=0\ndrawing=card\nskip_launcher=0\nhotkey.stats=F10\nhotkey.fullscreen=F11\n");
  const auto calls = sdl.calls();
  EXPECT_EQ(calls.back(), "SDL_DestroyWindow");
  EXPECT_EQ(calls[calls.size() - 2], "SDL_DestroyRenderer");
}

TEST_F(LauncherLoop, TheSettingsFileIsAppliedFirst) {
  game.put_windows(at("win"));
  testing::write_file(settings_file(), std::string(settings_header) + "folder=" + at("win").string() +
                                           "\nscale=5\nfullscreen=1\nskip_launcher=1\n");
  // The game pad's Start button starts from the advanced screen too.
  const LaunchResult result =
      run({key_press(key_up), key_press(key_return), pad_button_event(true, pad_start)}, LaunchOptions{});
  EXPECT_THAT(pressed(), ElementsAre("Start, step 0"));
  EXPECT_EQ(result.outcome, LaunchOutcome::start);
  EXPECT_EQ(result.options.folder, at("win"));
  EXPECT_EQ(result.options.scale, 5u);
  EXPECT_TRUE(result.options.fullscreen);
  EXPECT_TRUE(result.options.skip_launcher);
}

TEST_F(LauncherLoop, EscapeOrClosingQuitsWithoutSaving) {
  game.put_windows(at("win"));
  EXPECT_EQ(run({key_press(key_escape)}, with_folder("win")).outcome, LaunchOutcome::quit);
  EXPECT_TRUE(logged("launcher: closing, the player quit"));
  // On the advanced screen closing the window quits too, whichever row is selected.
  EXPECT_EQ(run({key_press(key_up), key_press(key_return), key_press(key_down), testing::quit_event()},
                with_folder("win"))
                .outcome,
            LaunchOutcome::quit);
  EXPECT_EQ(run({pad_button_event(true, pad_east)}, with_folder("win")).outcome, LaunchOutcome::quit);
  EXPECT_FALSE(fs::exists(settings_file()));
}

TEST_F(LauncherLoop, EscapeOnTheAdvancedScreenGoesBackToTheAdvancedRow) {
  game.put_windows(at("win"));
  // Start is selected; Up is "Advanced settings...".
  const LaunchResult result =
      run({key_press(key_up), key_press(key_return), key_press(key_return), key_press(key_return),
           key_press(key_escape), key_press(key_right), key_press(key_return), key_press(key_down),
           key_press(key_return), key_press(key_down), key_press(key_return)},
          with_folder("win"));
  // Files toggled twice; Back returns to Advanced; Down is Start.
  EXPECT_THAT(pressed(), ElementsAre("Files, step 0", "Files, step 0", "Advanced, step 1", "Start, step 0"));
  EXPECT_EQ(result.outcome, LaunchOutcome::start);
  EXPECT_FALSE(result.options.xdg);
}

TEST_F(LauncherLoop, StepsOnPickerRowsOpenThePickerAndStartOrQuitOnlyLog) {
  game.put_windows(at("win"));
  // From Start: Right (logged only), Down to Quit, Right, Down to Folder, Left,
  // Down to File, Right, then Escape.
  run({key_press(key_right), key_press(key_down), key_press(key_right), key_press(key_down), key_press(key_left),
       key_press(key_down), key_press(key_right), key_press(key_escape)},
      with_folder("win"));
  EXPECT_THAT(pressed(), ElementsAre("Start, step 1", "Quit, step 1", "Folder, step -1", "File, step 1"));
  EXPECT_THAT(calls_starting("SDL_ShowFileDialogWithProperties"),
              ElementsAre(StartsWith("SDL_ShowFileDialogWithProperties type=folder window=some location=" +
                                     at("win").string() + "/ "),
                          StartsWith("SDL_ShowFileDialogWithProperties type=file window=some location=" +
                                     at("win").string() + "/ ")));
  EXPECT_TRUE(logged("launcher: closing, the player quit"));
}

TEST_F(LauncherLoop, DroppedFilesChooseTheirGameFolder) {
  game.put_windows(at("win"));
  put_file(at("dos/DRAV.EXE"), game.dos_exe);
  put_file(at("dos/Kolv/MAIN.PAC"), "main archive");
  write_disc(at("kolv.iso"), game.windows_disc());
  const std::string dos = at("dos/DRAV.EXE").string(), windows = at("win/Kolv/WINKOLV.EXE").string(),
                    image = at("kolv.iso").string();
  // Picking on the advanced screen returns to the main one, with Start selected.
  const auto frame = testing::frame_break();
  const LaunchResult result =
      run({testing::drop_event(dos), frame, key_press(key_up), key_press(key_return), testing::drop_event(windows),
           frame, key_press(key_left), testing::drop_event(image), frame, key_press(key_return)},
          LaunchOptions{});
  EXPECT_EQ(result.outcome, LaunchOutcome::start);
  EXPECT_THAT(log, Contains("launcher: picked \"" + dos + "\""));
  EXPECT_THAT(log, Contains("launcher: Found: DOS release"));
  EXPECT_THAT(log, Contains("launcher: Found: Windows 95 release, disc image"));
  EXPECT_THAT(pressed(), ElementsAre("Start, step -1", "Start, step 0"));
  EXPECT_THAT(log, Contains("launcher: unpacking the disc image"));
  EXPECT_EQ(result.options.folder, base / "game");
}

TEST_F(LauncherLoop, ADamagedImageIsJudgedAsAnImage) {
  game.put_windows(at("win"));
  put_file(at("win/damaged.iso"), "just text");
  const std::string image = at("win/damaged.iso").string();
  // Beside a good game, the image picked is what the player meant.
  run({testing::drop_event(image), testing::frame_break(), key_press(key_escape)}, with_folder("win"));
  EXPECT_THAT(log, Contains("launcher: picked \"" + image + "\""));
  EXPECT_THAT(log.back(), StartsWith("launcher: game " + quote_path_for_log(at("win/damaged.iso")) + ","));
  EXPECT_THAT(log, Contains("launcher: Not a disc image this can read"));
}

TEST_F(LauncherLoop, WithoutAFileChooserTheStatusLineSaysWhyAndWhatToDo) {
  fs::create_directories(at("empty"));
  sdl.answer_dialogs(2, nullptr);  // as SDL3 with no chooser on the desktop
  // The folder row is selected: Enter opens its picker, Down and Enter the
  // game-file picker's.
  run({key_press(key_return), testing::frame_break(), key_press(key_down), key_press(key_return),
       testing::frame_break(), key_press(key_escape)},
      with_folder("empty"));
  EXPECT_THAT(pressed(), ElementsAre("Folder, step 0", "File, step 0"));
  // SDL's words go to the run log, the player's to the status line, whole.
  EXPECT_EQ(std::count(log.begin(), log.end(),
                       "launcher: the file chooser didn't open: File dialog driver unsupported (supported values for "
                       "SDL_HINT_FILE_DIALOG_DRIVER are 'zenity' and 'portal')"),
            2);
  const std::vector<std::string> drawn = calls_starting("SDL_RenderDebugText");
  EXPECT_THAT(drawn, Not(Contains(HasSubstr("SDL_HINT"))));
  EXPECT_THAT(drawn, Contains(HasSubstr(" No file chooser on this system: install zenity")));
  EXPECT_THAT(drawn, Contains(HasSubstr(" or xdg-desktop-portal, or drop the folder here")));
  EXPECT_THAT(calls_starting("SDL_RenderDebugText"), Contains(HasSubstr(" Drop the folder or disc image here,")));
  EXPECT_THAT(calls_starting("SDL_RenderDebugText"), Contains(HasSubstr(" or give it as the program's argument")));

  // A pick that arrives later replaces the notice with its verdict.
  log.clear();
  sdl.clear_calls();
  game.put_windows(at("win"));
  run({key_press(key_return), testing::frame_break(), testing::drop_event(at("win").string()), testing::frame_break(),
       key_press(key_escape)},
      with_folder("empty"));
  EXPECT_THAT(log, Contains("launcher: Found: Windows 95 release"));
  EXPECT_THAT(calls_starting("SDL_RenderDebugText"), Contains(HasSubstr(" Found: Windows 95 release")));
}

// A chooser that the player cancels or closes, or that fails, changes
// nothing: the game found stays, with its verdict and rows, so skipping the
// launcher can still be chosen and Start starts that game. Each way a
// chooser ends, from "Choose folder..." and from "Choose a disc image or
// game file".
TEST_F(LauncherLoop, ACancelledOrFailedChooserChangesNothing) {
  game.put_windows(at("win"));
  struct Ending {
    const char* how;
    int answer;               // the stand-in's answer at once: 1 cancelled, 2 failed
    const char* chooser_exit;  // or zenity's status, as a chooser process: 1 cancelled or closed, 2 failed
  };
  const Ending endings[] = {
      {"cancelled in the desktop portal", 1, nullptr},
      {"cancelled or closed in zenity", 1, "1"},
      {"no file chooser on the desktop", 2, nullptr},
      {"zenity failed", 1, "2"},
  };
  for (const Ending& ending : endings) {
    for (const std::size_t row : {0u, 1u}) {  // Folder, File
      SCOPED_TRACE(std::string(ending.how) + (row == 0 ? ", folder chooser" : ", file chooser"));
      log.clear();
      sdl.answer_dialogs(ending.answer, nullptr);
      if (ending.chooser_exit) environment.set("FAKE_ZENITY_EXIT", ending.chooser_exit);
      run_chooser(ending.chooser_exit ? KOLV_FAKE_ZENITY : nullptr);
      // Start (row 6 of 8) is selected: Down twice is the folder row. After
      // the chooser, Down to the skipping row (3), Enter, Down to Start, Enter.
      std::vector<sdl3::Event> events{key_press(key_down), key_press(key_down)};
      if (row == 1) events.push_back(key_press(key_down));
      events.push_back(key_press(key_return));
      events.push_back(testing::choosers_answered());
      for (std::size_t i = row; i < 3; ++i) events.push_back(key_press(key_down));
      events.push_back(key_press(key_return));
      for (int i = 0; i < 3; ++i) events.push_back(key_press(key_down));
      events.push_back(key_press(key_return));
      const LaunchResult result = run(events, with_folder("win"));
      EXPECT_THAT(pressed(), ElementsAre(row == 0 ? "Folder, step 0" : "File, step 0", "SkipLauncher, step 0",
                                         "Start, step 0"));
      EXPECT_EQ(result.outcome, LaunchOutcome::start);
      EXPECT_EQ(result.options.folder, at("win"));
      EXPECT_TRUE(result.options.skip_launcher);
      EXPECT_EQ(std::count(log.begin(), log.end(), "launcher: Found: Windows 95 release"), 1);
      EXPECT_THAT(log, Not(Contains(StartsWith("launcher: picked"))));
      EXPECT_EQ(std::count_if(log.begin(), log.end(),
                              [](const std::string& line) { return line.starts_with("launcher: the file chooser didn't open"); }),
                std::string(ending.how).find("fail") != std::string::npos ||
                        std::string(ending.how).find("no file chooser") != std::string::npos
                    ? 1
                    : 0);
      fs::remove(settings_file());
      environment.unset("FAKE_ZENITY_EXIT");
    }
  }
  run_chooser(nullptr);
}

// The same for the CD of an installed copy: cancelling its chooser keeps the disc.
TEST_F(LauncherLoop, ACancelledDiscChooserKeepsTheDisc) {
  put_file(at("installed/DRAV.EXE"), game.dos_exe);
  write_disc(at("dos.iso"), game.dos_disc());
  environment.set("FAKE_ZENITY_EXIT", "1");
  run_chooser(KOLV_FAKE_ZENITY);
  LaunchOptions options = with_folder("installed");
  options.disc = at("dos.iso");
  // Start (row 7 of 9) is selected; Up five times is the CD row, where
  // Enter offers the choice and Enter again opens the folder chooser.
  std::vector<sdl3::Event> events;
  for (int i = 0; i < 5; ++i) events.push_back(key_press(key_up));
  events.push_back(key_press(key_return));
  events.push_back(key_press(key_return));
  events.push_back(testing::choosers_answered());
  for (int i = 0; i < 5; ++i) events.push_back(key_press(key_down));
  events.push_back(key_press(key_return));
  const LaunchResult result = run(events, options);
  run_chooser(nullptr);
  EXPECT_THAT(pressed(), ElementsAre("Disc, step 0", "Disc, Folder...", "Start, step 0"));
  EXPECT_THAT(calls_starting("chooser started: "), ElementsAre(HasSubstr(disc_folder_picker_title)));
  EXPECT_THAT(log, Not(Contains(StartsWith("launcher: picked"))));
  EXPECT_EQ(result.outcome, LaunchOutcome::start);
  EXPECT_EQ(result.options.disc, base / "game-drav");  // unpacked from the disc kept
}

// No chooser takes a folder and a file alike, so the CD row, activated,
// offers both side by side. A CD mounted as a folder is chosen with the
// folder chooser, a file on it with the file chooser, by keys and by the
// pointer alike; either way the game reads the CD where it is mounted.
TEST_F(LauncherLoop, TheCDRowTakesAMountedCDAsItsFolderOrAFileOnIt) {
  put_file(at("installed/DRAV.EXE"), game.dos_exe);
  // The DOS release's CD, mounted: read-only, its files in a folder.
  put_file(at("cdrom/KOLV.PAC"), "archive");
  put_file(at("cdrom/KOLV/MAIN.PAC"), "main archive");
  put_file(at("cdrom/CUTS/G_LOGO.JV"), "logo");
  testing::make_write_test_fail(at("cdrom"));
  const LauncherRowBox cd_row = launcher_row_box(2, 9, false);  // Folder, File, CD, ...
  const auto click = [](const sdl3::FRect& box) {
    return testing::button_event(true, 1, box.x + box.w / 2, box.y + box.h / 2);
  };
  struct Case {
    const char* how;
    sdl3::Event open;                 // on the CD row, selected at first
    std::vector<sdl3::Event> choose;  // on the choice it offers
    const char* picked;
    const char* title;  // of the chooser that opens
    std::vector<std::string> pressed;
  };
  const Case cases[] = {
      {"the folder, by keys", key_press(key_return), {key_press(key_return)}, "cdrom", disc_folder_picker_title,
       {"Disc, step 0", "Disc, Folder..."}},
      {"a file on it, by keys", key_press(key_right), {key_press(key_right), key_press(key_return)},
       "cdrom/KOLV/MAIN.PAC", disc_picker_title, {"Disc, step 1", "Disc, Image or file..."}},
      {"the folder, by the pointer", click(cd_row.box), {click(disc_source_box(DiscSource::folder, cd_row))},
       "cdrom", disc_folder_picker_title, {"Disc, step 0", "Disc, Folder..."}},
      {"a file on it, by the pointer", click(cd_row.box), {click(disc_source_box(DiscSource::file, cd_row))},
       "cdrom/KOLV.PAC", disc_picker_title, {"Disc, step 0", "Disc, Image or file..."}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.how);
    log.clear();
    sdl.clear_calls();
    sdl.answer_dialogs(0, at(c.picked).c_str());
    // A frame before each step; Enter at last on Start, selected once the CD checks out.
    std::vector<sdl3::Event> events{testing::frame_break(), c.open, testing::frame_break()};
    events.insert(events.end(), c.choose.begin(), c.choose.end());
    events.push_back(testing::frame_break());
    events.push_back(key_press(key_return));
    const LaunchResult result = run(events, with_folder("installed"));
    std::vector<std::string> expected = c.pressed;
    expected.emplace_back("Start, step 0");
    EXPECT_EQ(pressed(), expected);
    EXPECT_THAT(calls_starting("SDL_ShowFileDialogWithProperties"),
                ElementsAre(HasSubstr(" many=0 title=" + std::string(c.title))));
    // First the row says what it takes; activated, it shows its two buttons.
    EXPECT_THAT(drawn_texts(), Contains(std::string(choose_disc_text)));
    EXPECT_THAT(drawn_texts(), Contains("Folder..."));
    EXPECT_THAT(drawn_texts(), Contains("Image or file..."));
    EXPECT_THAT(log, Contains("launcher: picked the disc \"" + at(c.picked).string() + "\""));
    EXPECT_THAT(log, Contains("launcher: Found: DOS release, installed"));
    EXPECT_EQ(result.outcome, LaunchOutcome::start);
    EXPECT_EQ(result.options.disc, at("cdrom"));
    EXPECT_THAT(calls_starting("SDL_RenderDebugText 64 108 Unpacking"), IsEmpty());
    fs::remove(settings_file());
  }
}

// The CD row's choice is left with Escape, which then doesn't quit, and by
// moving away; coming back, Enter offers the choice anew.
TEST_F(LauncherLoop, EscapeOrMovingAwayClosesTheCDRowsChoice) {
  put_file(at("installed/DRAV.EXE"), game.dos_exe);
  const LaunchResult result =
      run({key_press(key_return), testing::frame_break(), key_press(key_escape), key_press(key_return),
           key_press(key_down), key_press(key_up), key_press(key_escape)},
          with_folder("installed"));
  EXPECT_THAT(pressed(), ElementsAre("Disc, step 0", "Disc, step 0"));
  EXPECT_THAT(calls_starting("SDL_ShowFileDialogWithProperties"), IsEmpty());
  EXPECT_EQ(result.outcome, LaunchOutcome::quit);
  EXPECT_FALSE(sdl.called("idle: quit queued"));  // the last Escape quit
  EXPECT_THAT(drawn_texts(), Contains("Arrows/d-pad, Enter/A, Esc to go back"));
}

// A file picked in "Choose a disc image or game file" is judged as the
// command line judges it: a file of the game stands for its folder, any
// other is refused in the same words, and the game can't start from it.
TEST_F(LauncherLoop, APickedFileIsRefusedUnlessItIsTheGames) {
  game.put_windows(at("win"));
  game.put_windows(at("other"));
  put_file(at("letters/notes.txt"), "a letter");
  struct Case {
    std::string picked;
    fs::path folder;
    std::string verdict;
    LaunchOutcome outcome;
  };
  const std::optional<std::string> refused = unusable_game_path(at("letters/notes.txt"));
  ASSERT_TRUE(refused);
  EXPECT_THAT(*refused, EndsWith("notes.txt is neither a game folder nor a disc image this program can read"));
  const Case cases[] = {
      {"letters/notes.txt", at("letters/notes.txt"), *refused, LaunchOutcome::quit},
      {"other/Kolv/WINKOLV.EXE", at("other"), "Found: Windows 95 release", LaunchOutcome::start},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.picked);
    log.clear();
    sdl.clear_calls();
    sdl.answer_dialogs(0, at(c.picked).c_str());
    // From Start (row 6 of 8) Down three times is the file chooser's row.
    // After the pick the game pad's Start button starts, or the verdict
    // keeps it from starting and Escape quits.
    const LaunchResult result =
        run({key_press(key_down), key_press(key_down), key_press(key_down), key_press(key_return),
             testing::frame_break(), pad_button_event(true, pad_start), testing::frame_break(), key_press(key_escape)},
            with_folder("win"));
    EXPECT_THAT(pressed(), ElementsAre("File, step 0", "Start, step 0"));
    EXPECT_THAT(log, Contains("launcher: picked \"" + at(c.picked).string() + "\""));
    EXPECT_THAT(log, Contains("launcher: " + c.verdict));
    EXPECT_EQ(result.outcome, c.outcome);
    if (c.outcome == LaunchOutcome::start) EXPECT_EQ(result.options.folder, c.folder);
    else EXPECT_THAT(status_shown(), EndsWith("is neither a game folder nor a disc image this program can read"));
    fs::remove(settings_file());
  }
}

// A saved folder that was moved or deleted is said to be gone, its whole
// path on the status line; the game the folder search found takes its place,
// said so on the help lines, and can be started; without one nothing can be.
TEST_F(LauncherLoop, ASavedFolderThatIsGoneIsSaidToBe) {
  game.put_windows(at("found"));
  const fs::path gone = at("Spiele Ordner/Kolv Nimbel");
  testing::write_file(settings_file(), std::string(settings_header) + "folder=" + gone.string() + "\n");
  const std::string said = "The saved folder " + gone.string() + " is no longer there";

  LaunchOptions found;
  found.folder = at("found");
  found.folder_found = true;
  const LaunchResult started = run({testing::frame_break(), key_press(key_return)}, found);
  EXPECT_EQ(started.outcome, LaunchOutcome::start);
  EXPECT_EQ(started.options.folder, at("found"));
  EXPECT_THAT(log, Contains("launcher: Found: Windows 95 release"));
  EXPECT_THAT(log, Contains("launcher: " + said + "; chosen instead: the game found in " + at("found").string()));
  EXPECT_EQ(status_shown(), said);
  EXPECT_THAT(drawn_texts(), Contains("Chosen instead: the game found in"));
  EXPECT_THAT(drawn_texts(), Contains(at("found").string()));
  // Starting saved the game found as the folder.
  EXPECT_THAT(read_file(settings_file()), HasSubstr("\nfolder=" + at("found").string() + "\n"));

  // Nothing found: the launcher starts without a folder and can't start.
  testing::write_file(settings_file(), std::string(settings_header) + "folder=" + gone.string() + "\n");
  log.clear();
  sdl.clear_calls();
  const LaunchResult none = run({key_press(key_up), key_press(key_up), key_press(key_return)}, LaunchOptions{});
  EXPECT_EQ(none.outcome, LaunchOutcome::quit);
  EXPECT_THAT(pressed(), ElementsAre("Start, step 0"));
  EXPECT_THAT(log, Contains("launcher: " + said));
  EXPECT_EQ(status_shown(), said);
  EXPECT_THAT(drawn_texts(), Not(Contains(HasSubstr("Missing"))));
  EXPECT_THAT(drawn_texts(), Contains("Drop a disc image or folder here"));
}

// The status texts of a failed unpack, as unpack and the start sequence give
// them, drawn at the launcher's width: whole lines of the small font that
// end with the reason.
TEST_F(LauncherLoop, AFailedStartKeepsItsReasonOnTheStatusLine) {
  // A program folder so deep that the unpacked files' names grow too long for
  // the system; another that is a file.
  fs::path deep = at("Spiele Ordner \xC3\xB6");
  while (deep.string().size() < 4070 - 113) deep /= "Kolv Nimbel " + std::string(100, 'k');
  deep /= std::string(4070 - deep.string().size() - 1, 'n');
  fs::create_directories(deep);
  const fs::path file = at("Kolv Nimbel");
  put_file(file, "not a folder");
  write_disc(at("kolv.iso"), game.windows_disc());
  for (const fs::path& program : {deep, file}) {
    environment.set("APPIMAGE", (program / "kolv.AppImage").string());
    log.clear();
    sdl.clear_calls();
    run({key_press(key_return), testing::frame_break(), key_press(key_escape)}, with_folder("kolv.iso"));
    ASSERT_THAT(log, Contains("launcher: pressed Start, step 0"));
    const std::string message = log[std::find(log.begin(), log.end(), "launcher: closing, the player quit") -
                                    log.begin() - 1].substr(10);
    const std::string reason = message.substr(message.size() - 8);  // where the reason ends
    // The status line's two small lines, below the folder's path.
    std::vector<std::string> lines;
    for (const std::string y : {"86.6667 ", "96 "}) {
      std::string last;
      for (const std::string& call : calls_starting("SDL_RenderDebugText 21.3333 " + y))
        last = call.substr(std::string("SDL_RenderDebugText 21.3333 ").size() + y.size());
      lines.push_back(last);
    }
    EXPECT_TRUE(lines[0].starts_with(message.substr(0, 14))) << lines[0] << "\n" << message;
    EXPECT_TRUE(lines[1].ends_with(reason)) << lines[1] << "\n" << message;
    for (const std::string& line : lines) EXPECT_LE(line.size(), 48u) << line;
  }
  EXPECT_THAT(log, Contains(StartsWith("launcher: Can't write to " + file.string() + " to unpack the disc")));
}

// A read-only program folder at a long path and the run log at another: the
// status line gives the reason with the folder's path shortened, and the run
// log's place, where the details are, has a line of its own, whole.
TEST_F(LauncherLoop, AFailedStartGivesTheRunLogsPlaceWhole) {
  const fs::path program = at("Spiele Ordner/Kolv Nimbel (Deutsche Fassung, Windows 95 release)");
  put_file(program, "not a folder");
  environment.set("APPIMAGE", (program / "kolv.AppImage").string());
  const fs::path logs = at("Daten/kolv-nimbel");
  fs::create_directories(logs);
  open_run_log("Kolv", "1", logs, {});
  const std::optional<fs::path> log_file = run_log_path();  // the first log this process opened
  ASSERT_TRUE(log_file);
  ASSERT_GT(log_file->string().size(), 40u);  // more than a line of the full-size font
  write_disc(at("kolv.iso"), game.windows_disc());
  run({key_press(key_return), testing::frame_break(), key_press(key_escape)}, with_folder("kolv.iso"));
  EXPECT_THAT(log, Contains("launcher: Can't write to " + program.string() + " to unpack the disc"));
  const std::string status = status_shown();
  EXPECT_TRUE(status.starts_with("Can't write to " + at("").string().substr(0, 4))) << status;
  EXPECT_TRUE(status.ends_with("release) to unpack the disc")) << status;
  EXPECT_THAT(drawn_texts(), Contains("The details are in the run log at"));
  EXPECT_THAT(drawn_texts(), Contains(log_file->string()));
}

// XDG folders asked for that couldn't be had: the launcher says why at
// start, and where the settings and the run log are kept instead.
TEST_F(LauncherLoop, TheXdgWarningIsShownAtStart) {
  game.put_windows(at("win"));
  open_run_log("Kolv", "1", base, {});
  LaunchOptions options = with_folder("win");
  options.xdg_refused = "the XDG folder /ro/kolv-nimbel can't be made (Read-only file system)";
  const LaunchResult result = run({testing::frame_break(), key_press(key_return)}, options);
  EXPECT_EQ(status_shown(), "The XDG folder /ro/kolv-nimbel can't be made (Read-only file system)");
  const std::optional<fs::path> log_file = run_log_path();
  if (log_file && log_file->parent_path() == base) {
    EXPECT_THAT(drawn_texts(), Contains("The settings and the run log are kept in"));
    EXPECT_THAT(drawn_texts(), Contains(base.string()));
  } else {
    EXPECT_THAT(drawn_texts(), Contains("Settings: " + settings_file().string()));
  }
  // The game found can be started all the same.
  EXPECT_EQ(result.outcome, LaunchOutcome::start);
}

// A copy started beside a running one writes a log of its own, and a player
// who started it from a desktop is told where, on the help lines: that is no
// fault, and the verdict keeps its place.
TEST_F(LauncherLoop, AnotherCopysRunLogIsShownAtStartWithThisCopysOwn) {
  game.put_windows(at("win"));
  open_run_log("Kolv", "1", base, {});
  LaunchOptions options = with_folder("win");
  options.another_copy_logging = true;
  const LaunchResult result = run({testing::frame_break(), key_press(key_return)}, options);
  EXPECT_TRUE(sdl.called("SDL_RenderDebugText 16 68 Found: Windows 95 release"));
  EXPECT_THAT(drawn_texts(), Not(Contains(HasSubstr("writing the usual run log"))));
  EXPECT_THAT(drawn_texts(), Contains("Another copy is running; this copy's log is at"));
  const std::optional<fs::path> log_file = run_log_path();
  ASSERT_TRUE(log_file);
  EXPECT_THAT(drawn_texts(), Contains(log_file->string()));
  // The verdict in its good colour; nothing on the help lines in the bad one
  // (read from the last frame the closed window showed).
  const std::uint32_t* (*closed_pixels)(int*, int*) = nullptr;
  sdl.look_up(closed_pixels, "standin_closed_window_pixels");
  int w = 0, h = 0;
  const std::uint32_t* shown = closed_pixels(&w, &h);
  ASSERT_NE(shown, nullptr);
  const LauncherStyle style = launcher_style();
  const auto holds = [&](int top, int height, Rgb colour) {
    const std::uint32_t wanted = 0xFF000000u | (std::uint32_t{colour.r} << 16) | (std::uint32_t{colour.g} << 8) | colour.b;
    for (int y = top; y < top + height && y < h; ++y)
      for (int x = 0; x < w; ++x)
        if ((shown[static_cast<std::size_t>(y) * static_cast<std::size_t>(w) + static_cast<std::size_t>(x)] | 0xFF000000u) == wanted)
          return true;
    return false;
  };
  EXPECT_TRUE(holds(68, 8, style.good));
  EXPECT_FALSE(holds(68, 8, style.bad));
  EXPECT_TRUE(holds(212, 24, style.value));
  EXPECT_FALSE(holds(212, 24, style.bad));
  EXPECT_EQ(result.outcome, LaunchOutcome::start);
}

TEST_F(LauncherLoop, ThePointerSelectsAndClicksStepOrActivate) {
  game.put_windows(at("win"));
  // Rows of this program: the Display row is the third; its value
  // "< Window >" starts at 224, so its left arrow is 216..236.
  const LauncherRowBox display = launcher_row_box(2, 8, false), quit = launcher_row_box(7, 8, false);
  const LaunchResult result =
      run({testing::button_event(true, 1, 220, display.box.y + 2), testing::button_event(true, 3, 300, display.box.y + 2),
           testing::button_event(true, 1, 100, display.box.y + 2), testing::motion_event(0, 0, 5, quit.box.y + 2),
           testing::motion_event(0, 0, 150, quit.box.y + 2), key_press(key_return)},
          with_folder("win"));
  EXPECT_THAT(pressed(), ElementsAre("Display, step -1", "Display, step 1", "Display, step 0", "Quit, step 0"));
  EXPECT_EQ(result.outcome, LaunchOutcome::quit);
}

TEST_F(LauncherLoop, TheGamepadMovesStepsAndOpensPads) {
  game.put_windows(at("win"));
  const LaunchResult result =
      run({testing::pad_device_event(sdl3::event::gamepad_added, 7), pad_button_event(true, pad_up),
           pad_button_event(true, pad_up), pad_button_event(true, pad_up), pad_button_event(true, pad_up),
           pad_button_event(true, pad_left), pad_button_event(true, pad_down), pad_button_event(true, pad_down),
           pad_button_event(true, pad_down), pad_button_event(true, pad_down), pad_button_event(true, pad_south)},
          with_folder("win"));
  EXPECT_TRUE(sdl.called("SDL_OpenGamepad 7"));
  EXPECT_THAT(pressed(), ElementsAre("Display, step -1", "Start, step 0"));
  EXPECT_EQ(result.outcome, LaunchOutcome::start);
  EXPECT_TRUE(result.options.fullscreen);
}

// With nothing saved, no folder given and no game found, the folder row says
// where the search looked and the status line what to do; the run log has
// every place. Run in a child for its working folder.
TEST_F(LauncherLoop, WhereTheSearchLookedIsShownWhenItFoundNoGame) {
  const fs::path work = at("work");
  fs::create_directories(work);
  const testing::ChildResult result = testing::run_in_child(work, [&] {
    run({testing::frame_break(), key_press(key_return), key_press(key_escape)}, LaunchOptions{});
    for (const std::string& text : drawn_texts()) std::printf("drawn: %s\n", text.c_str());
    std::printf("status: %s\n", status_shown().c_str());
    for (const std::string& line : log) std::printf("log: %s\n", line.c_str());
    return 0;
  });
  EXPECT_THAT(result.out, HasSubstr("drawn: Looked in " + (work / "game").string() + "\n"));
  EXPECT_THAT(result.out, HasSubstr("drawn: and 4 other places (the README lists them)\n"));
  EXPECT_THAT(result.out, HasSubstr("status: No game found: choose its folder or a disc image\n"));
  const fs::path executable = fs::read_symlink("/proc/self/exe").parent_path();
  EXPECT_THAT(result.out, HasSubstr("log: launcher: the game was looked for in " + (work / "game").string() + ", " +
                                    (executable / "game").string() + ", " + (base / "game").string() + ", " +
                                    work.string() + ", " + executable.string() + "\n"));
  // The folder row is selected: Enter opens the folder chooser.
  EXPECT_THAT(result.out, HasSubstr("log: launcher: pressed Folder, step 0\n"));
  EXPECT_THAT(result.out, Not(HasSubstr("Missing")));
}

TEST_F(LauncherLoop, AFolderThatDoesntCheckOutCantStartOrBeSkipped) {
  fs::create_directories(at("empty"));
  // Row 0 is selected: the verdict is bad and there is no CD row. Up twice is
  // Start, three more is the skipping row.
  const LaunchResult result =
      run({key_press(key_up), key_press(key_up), key_press(key_return), key_press(key_up), key_press(key_up),
           key_press(key_up), key_press(key_return), key_press(key_escape)},
          with_folder("empty"));
  EXPECT_THAT(log, Contains("launcher: Game files are missing"));
  EXPECT_THAT(pressed(), ElementsAre("Start, step 0", "SkipLauncher, step 0"));
  EXPECT_EQ(result.outcome, LaunchOutcome::quit);
}

TEST_F(LauncherLoop, AnInstalledCopyAsksForItsDiscAndUnpacksItWithProgress) {
  put_file(at("installed/DRAV.EXE"), game.dos_exe);
  write_disc(at("dos.iso"), game.dos_disc());
  sdl.answer_dialogs(0, at("dos.iso").c_str());
  // The CD row is selected at first; Enter offers its choice, Right marks
  // the file chooser and Enter opens it; once the disc is picked Start is selected.
  const LaunchResult result =
      run({key_press(key_return), key_press(key_right), key_press(key_return), testing::frame_break(),
           key_press(key_return)},
          with_folder("installed"));
  EXPECT_THAT(log, Contains("launcher: Installed copy: choose its CD"));
  EXPECT_THAT(pressed(), ElementsAre("Disc, step 0", "Disc, Image or file...", "Start, step 0"));
  EXPECT_THAT(calls_starting("SDL_ShowFileDialogWithProperties"),
              ElementsAre(StartsWith("SDL_ShowFileDialogWithProperties type=file window=some location=" +
                                     at("installed").string() + "/ many=0 title=" + disc_picker_title)));
  EXPECT_THAT(log, Contains("launcher: picked the disc \"" + at("dos.iso").string() + "\""));
  EXPECT_THAT(log, Contains("launcher: Found: DOS release, installed"));
  EXPECT_THAT(log, Contains("launcher: unpacking the installed copy's disc"));
  EXPECT_EQ(result.outcome, LaunchOutcome::start);
  EXPECT_EQ(result.options.disc, base / "game-drav");
  EXPECT_THAT(sdl.calls(), Contains(StartsWith("SDL_RenderDebugText 64 108 Unpacking the disc: 100%")));
  EXPECT_THAT(read_file(settings_file()), HasSubstr("\ndisc=" + (base / "game-drav").string() + "\n"));
}

// The window may open under the pointer (in the middle of the screen, over
// the Display row of an installed copy's screen): that selects nothing, so
// the first Enter starts the game, or picks the CD when that is missing.
// Once the pointer moves, it selects the row under it.
TEST_F(LauncherLoop, AWindowOpeningUnderThePointerKeepsTheRowChosen) {
  put_file(at("installed/DRAV.EXE"), game.dos_exe);
  write_disc(at("dos.iso"), game.dos_disc());
  const sdl3::Event under_the_pointer = testing::motion_event(0, 0, 160, 120);
  const float display_y = launcher_row_box(3, 9, false).box.y + 2;
  ASSERT_EQ(launcher_row_at(160, 120, 9, false), 3u);  // Folder, File, Disc, Display, ...
  struct Case {
    std::string disc;
    std::vector<sdl3::Event> events;
    std::vector<std::string> pressed;
  };
  const Case cases[] = {
      {"dos.iso", {under_the_pointer, key_press(key_return)}, {"Start, step 0"}},
      {"", {under_the_pointer, key_press(key_right), key_press(key_escape)}, {"Disc, step 1"}},
      {"dos.iso",
       {under_the_pointer, testing::motion_event(0, 0, 161, display_y), key_press(key_return), key_press(key_escape)},
       {"Display, step 0"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.disc + ", " + std::to_string(c.events.size()) + " events");
    log.clear();
    LaunchOptions options = with_folder("installed");
    if (!c.disc.empty()) options.disc = at(c.disc);
    run(c.events, options);
    EXPECT_EQ(pressed(), c.pressed);
    fs::remove_all(base / "game-drav");
    fs::remove(settings_file());
  }
}

TEST_F(LauncherLoop, CancellingAnUnpackKeepsTheLauncherUsable) {
  write_disc(at("kolv.iso"), game.windows_disc());
  // Escape arrives while the disc is unpacked: it cancels the work only;
  // afterwards Down and Escape reach the launcher, which quits.
  const LaunchResult result = run({key_press(key_return), key_press(key_escape), testing::frame_break(),
                                   key_press(key_down), key_press(key_escape)},
                                  with_folder("kolv.iso"));
  EXPECT_THAT(log, Contains("launcher: Unpacking cancelled"));
  EXPECT_EQ(result.outcome, LaunchOutcome::quit);
  EXPECT_FALSE(fs::exists(base / "game"));
  EXPECT_FALSE(fs::exists(base / "game.unpacking"));
  EXPECT_TRUE(sdl.called("SDL_RenderDebugText 116 214 Stopping..."));
  EXPECT_FALSE(sdl.called("idle: quit queued"));
  EXPECT_THAT(pressed(), ElementsAre("Start, step 0"));

  // Start stays open: going back to it (the first row is selected after the
  // failure, Up twice is Start) unpacks the disc and starts.
  log.clear();
  const LaunchResult again = run({key_press(key_return), key_press(key_escape), testing::frame_break(),
                                  key_press(key_up), key_press(key_up), key_press(key_return)},
                                 with_folder("kolv.iso"));
  EXPECT_THAT(log, Contains("launcher: Unpacking cancelled"));
  EXPECT_THAT(pressed(), ElementsAre("Start, step 0", "Start, step 0"));
  EXPECT_EQ(again.outcome, LaunchOutcome::start);
  EXPECT_EQ(again.options.folder, base / "game");
  fs::remove_all(base / "game");
  fs::remove(settings_file());

  // Closing the window during the work cancels it and quits.
  log.clear();
  const LaunchResult closed = run({key_press(key_return), testing::quit_event()}, with_folder("kolv.iso"));
  EXPECT_EQ(closed.outcome, LaunchOutcome::quit);
  EXPECT_THAT(log, Contains("launcher: Unpacking cancelled"));
  EXPECT_FALSE(fs::exists(base / "game"));
}

// While another copy of the program unpacks the same disc, the progress
// screen says so and where, and Escape ends the wait: the launcher stays and
// says that only the wait ended, and nothing of the other copy's is touched.
TEST_F(LauncherLoop, WaitingForAnotherCopyIsShownAndEscapeCancelsIt) {
  write_disc(at("kolv.iso"), game.windows_disc());
  recomp::testing::HeldLock other(preparation_lock_path(base / "game"));
  put_file(base / "game.unpacking/README.TXT", "the other copy's, half made");
  // Afterwards Start is still selected: Right there only writes its line.
  // (The waiting screen takes the input twice: as it is drawn, and when the
  // work asks whether to go on.)
  const LaunchResult result = run({key_press(key_return), key_press(key_escape), testing::frame_break(),
                                   testing::frame_break(), key_press(key_right), key_press(key_escape)},
                                  with_folder("kolv.iso"));
  EXPECT_EQ(result.outcome, LaunchOutcome::quit);
  const std::string stopped = "Stopped waiting; the other copy goes on preparing the game";
  EXPECT_THAT(log, Contains("launcher: " + stopped));
  EXPECT_THAT(log, Not(Contains(HasSubstr("cancelled"))));
  // The other copy still holds the folder: the line stays.
  EXPECT_EQ(status_shown(), stopped);
  EXPECT_THAT(log, Not(Contains(StartsWith("launcher: the other copy is done"))));
  EXPECT_THAT(pressed(), ElementsAre("Start, step 0", "Start, step 1"));
  EXPECT_TRUE(sdl.called("SDL_RenderDebugText 68 84 Another copy of Kolv is"));
  EXPECT_TRUE(sdl.called("SDL_RenderDebugText 76 96 preparing the game in"));
  EXPECT_TRUE(sdl.called("SDL_RenderDebugText 64 140 Waiting for it to finish"));
  EXPECT_TRUE(sdl.called("SDL_RenderDebugText 84 214 Esc to stop waiting"));
  const std::vector<std::string> path_lines = folder_path_lines((base / "game").string());
  ASSERT_FALSE(path_lines.empty());
  EXPECT_THAT(calls_starting("SDL_RenderDebugText 21.3333 149.333 "),
              Contains(StartsWith("SDL_RenderDebugText 21.3333 149.333 " + path_lines[0])));
  EXPECT_THAT(calls_starting("SDL_RenderDebugText 64 108 Unpacking the disc"), IsEmpty());
  EXPECT_EQ(read_file(base / "game.unpacking/README.TXT"), "the other copy's, half made");
  EXPECT_FALSE(fs::exists(base / "game"));
}

// Once the other copy that the player stopped waiting for is done, the line
// shows the verdict again, and Start, still selected, starts the game from
// the folder that copy made, unpacking nothing.
TEST_F(LauncherLoop, WhenTheCopyNoLongerWaitedForIsDoneTheVerdictReturns) {
  write_disc(at("kolv.iso"), game.windows_disc());
  recomp::testing::HeldLock other(preparation_lock_path(base / "game"));
  const std::string stopped = "launcher: Stopped waiting; the other copy goes on preparing the game";
  // The other copy finishes as soon as this one has stopped waiting.
  const RunLogWriter write_log = [&](std::string_view line) {
    log.emplace_back(line);
    if (line != stopped) return;
    game.put_windows(base / "game", "KOLV/WINKOLV.EXE", "KOLV/ONE.DLL", "KOLV/TWO.DLL");
    put_file(base / "game/README.TXT", "Read me.");
    other.let_go();
  };
  // The waiting screen takes the input up to the second break; the
  // launcher's next pass ends at the third, and Enter comes in the one after.
  for (const sdl3::Event& e : {key_press(key_return), key_press(key_escape), testing::frame_break(),
                               testing::frame_break(), testing::frame_break(), key_press(key_return)})
    sdl.push(e);
  const LaunchResult result = run_launcher_in({.sdl = sdl.library, .sdl_pref_folder = std::nullopt, .log = write_log},
                                              game.description, with_folder("kolv.iso"));
  const auto at_line = [&](const std::string& line) { return std::find(log.begin(), log.end(), line) - log.begin(); };
  const auto done = at_line("launcher: the other copy is done with " + (base / "game").string());
  EXPECT_LT(at_line(stopped), done);
  ASSERT_LT(done + 1, static_cast<std::ptrdiff_t>(log.size()));
  EXPECT_EQ(log[static_cast<std::size_t>(done) + 1], "launcher: Found: Windows 95 release, disc image");
  // The status line drawn last is the verdict.
  const std::vector<std::string> calls = sdl.calls();
  const auto last_drawn = [&](const std::string& text) {
    for (std::size_t i = calls.size(); i-- > 0;)
      if (calls[i].starts_with("SDL_RenderDebugText ") && calls[i].find(text) != std::string::npos)
        return static_cast<std::ptrdiff_t>(i);
    return std::ptrdiff_t{-1};
  };
  ASSERT_GE(last_drawn("Stopped waiting"), 0);
  EXPECT_LT(last_drawn("Stopped waiting"), last_drawn("Found: Windows 95 release, disc image"));
  EXPECT_EQ(status_shown(), "Found: Windows 95 release, disc image");
  EXPECT_THAT(pressed(), ElementsAre("Start, step 0", "Start, step 0"));
  EXPECT_EQ(result.outcome, LaunchOutcome::start);
  EXPECT_EQ(result.options.folder, base / "game");
  EXPECT_THAT(calls_starting("SDL_RenderDebugText 64 108 Unpacking the disc"), IsEmpty());
}

// Settings that can't be saved as the game starts: the launcher says so and
// stays, the old file whole; Start again plays with the choices made, and
// quitting instead keeps nothing.
TEST_F(LauncherLoop, SettingsThatCantBeSavedAreSaidAndStartAgainPlaysWithThem) {
  game.put_windows(at("win"));
  const std::string old_text = std::string(settings_header) + "scale=5\n";
  testing::write_file(settings_file(), old_text);
  // A folder in the place of the file the save writes first.
  fs::create_directories(base / ("." + settings_file().filename().string() + "." + std::to_string(::getpid()) + ".tmp"));
  const std::string unsaved =
      "launcher: the settings couldn't be saved to " + settings_file().string() + " (Is a directory)";

  const LaunchResult quit = run({key_press(key_return), testing::frame_break(), key_press(key_escape)},
                                with_folder("win"));
  EXPECT_EQ(quit.outcome, LaunchOutcome::quit);
  EXPECT_EQ(status_shown(), "Your settings couldn't be saved (Is a directory)");
  EXPECT_THAT(drawn_texts(), Contains("Start again to play with them this time only"));
  EXPECT_THAT(drawn_texts(), Contains("Settings: " + settings_file().string()));
  EXPECT_EQ(std::count(log.begin(), log.end(), unsaved), 1) << "one line for the one failed save";
  EXPECT_FALSE(logged("launcher: the game starts with the settings unsaved, this time only"));
  EXPECT_FALSE(logged("launcher: closing to start the game"));

  log.clear();
  // "Skip launcher next time" turned on (three rows above Start), then Start,
  // and Start again, still selected.
  const LaunchResult started =
      run({key_press(key_up), key_press(key_up), key_press(key_up), key_press(key_return), key_press(key_down),
           key_press(key_down), key_press(key_down), key_press(key_return), testing::frame_break(),
           key_press(key_return)},
          with_folder("win"));
  EXPECT_EQ(started.outcome, LaunchOutcome::start);
  EXPECT_EQ(started.options.folder, at("win"));
  EXPECT_EQ(started.options.scale, 5u);
  EXPECT_TRUE(started.options.skip_launcher);
  EXPECT_THAT(pressed(), ElementsAre("SkipLauncher, step 0", "Start, step 0", "Start, step 0"));
  EXPECT_EQ(std::count(log.begin(), log.end(), unsaved), 1) << "said once; Start again doesn't try again";
  EXPECT_THAT(log, Contains("launcher: the game starts with the settings unsaved, this time only"));
  EXPECT_TRUE(logged("launcher: closing to start the game"));
  EXPECT_EQ(read_file(settings_file()), old_text);
}

// A disc taken out after the launcher judged it: Start judges the folder
// again, says what is missing and stays; once the disc is back, Start plays.
TEST_F(LauncherLoop, ADiscTakenOutIsJudgedAgainAtStart) {
  struct Case {
    std::string what, folder, disc, verdict;
    std::function<void()> take_out;
    std::string now;
    RowKind row;
  };
  const fs::path cd = at("cd"), image = at("dos.iso");
  const Case cases[] = {
      {"the CD's folder goes", "cd", "", "launcher: Found: Windows 95 release, on disc",
       [&] { fs::remove_all(cd); }, "There is no file or folder " + cd.string(), RowKind::Folder},
      {"the CD's folder stays, empty", "cd", "", "launcher: Found: Windows 95 release, on disc",
       [&] {
         fs::remove_all(cd);
         testing::make_write_test_fail(cd);
       },
       "Game files are missing", RowKind::Folder},
      {"the installed copy's disc goes", "installed", "dos.iso", "launcher: Found: DOS release, installed",
       [&] { fs::remove(image); }, "There is no file or folder " + image.string(), RowKind::Disc},
  };
  put_file(at("installed/DRAV.EXE"), game.dos_exe);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    log.clear();
    sdl.clear_calls();
    game.put_windows(cd);
    testing::make_write_test_fail(cd);
    write_disc(image, game.dos_disc());
    const RunLogWriter write_log = [&](std::string_view line) {
      log.emplace_back(line);
      if (line == c.verdict) c.take_out();
    };
    // Start, then Enter on the row selected after it, then Escape.
    for (const sdl3::Event& e : {key_press(key_return), testing::frame_break(), key_press(key_return),
                                 testing::frame_break(), key_press(key_escape)})
      sdl.push(e);
    LaunchOptions options = with_folder(c.folder);
    if (!c.disc.empty()) options.disc = at(c.disc);
    const LaunchResult result = run_launcher_in({.sdl = sdl.library, .sdl_pref_folder = std::nullopt, .log = write_log},
                                                game.description, options);
    EXPECT_EQ(result.outcome, LaunchOutcome::quit);
    EXPECT_THAT(pressed(), ElementsAre("Start, step 0", std::string(row_kind_name(c.row)) + ", step 0"));
    const auto start = std::find(log.begin(), log.end(), "launcher: pressed Start, step 0");
    ASSERT_LT(start + 1, log.end());
    EXPECT_EQ(start[1], "launcher: " + c.now);
    // A short verdict is drawn in the full-size font, a long one in two small lines.
    if (const std::string shown = status_shown(); shown.empty()) {
      EXPECT_THAT(drawn_texts(), Contains(c.now));
    } else {
      EXPECT_EQ(shown, c.now);
    }
    EXPECT_FALSE(logged("launcher: closing to start the game"));
    EXPECT_FALSE(fs::exists(settings_file()));
    EXPECT_FALSE(fs::exists(base / "game"));
    fs::remove_all(cd);
  }

  // The disc back in and its folder chosen again: the game starts from its copy.
  log.clear();
  game.put_windows(cd);
  testing::make_write_test_fail(cd);
  bool taken_out = false;
  const RunLogWriter write_log = [&](std::string_view line) {
    log.emplace_back(line);
    if (line == "launcher: Found: Windows 95 release, on disc" && !taken_out) {
      fs::remove_all(cd);
      taken_out = true;
    }
    if (line == "launcher: There is no file or folder " + cd.string()) {
      game.put_windows(cd);
      testing::make_write_test_fail(cd);
    }
  };
  const std::string cd_text = cd.string();
  for (const sdl3::Event& e : {key_press(key_return), testing::frame_break(), testing::drop_event(cd_text),
                               testing::frame_break(), key_press(key_return)})
    sdl.push(e);
  const LaunchResult result = run_launcher_in({.sdl = sdl.library, .sdl_pref_folder = std::nullopt, .log = write_log},
                                              game.description, with_folder("cd"));
  EXPECT_EQ(result.outcome, LaunchOutcome::start);
  EXPECT_EQ(result.options.folder, base / "game");
  EXPECT_THAT(pressed(), ElementsAre("Start, step 0", "Start, step 0"));
  EXPECT_THAT(log, Contains("launcher: copying the read-only game folder"));
}

TEST_F(LauncherLoop, APathWithALineBreakIsNeverWrittenToTheSettings) {
  const std::string name = "two\nlines";
  game.put_windows(at(name));
  const std::string dropped = at(name + "/Kolv/WINKOLV.EXE").string();
  const LaunchResult result =
      run({testing::drop_event(dropped), testing::frame_break(), key_press(key_return)}, LaunchOptions{});
  EXPECT_EQ(result.outcome, LaunchOutcome::start);
  EXPECT_THAT(log, Contains("launcher: picked \"" + at("two\\nlines").string() + "/Kolv/WINKOLV.EXE\""));
  const std::string text = read_file(settings_file());
  EXPECT_THAT(text, HasSubstr("\nfolder=\n"));
  EXPECT_THAT(text, Not(HasSubstr("lines")));
}

TEST_F(LauncherLoop, TheHotkeysScreenReturnsToTheMainScreen) {
  game.put_windows(at("win"));
  // Up twice from Start is Hotkeys; closing the window there leaves only that screen.
  const LaunchResult result = run({key_press(key_up), key_press(key_up), key_press(key_return),
                                   testing::quit_event(), key_press(key_left), testing::quit_event()},
                                  with_folder("win"));
  EXPECT_THAT(pressed(), ElementsAre("Hotkeys, step 0", "Hotkeys, step -1"));
  EXPECT_EQ(result.outcome, LaunchOutcome::quit);
  EXPECT_FALSE(sdl.called("idle: quit queued"));
}

TEST_F(LauncherLoop, HotkeysReboundAreKeptWhenThePlayerQuits) {
  game.put_windows(at("win"));
  store_hotkeys(default_hotkeys());
  // Up twice from Start is Hotkeys; Delete there clears the first; Escape
  // leaves the screen, a second Escape quits.
  const auto rebind_and_quit = [&] {
    return run({key_press(key_up), key_press(key_up), key_press(key_return), key_press(key_delete),
                key_press(key_escape), key_press(key_escape)},
               with_folder("win"));
  };
  EXPECT_EQ(rebind_and_quit().outcome, LaunchOutcome::quit);
  EXPECT_EQ(read_file(settings_file()), std::string(settings_header) + "hotkey.stats=none\nhotkey.fullscreen=F11\n");

  // A settings file keeps its other lines; the hotkey lines are replaced.
  store_hotkeys(default_hotkeys());
  testing::write_file(settings_file(), std::string(settings_header) + "scale=5\nhotkey.stats=F5\nskip_launcher=0");
  EXPECT_EQ(rebind_and_quit().outcome, LaunchOutcome::quit);
  EXPECT_EQ(read_file(settings_file()),
            std::string(settings_header) + "scale=5\nskip_launcher=0\nhotkey.stats=none\nhotkey.fullscreen=F11\n");
  store_hotkeys(default_hotkeys());
}

TEST_F(LauncherLoop, WithoutAWindowTheGameStartsWithTheSettingsApplied) {
  testing::write_file(settings_file(), std::string(settings_header) + "scale=5\n");
  sdl.fail("SDL_CreateWindow");
  const LaunchResult failed = run({}, with_folder("win"));
  EXPECT_EQ(failed.outcome, LaunchOutcome::no_window);
  EXPECT_EQ(failed.options.scale, 5u);
  EXPECT_TRUE(logged("launcher: no window: the stand-in was told to fail SDL_CreateWindow"));

  log.clear();
  const LaunchResult without =
      run_launcher_in({.sdl = std::nullopt, .sdl_pref_folder = std::nullopt, .log = log_writer()}, game.description,
                      with_folder("win"));
  EXPECT_EQ(without.outcome, LaunchOutcome::no_window);
  EXPECT_TRUE(logged("launcher: no window: SDL3 couldn't be loaded"));
}

}  // namespace
}  // namespace recomp
