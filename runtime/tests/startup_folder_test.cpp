// The game folder settled at start-up: disc images checked and unpacked once,
// mounted or read-only folders turned into writable ones, the files checked,
// and the disc of an installed DOS copy found; every failure an error box and
// exit status 1. The whole program (the test program of tests/e2e) for the
// paths that reach the game, `settle_game_folder` itself for the messages of
// a game whose digests are pinned.
#include <fcntl.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <string>
#include <vector>

#include "game_files_fixture.h"
#include "host/launcher/game_folder.h"
#include "le_writer.h"
#include "pe_writer.h"
#include "start/launch_options.h"
#include "start/startup.h"
#include "held_lock.h"

namespace recomp {
namespace {

namespace fs = std::filesystem;
using testing::ChildResult;
using ::testing::EndsWith;
using testing::EnvironmentChanges;
using ::testing::HasSubstr;
using ::testing::Not;
using testing::put_file;
using testing::read_file;
using ::testing::StartsWith;
using testing::TempFolder;
using testing::write_disc;

const std::string log_header = "Kolv 0.0-test, on linux x86_64\n";
const std::string ran = "the game's entry point returned";

// The test program's Windows executable whose entry point just returns.
std::string windows_executable() {
  testing::PeImageSpec spec;
  spec.entry_rva = 0x1000;
  spec.sections.push_back({.name = ".text", .raw = std::vector<u8>(0x10, 0xC3)});
  spec.sections.push_back({.name = ".data", .raw = std::vector<u8>(0x10, 0), .characteristics = testing::section_data});
  const std::vector<u8> bytes = write_pe_image(spec);
  return {bytes.begin(), bytes.end()};
}

std::string dos_executable() {
  testing::LeFile f;
  f.objects = {{.virtual_size = 0x1000,
                .relocation_base = 0x10000,
                .flags = testing::le_big | testing::le_executable,
                .pages = {{.number = 1}}}};
  f.data_pages = {{0xC3}};
  f.esp = 0xF00;
  const std::vector<u8> bytes = testing::write_le_file(f);
  return {bytes.begin(), bytes.end()};
}

testing::IsoImageSpec windows_disc() {
  testing::IsoImageSpec spec;
  spec.root = {testing::iso_directory("KOLV", {testing::iso_file("WINKOLV.EXE;1", windows_executable())}),
               testing::iso_file("README.TXT;1", "Read me.")};
  return spec;
}

class StartUpFolder : public ::testing::Test {
 protected:
  TempFolder work;  // the working folder
  TempFolder home;  // HOME, the XDG folders and the program's folder, which is the base folder

  fs::path base() const { return home.path / "program"; }
  std::string run_log() const { return read_file(base() / "kolv_test_program.log"); }

  EnvironmentChanges headless_environment() const {
    EnvironmentChanges environment = {
        {"RECOMP_HEADLESS", "1"},
        {"HOME", home.path.string()},
        {"XDG_CONFIG_HOME", (home.path / "config").string()},
        {"XDG_DATA_HOME", (home.path / "data").string()},
        {"APPIMAGE", (base() / "kolv_test_program.AppImage").string()},
    };
    for (const char* name : {"RECOMP_TRACE", "RECOMP_IMPORTS", "RECOMP_DOS_ARGUMENTS", "RECOMP_SCALE",
                             "RECOMP_FULLSCREEN", "RECOMP_GLIDE", "RECOMP_OUT"})
      environment.emplace_back(name, std::nullopt);
    return environment;
  }

  ChildResult run(const std::vector<std::string>& arguments) {
    fs::create_directories(base());
    return testing::run_program(KOLV_TEST_PROGRAM, arguments, work.path, headless_environment());
  }
};

// Waits until the file holds the text (10 seconds at most).
bool wait_for_output(const fs::path& file, const std::string& text) {
  for (int waited = 0; waited < 1000; ++waited) {
    if (fs::exists(file) && read_file(file).find(text) != std::string::npos) return true;
    usleep(10'000);
  }
  return false;
}

TEST_F(StartUpFolder, ADiscImageIsUnpackedOnceAndTheGameRunsFromItsFolder) {
  write_disc(work.path / "kolv.iso", windows_disc());
  ChildResult result = run({(work.path / "kolv.iso").string()});
  EXPECT_EQ(result.exit_code, 0) << result.err;
  EXPECT_THAT(result.out, StartsWith("unpacking " + (work.path / "kolv.iso").string() + " into " +
                                     (base() / "game").string() + "\n"));
  EXPECT_THAT(result.out, HasSubstr(ran));
  EXPECT_EQ(read_file(base() / "game/KOLV/WINKOLV.EXE"), windows_executable());
  EXPECT_THAT(run_log(), HasSubstr("\ngame folder: " + (base() / "game").string() + "\n"));

  result = run({(work.path / "kolv.iso").string()});
  EXPECT_EQ(result.exit_code, 0) << result.err;
  EXPECT_THAT(result.out, Not(HasSubstr("unpacking")));
  EXPECT_THAT(result.out, HasSubstr(ran));
  EXPECT_THAT(run_log(), HasSubstr("\ngame folder: " + (base() / "game").string() + "\n"));
}

// A write past the file-size limit fails as a full disk does: the unpack
// says why it stopped, leaves no half-made game folder, and the program ends
// with its status instead of being ended by the limit's signal.
TEST_F(StartUpFolder, AWritePastTheFileSizeLimitIsReportedAsAFullDiskIs) {
  write_disc(work.path / "kolv.iso", windows_disc());
  fs::create_directories(base());
  const rlim_t limit = windows_executable().size() - 1;
  const ChildResult result = testing::run_in_child(work.path, [&] {
    // The limit and the signal's default action as a shell gives them.
    std::signal(SIGXFSZ, SIG_DFL);
    const rlimit size_limit{limit, limit};
    if (setrlimit(RLIMIT_FSIZE, &size_limit) != 0) return 90;
    const ChildResult program = testing::run_program(KOLV_TEST_PROGRAM, {(work.path / "kolv.iso").string()},
                                                     work.path, headless_environment());
    std::fputs(program.err.c_str(), stderr);
    return program.signal != 0 ? 100 + program.signal : program.exit_code;
  }, 40);
  EXPECT_EQ(result.exit_code, 1) << result.err;
  EXPECT_THAT(result.err, HasSubstr("couldn't be unpacked into " + (base() / "game").string()));
  EXPECT_THAT(result.err, HasSubstr("File too large"));
  EXPECT_FALSE(fs::exists(base() / "game"));
}

// The program started while another copy runs, on the same disc image: that
// copy's run log is left as it is, and this one writes its own and says
// where; the game folder that copy is making is waited for, then used.
TEST_F(StartUpFolder, WhileAnotherCopyRunsItsLogAndTheFolderItMakesAreLeftToIt) {
  write_disc(work.path / "kolv.iso", windows_disc());
  fs::create_directories(base());
  const fs::path held_log = base() / "kolv_test_program.log";
  testing::write_file(held_log, "the running copy's\n");
  const recomp::testing::HeldLock log(held_log);
  recomp::testing::HeldLock making(base() / "game.lock");

  TempFolder streams;
  const fs::path out = streams.path / "out", err = streams.path / "err";
  const pid_t program = testing::detail::start_program(KOLV_TEST_PROGRAM, {(work.path / "kolv.iso").string()},
                                                       work.path, headless_environment(), 20, out, err);
  const std::string waiting =
      "Another copy of Kolv is preparing the game in " + (base() / "game").string() + "; waiting for it to finish\n";
  EXPECT_TRUE(wait_for_output(out, waiting));
  EXPECT_FALSE(fs::exists(base() / "game"));
  // The other copy's unpack ends.
  put_file(base() / "game/KOLV/WINKOLV.EXE", windows_executable());
  put_file(base() / "game/README.TXT", "Read me.");
  making.let_go();
  const ChildResult result = testing::detail::wait_for_child(program, out, err);

  EXPECT_EQ(result.exit_code, 0) << result.err;
  EXPECT_THAT(result.out, StartsWith("unpacking " + (work.path / "kolv.iso").string() + " into " +
                                     (base() / "game").string() + "\n" + waiting));
  EXPECT_THAT(result.out, HasSubstr(ran));
  const fs::path own_log = base() / "kolv_test_program-2.log";
  EXPECT_EQ(result.err, "warning: Another copy of Kolv is running and writing its log to " + held_log.string() +
                            ", so this copy's log is " + own_log.string() + "\n");
  EXPECT_EQ(read_file(held_log), "the running copy's\n");
  EXPECT_FALSE(fs::exists(base() / "kolv_test_program-previous.log"));
  EXPECT_THAT(read_file(own_log), HasSubstr("\n" + waiting));
  EXPECT_THAT(read_file(own_log), HasSubstr("\ngame folder: " + (base() / "game").string() + "\n"));
  EXPECT_FALSE(fs::exists(base() / "game.unpacking"));
}

TEST_F(StartUpFolder, AFolderWithoutTheGameButWithItsImageGivesTheImage) {
  write_disc(work.path / "downloads/kolv.bin", windows_disc(), testing::IsoSectorLayout::raw_mode1_2352);
  put_file(work.path / "downloads/kolv.cue",
           testing::cue_sheet_text("kolv.bin", testing::IsoSectorLayout::raw_mode1_2352));
  const ChildResult result = run({(work.path / "downloads").string()});
  EXPECT_EQ(result.exit_code, 0) << result.err;
  EXPECT_THAT(result.out, StartsWith("unpacking " + (work.path / "downloads/kolv.cue").string() + " into " +
                                     (base() / "game").string() + "\n"));
  EXPECT_THAT(result.out, HasSubstr(ran));
}

TEST_F(StartUpFolder, AReadOnlyFolderIsCopiedAndTheGameRunsFromTheCopy) {
  put_file(work.path / "cd/Kolv/WINKOLV.EXE", windows_executable());
  testing::make_write_test_fail(work.path / "cd");
  const ChildResult result = run({(work.path / "cd").string()});
  EXPECT_EQ(result.exit_code, 0) << result.err;
  EXPECT_THAT(result.out, Not(HasSubstr("unpacking")));
  EXPECT_THAT(result.out, HasSubstr(ran));
  EXPECT_EQ(read_file(base() / "game/Kolv/WINKOLV.EXE"), windows_executable());
  EXPECT_THAT(run_log(), HasSubstr("\ngame folder: " + (base() / "game").string() + "\n"));
}

TEST_F(StartUpFolder, ADiscOfAnotherGameIsRefused) {
  testing::IsoImageSpec other;
  other.root = {testing::iso_file("SETUP.EXE;1", "MZ")};
  write_disc(work.path / "other.iso", other);
  const ChildResult result = run({(work.path / "other.iso").string()});
  EXPECT_EQ(result.exit_code, 1);
  EXPECT_EQ(result.out, "");
  EXPECT_EQ(result.err, "Kolv can't use this disc image:\n" + (work.path / "other.iso").string() +
                            "\n\nNot this game's disc (1 files).\n\nKolv needs the test program's two releases.\n");
  EXPECT_FALSE(fs::exists(base() / "game"));
}

// What the player gave is said to be wrong before any game file is looked
// for: a path that isn't there, or a file that is neither a game file in a
// game folder nor a disc image. An image is told by its content, and a game
// file stands for its folder.
TEST_F(StartUpFolder, AGivenPathIsTakenForWhatItIs) {
  put_file(work.path / "notes.txt", "shopping list");
  struct Refused {
    std::string argument, reason;
  };
  const Refused refused[] = {
      {"Kolv CD.iso", "There is no file or folder " + (work.path / "Kolv CD.iso").string()},
      {"notes.txt",
       (work.path / "notes.txt").string() + " is neither a game folder nor a disc image this program can read"},
  };
  for (const Refused& r : refused) {
    const ChildResult result = run({r.argument});
    EXPECT_EQ(result.exit_code, 1) << r.argument;
    EXPECT_EQ(result.err, r.reason + ".\n\nKolv needs the test program's two releases.\n");
    EXPECT_THAT(run_log(), HasSubstr("\n" + r.reason + ".\n"));
  }

  write_disc(work.path / "kolvdisc", windows_disc());
  ChildResult result = run({"kolvdisc"});
  EXPECT_EQ(result.exit_code, 0) << result.err;
  EXPECT_THAT(result.out, StartsWith("unpacking kolvdisc into " + (base() / "game").string() + "\n"));
  EXPECT_THAT(result.out, HasSubstr(ran));

  put_file(work.path / "mine/Kolv/WINKOLV.EXE", windows_executable());
  result = run({"mine/Kolv/WINKOLV.EXE"});
  EXPECT_EQ(result.exit_code, 0) << result.err;
  EXPECT_THAT(result.out, HasSubstr(ran));
  EXPECT_THAT(run_log(), HasSubstr("\ngame folder: " + (work.path / "mine").string() + "\n"));

  // Without an argument, the "game" the search falls back on says what it
  // lacks (the image unpacked above is put away first).
  fs::remove_all(base() / "game");
  result = run({});
  EXPECT_EQ(result.exit_code, 1);
  EXPECT_THAT(result.err, StartsWith("Kolv can't start, because of the files in this folder:\ngame\n\nMissing: "));
}

// "--help" and "--version" print and end, before the run log, the settings
// or SDL3 are touched.
TEST_F(StartUpFolder, HelpAndVersionAreAnsweredWithoutStartingAnything) {
  fs::create_directories(base());
  fs::copy_file(KOLV_SDL3_STANDIN, base() / "libSDL3.so.0");
  const fs::path calls = home.path / "calls.txt";
  struct Case {
    std::vector<std::string> arguments;
    std::string starts;
  };
  const Case cases[] = {
      {{"--help"}, "Usage: kolv_test_program [game folder, disc image or CD device] [options]\n"},
      {{"--xdg", "-h", "game"}, "Usage: kolv_test_program "},
      {{"--version"}, "Kolv 0.0-test\n"},
      {{"--VERSION", "--launcher"}, "Kolv 0.0-test\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.arguments.front());
    const ChildResult result = testing::run_program(
        KOLV_TEST_PROGRAM, c.arguments, work.path,
        {{"HOME", home.path.string()},
         {"XDG_CONFIG_HOME", (home.path / "config").string()},
         {"XDG_DATA_HOME", (home.path / "data").string()},
         {"APPIMAGE", (base() / "kolv_test_program.AppImage").string()},
         {"SDL_STANDIN_CALLS", calls.string()},
         {"RECOMP_HEADLESS", std::nullopt}});
    EXPECT_EQ(result.exit_code, 0);
    EXPECT_EQ(result.err, "");
    EXPECT_THAT(result.out, StartsWith(c.starts));
    if (c.starts.starts_with("Usage"))
      for (const char* option : {"--play", "--launcher", "--xdg", "--scale=N", "--disc=PATH", "--help, -h", "--version"})
        EXPECT_THAT(result.out, HasSubstr("\n  " + std::string(option) + " ")) << option;
    else
      EXPECT_EQ(result.out, c.starts);
    EXPECT_FALSE(fs::exists(base() / "kolv_test_program.log"));
    EXPECT_FALSE(fs::exists(home.path / "config")) << "settings";
    EXPECT_FALSE(fs::exists(home.path / "data"));
    EXPECT_FALSE(fs::exists(calls)) << "SDL3 asked";
  }
}

// A program folder that can't take the run log (here a folder stands in the
// log's place, which is said) sends it to the XDG data folder, with SDL3 or without; SDL3's
// preference folder takes it only when no other XDG data folder can be had:
// the one to be made is under a file, or it is the folder that just refused
// the log ("--xdg"). When no folder takes it, the run goes on and says once
// that it keeps no log.
TEST_F(StartUpFolder, TheRunLogsFallbackFolders) {
  put_file(work.path / "game/Kolv/WINKOLV.EXE", windows_executable());
  fs::create_directories(base() / "kolv_test_program.log");
  put_file(home.path / "blocker", "a file where the XDG data folder would be");
  const fs::path xdg = home.path / "data/kolv-nimbel", pref = work.path / "pref/Velmire/Kolv";
  const fs::path unmakeable = home.path / "blocker/data";
  struct Case {
    const char* name;
    bool sdl3;
    std::vector<std::string> arguments;
    std::optional<fs::path> data_home;         // XDG_DATA_HOME, when not home/data
    std::optional<fs::path> log_folder;        // none: no log
    std::vector<fs::path> blocked_log_folders;  // folders where a folder stands in the log's place
  };
  const Case cases[] = {
      {"SDL3, XDG folder made", true, {"game"}, std::nullopt, xdg, {}},
      {"SDL3, XDG folder under a file", true, {"game"}, unmakeable, pref, {}},
      {"SDL3, --xdg, XDG folder refuses", true, {"game", "--xdg"}, std::nullopt, pref, {xdg}},
      {"SDL3, XDG folder made but refuses", true, {"game"}, std::nullopt, std::nullopt, {xdg}},
      {"no SDL3, XDG folder made", false, {"game"}, std::nullopt, xdg, {}},
      {"no SDL3, XDG folder under a file", false, {"game"}, unmakeable, std::nullopt, {}},
      {"no SDL3, XDG folder made but refuses", false, {"game"}, std::nullopt, std::nullopt, {xdg}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::error_code ignored;
    for (const fs::path& folder : {home.path / "config", home.path / "data", work.path / "pref"})
      fs::remove_all(folder, ignored);
    fs::remove(base() / "libSDL3.so.0", ignored);
    if (c.sdl3) fs::copy_file(KOLV_SDL3_STANDIN, base() / "libSDL3.so.0");
    for (const fs::path& folder : c.blocked_log_folders) fs::create_directories(folder / "kolv_test_program.log");
    EnvironmentChanges environment = headless_environment();
    if (c.data_home) environment.emplace_back("XDG_DATA_HOME", c.data_home->string());

    const ChildResult result = testing::run_program(KOLV_TEST_PROGRAM, c.arguments, work.path, environment);
    EXPECT_EQ(result.exit_code, 0) << result.err;
    EXPECT_THAT(result.out, HasSubstr(ran));
    for (const fs::path& folder : {xdg, pref}) {
      const fs::path log = folder / "kolv_test_program.log";
      if (folder == c.log_folder) {
        EXPECT_THAT(read_file(log), StartsWith(log_header)) << log;
        EXPECT_THAT(read_file(log), HasSubstr("\ngame folder: game\n")) << log;
      } else {
        EXPECT_FALSE(fs::is_regular_file(log)) << log;
      }
    }
    if (c.log_folder) {
      // The folder in the log's name is in the way: where the log went is said.
      const bool xdg_chosen = std::find(c.arguments.begin(), c.arguments.end(), "--xdg") != c.arguments.end();
      const fs::path usual = (xdg_chosen ? xdg : base()) / "kolv_test_program.log";
      EXPECT_EQ(result.err, "warning: the run log can't be written to " + usual.string() +
                                ": Is a directory, so this run's log is " +
                                (*c.log_folder / "kolv_test_program.log").string() + "\n");
    } else if (c.blocked_log_folders.empty()) {
      EXPECT_EQ(result.err, "warning: the run log can't be written in " + base().string() +
                                ", so this run keeps no log\n");
    } else {
      EXPECT_EQ(result.err, "warning: the run log can be written neither in " + base().string() + " nor in " +
                                xdg.string() + ", so this run keeps no log\n");
    }
  }
}

// The program beside a stand-in SDL3 that records its calls: a start-up error
// is shown in a box only when someone is there to close it, with its lines
// wrapped; the standard error and the run log get it whole.
TEST_F(StartUpFolder, StartUpErrorsShowABoxOnlyInAttendedRuns) {
  // The program's folder is the one APPIMAGE names.
  fs::create_directories(base());
  fs::copy_file(KOLV_SDL3_STANDIN, base() / "libSDL3.so.0");
  testing::IsoImageSpec other;
  other.root = {testing::iso_file("SETUP.EXE;1", "MZ")};
  const fs::path image = work.path / "an-image-whose-name-is-long-enough-for-a-second-line-in-the-box.iso";
  write_disc(image, other);
  const std::string text = "Kolv can't use this disc image:\n" + image.string() +
                           "\n\nNot this game's disc (1 files).\n\nKolv needs the test program's two releases.";

  struct Case {
    const char* name;
    EnvironmentChanges changes;
    bool box;
  };
  const Case cases[] = {
      {"headless", {{"RECOMP_HEADLESS", "1"}}, false},
      {"attended", {{"RECOMP_HEADLESS", std::nullopt}}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path calls = home.path / (std::string(c.name) + "-calls.txt");
    EnvironmentChanges environment = {{"HOME", home.path.string()},
                                      {"APPIMAGE", (base() / "kolv_test_program.AppImage").string()},
                                      {"SDL_STANDIN_CALLS", calls.string()}};
    environment.insert(environment.end(), c.changes.begin(), c.changes.end());
    // "--play": the launcher would otherwise show the image's verdict first.
    const ChildResult result =
        testing::run_program(KOLV_TEST_PROGRAM, {"--play", image.string()}, work.path, std::move(environment));
    EXPECT_EQ(result.exit_code, 1);
    EXPECT_EQ(result.err, text + "\n");
    EXPECT_THAT(run_log(), HasSubstr("\n" + text + "\n"));
    const std::string recorded = fs::exists(calls) ? read_file(calls) : "";
    EXPECT_EQ(recorded.find("SDL_ShowSimpleMessageBox") != std::string::npos, c.box) << recorded;
    if (c.box) {
      // The stand-in writes line feeds as "\n"; the path's line is broken
      // after 70 characters.
      const std::string path = image.string();
      EXPECT_THAT(recorded, HasSubstr("message=Kolv can't use this disc image:\\n" + path.substr(0, 70) + "\\n" +
                                      path.substr(70, 70)));
    }
  }
}

// Files that aren't the game's: refused at start with the report, before
// the game thread loads them. Without a pinned digest, what the translated
// code knows decides: a 32-bit program, its image base, its entry point.
TEST_F(StartUpFolder, AFileThatIsntTheGamesIsFromADifferentVersion) {
  testing::PeImageSpec other_entry;
  other_entry.entry_rva = 0x1008;
  other_entry.sections.push_back({.name = ".text", .raw = std::vector<u8>(0x10, 0xC3)});
  testing::PeImageSpec other_base = other_entry;
  other_base.entry_rva = 0x1000;
  other_base.image_base = 0x800000;
  testing::LeFile dos_other_entry;
  dos_other_entry.objects = {{.virtual_size = 0x1000,
                              .relocation_base = 0x10000,
                              .flags = testing::le_big | testing::le_executable,
                              .pages = {{.number = 1}}}};
  dos_other_entry.data_pages = {{0xC3}};
  dos_other_entry.eip = 0x10;
  dos_other_entry.esp = 0xF00;
  const auto text = [](const std::vector<u8>& bytes) { return std::string(bytes.begin(), bytes.end()); };
  std::string random(4096, '\0');
  for (std::size_t i = 0; i < random.size(); ++i) random[i] = static_cast<char>((i * 2654435761u) >> 13);

  struct Case {
    const char* name;
    const char* path;
    std::string bytes;
    const char* logged;
  };
  const Case cases[] = {
      {"random bytes", "Kolv/WINKOLV.EXE", random, "not a 32-bit Windows or DOS/4GW program"},
      {"another program's entry point", "Kolv/WINKOLV.EXE", text(write_pe_image(other_entry)),
       "the entry point 0x401008 isn't a translated routine"},
      {"another image base", "Kolv/WINKOLV.EXE", text(write_pe_image(other_base)),
       "the image base is 0x800000, not 0x400000"},
      {"another DOS program", "DRAV.EXE", text(testing::write_le_file(dos_other_entry)),
       "the entry point 0x1000010 isn't a translated routine"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove_all(work.path / "game");
    put_file(work.path / "game" / c.path, c.bytes);
    const ChildResult result = run({"game"});
    EXPECT_EQ(result.exit_code, 1);
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(result.err, "Kolv can't start, because of the files in this folder:\n" +
                              fs::canonical(work.path / "game").string() + "\n\nFrom a different version: " +
                              c.path +
                              "\n\nKolv needs the test program's two releases.\n\nPut this program in the game's "
                              "folder, or put the game's files in a folder named game beside it, or start it with "
                              "the folder as its argument.\n");
    EXPECT_THAT(run_log(), HasSubstr("): " + std::string(c.logged) + ", different version\n"));
  }

  // The game's own still start.
  fs::remove_all(work.path / "game");
  put_file(work.path / "game/DRAV.EXE", dos_executable());
  put_file(work.path / "game/KOLV/MAIN.PAC", "");  // the disc's files: no installed copy
  const ChildResult result = run({"game"});
  EXPECT_EQ(result.exit_code, 0) << result.err;
  EXPECT_THAT(result.out, HasSubstr(ran));
}

// An attended run that can't show a window stops and says why, on standard
// error and in the run log, and tries no box, which would need the video that
// didn't start; a headless run goes on without a window.
TEST_F(StartUpFolder, AnAttendedRunWithoutAWindowStops) {
  put_file(work.path / "game/Kolv/WINKOLV.EXE", windows_executable());
  fs::create_directories(base());
  {  // without SDL3
    const ChildResult result = testing::run_program(
        KOLV_TEST_PROGRAM, {"--play", "game"}, work.path,
        {{"HOME", home.path.string()}, {"APPIMAGE", (base() / "kolv_test_program.AppImage").string()}});
    EXPECT_EQ(result.exit_code, 1);
    EXPECT_EQ(result.out, "");
    EXPECT_THAT(result.err, StartsWith("Kolv can't open its window: SDL3 isn't there ("));
    EXPECT_THAT(result.err, HasSubstr("libsdl3-0"));
    EXPECT_THAT(result.err, HasSubstr("put libSDL3.so.0 beside this program"));
    EXPECT_THAT(result.err, Not(HasSubstr("display")));
    EXPECT_THAT(run_log(), HasSubstr("\nKolv can't open its window: SDL3 isn't there ("));
  }

  fs::create_directories(base());
  fs::copy_file(KOLV_SDL3_STANDIN, base() / "libSDL3.so.0");
  const fs::path calls = home.path / "calls.txt";
  const EnvironmentChanges environment = {{"HOME", home.path.string()},
                                          {"APPIMAGE", (base() / "kolv_test_program.AppImage").string()},
                                          {"SDL_STANDIN_CALLS", calls.string()},
                                          {"SDL_STANDIN_FAIL", "SDL_Init"}};
  ChildResult result = testing::run_program(KOLV_TEST_PROGRAM, {"--play", "game"}, work.path, environment);
  EXPECT_EQ(result.exit_code, 1);
  EXPECT_EQ(result.out, "");
  const std::string reason =
      "Kolv can't open its window: SDL3's video doesn't start (the stand-in was told to fail SDL_Init).";
  EXPECT_THAT(result.err, StartsWith(reason));
  EXPECT_THAT(run_log(), HasSubstr("\n" + reason));
  // The advice fits the reason: SDL3 is there, the display is what's missing.
  EXPECT_EQ(result.err, reason +
                            " Is there a display (DISPLAY or WAYLAND_DISPLAY)?\n\nStart Kolv from a desktop session, "
                            "or set DISPLAY or WAYLAND_DISPLAY to the display to use. RECOMP_HEADLESS=1 runs the "
                            "game without a window and without sound.\n");
  EXPECT_THAT(read_file(calls), HasSubstr("SDL_Init 0x20\n"));
  EXPECT_THAT(read_file(calls), Not(HasSubstr("SDL_ShowSimpleMessageBox")));

  result = run({"game"});  // headless: no window asked for
  EXPECT_EQ(result.exit_code, 0) << result.err;
  EXPECT_THAT(result.out, HasSubstr(ran));
}

// When the launcher's window can't open, the game folder is the one the
// search finds (or the saved one), never an empty one.
TEST_F(StartUpFolder, WithoutTheLaunchersWindowTheGameFolderIsLookedFor) {
  put_file(work.path / "game/Kolv/WINKOLV.EXE", windows_executable());
  fs::create_directories(base());
  fs::copy_file(KOLV_SDL3_STANDIN, base() / "libSDL3.so.0");
  const ChildResult result =
      testing::run_program(KOLV_TEST_PROGRAM, {}, work.path,
                           {{"HOME", home.path.string()},
                            {"XDG_CONFIG_HOME", (home.path / "config").string()},
                            {"XDG_DATA_HOME", (home.path / "data").string()},
                            {"APPIMAGE", (base() / "kolv_test_program.AppImage").string()},
                            {"SDL_STANDIN_CALLS", (home.path / "calls.txt").string()},
                            {"SDL_STANDIN_FAIL", "SDL_CreateWindow"}});
  EXPECT_EQ(result.exit_code, 0) << result.err;
  EXPECT_THAT(result.out, HasSubstr(ran));
  EXPECT_THAT(run_log(), HasSubstr("\ngame folder: game\n"));
  EXPECT_THAT(read_file(home.path / "calls.txt"), Not(HasSubstr("SDL_ShowSimpleMessageBox")));
}

TEST_F(StartUpFolder, AnInstalledDosCopyGetsItsDiscFromAnEarlierUnpack) {
  const std::string dos = dos_executable();
  put_file(work.path / "installed/DRAV.EXE", dos);
  ChildResult result = run({"installed"});
  EXPECT_EQ(result.exit_code, 1);
  const std::string message =
      "installed is a copy of Kolv installed to a hard disk, and the game reads the rest from its disc.\n\n"
      "No disc chosen for this installed copy.\n\n"
      "Choose the disc in the launcher's CD row: a disc image, the mounted disc, or a folder of its files.";
  EXPECT_EQ(result.err, message + "\n");
  EXPECT_THAT(run_log(), EndsWith("\ngame folder: installed\n" + message + "\n"));

  // The disc unpacked by an earlier start.
  testing::IsoImageSpec disc;
  disc.root = {testing::iso_file("DRAV.EXE;1", dos),
               testing::iso_directory("KOLV", {testing::iso_file("MAIN.PAC;1", "")})};
  write_disc(work.path / "dos.iso", disc);
  result = run({(work.path / "dos.iso").string()});
  EXPECT_THAT(result.out, StartsWith("unpacking " + (work.path / "dos.iso").string() + " into " +
                                     (base() / "game-drav").string() + "\n"));

  result = run({"installed"});
  EXPECT_THAT(result.out, HasSubstr("the game's entry point returned"));
  EXPECT_THAT(run_log(), HasSubstr("\ngame folder: installed\ndisc folder: " + (base() / "game-drav").string() + "\n"));

  // A disc image chosen with --disc= is unpacked, or found unpacked.
  result = run({"installed", "--disc=" + (work.path / "dos.iso").string()});
  EXPECT_THAT(result.out,
              StartsWith("unpacking " + (work.path / "dos.iso").string() + ", the disc of the installed copy\n"));
  EXPECT_THAT(run_log(), HasSubstr("\ndisc folder: " + (base() / "game-drav").string() + "\n"));
}

// `settle_game_folder` in a child process, for its output and status, with
// a game whose digests are pinned.
class SettleGameFolder : public ::testing::Test {
 protected:
  TempFolder temp;
  testing::TestGame game;
  fs::path base = temp.path / "base";

  struct Outcome {
    ChildResult child;
    std::string folder;  // the settled folder, when it was settled
    std::string disc;
  };

  Outcome settle(const fs::path& folder, const fs::path& disc = {}) {
    fs::create_directories(base);
    fs::create_directories(temp.path / "log");
    const fs::path settled = temp.path / "settled";
    Outcome outcome;
    outcome.child = testing::run_in_child(temp.path, [&] {
      // Headless: the messages go to standard error and the run log, never
      // to a box of the machine's SDL3.
      ::setenv("RECOMP_HEADLESS", "1", 1);
      ::setenv("APPIMAGE", (base / "kolv.AppImage").c_str(), 1);
      open_run_log("Kolv", "test", temp.path / "log", nullptr);
      LaunchOptions options;
      options.folder = folder;
      options.disc = disc;
      std::optional<fs::path> disc_folder;
      const std::optional<int> status = settle_game_folder(game.description, options, disc_folder);
      testing::write_file(settled, options.folder.string() + "\n" + disc_folder.value_or("").string());
      return status.value_or(0);
    });
    const std::string text = read_file(settled);
    outcome.folder = text.substr(0, text.find('\n'));
    outcome.disc = text.substr(text.find('\n') + 1);
    return outcome;
  }

  std::string run_log() const { return read_file(temp.path / "log" / (log_name_stem() + ".log")); }
};

TEST_F(SettleGameFolder, AGoodFolderIsUsedAsItIs) {
  game.put_windows(temp.path / "game");
  const Outcome outcome = settle(temp.path / "game");
  EXPECT_EQ(outcome.child.exit_code, 0) << outcome.child.err;
  EXPECT_EQ(outcome.folder, (temp.path / "game").string());
  EXPECT_EQ(outcome.disc, "");
  EXPECT_EQ(outcome.child.out + outcome.child.err, "");
}

TEST_F(SettleGameFolder, FilesOfAnotherVersionStopWithTheReport) {
  game.put_windows(temp.path / "game");
  put_file(temp.path / "game/Kolv/ONE.DLL", "patched");
  const Outcome outcome = settle(temp.path / "game");
  EXPECT_EQ(outcome.child.exit_code, 1);
  const std::string report = *check_game_files(game.description, temp.path / "game");
  EXPECT_THAT(report, HasSubstr("\nFrom a different version: Kolv/ONE.DLL\n"));
  EXPECT_EQ(outcome.child.err, report + "\n");
  EXPECT_THAT(run_log(), EndsWith("\ngame folder: " + (temp.path / "game").string() + "\n" + report + "\n"));
}

TEST_F(SettleGameFolder, ADiscOfAnotherVersionIsRefused) {
  testing::IsoImageSpec disc = game.windows_disc();
  disc.root[1].children[1] = testing::iso_file("ONE.DLL;1", "patched");
  write_disc(temp.path / "kolv.iso", disc);
  const Outcome outcome = settle(temp.path / "kolv.iso");
  EXPECT_EQ(outcome.child.exit_code, 1);
  EXPECT_EQ(outcome.child.err, "Kolv can't use this disc image:\n" + (temp.path / "kolv.iso").string() +
                                   "\n\nThis disc is a different version.\n\nKolv needs the Windows or the DOS "
                                   "release.\n");
}

TEST_F(SettleGameFolder, UnpackingAndCopyingFailuresAreShown) {
  testing::IsoImageSpec disc = game.windows_disc();
  disc.root[0].size = 1'000'000;  // README.TXT runs past the image's end
  write_disc(temp.path / "short.iso", disc);
  Outcome outcome = settle(temp.path / "short.iso");
  EXPECT_EQ(outcome.child.exit_code, 1);
  EXPECT_EQ(outcome.child.out,
            "unpacking " + (temp.path / "short.iso").string() + " into " + (base / "game").string() + "\n");
  EXPECT_THAT(outcome.child.err, StartsWith("The image ends early or can't be read at README.TXT: "));

  fs::remove_all(base);
  game.put_windows(temp.path / "cd");
  testing::make_write_test_fail(temp.path / "cd");
  put_file(base / "game/NOTES.TXT", "");
  outcome = settle(temp.path / "cd");
  EXPECT_EQ(outcome.child.exit_code, 1);
  EXPECT_EQ(outcome.child.err, (temp.path / "cd").string() + " can't be written to, and " + (base / "game").string() +
                                   " is in the way of a copy: it holds other files. Move or delete it.\n");
}

// Two copies of the program started at once on one disc image, with the
// real unpack and the real run log: the first unpacks the disc (as the
// launcher does, here held after its first file); the second, headless,
// says that the first is preparing the game there, waits for it, and then
// uses the folder it made. Each writes its own run log, the second says
// where, and neither moves or cuts the other's.
TEST_F(SettleGameFolder, TwoCopiesOnOneDiscUnpackItOnceAndKeepTheirLogs) {
  const fs::path image = temp.path / "kolv.iso";
  write_disc(image, game.windows_disc());
  fs::create_directories(base);
  fs::create_directories(temp.path / "log");
  const fs::path go_on = temp.path / "go-on";
  TempFolder streams;
  const auto stream = [&](const char* name) { return streams.path / name; };

  const pid_t first = testing::detail::start_child(
      temp.path,
      [&] {
        ::setenv("APPIMAGE", (base / "kolv.AppImage").c_str(), 1);
        open_run_log("Kolv", "test", temp.path / "log", nullptr);
        write_run_log_line("the first copy");
        bool held = false;
        const UnpackProgress holding{.report = [&](u64, u64) {
          if (held) return;
          held = true;
          std::printf("first file written\n");
          std::fflush(stdout);
          for (int waited = 0; !fs::exists(go_on) && waited < 1000; ++waited) usleep(10'000);
        }};
        const FolderChoice made = prepare_disc_folder(game.description, image, holding);
        std::printf("%s\n", made.ok() ? made.path.c_str() : made.error.c_str());
        return made.ok() ? 0 : 1;
      },
      20, stream("first.out"), stream("first.err"));
  ASSERT_TRUE(wait_for_output(stream("first.out"), "first file written\n"));

  const pid_t second = testing::detail::start_child(
      temp.path,
      [&] {
        ::setenv("RECOMP_HEADLESS", "1", 1);
        ::setenv("APPIMAGE", (base / "kolv.AppImage").c_str(), 1);
        if (auto elsewhere = open_run_log("Kolv", "test", temp.path / "log", nullptr).another_copy)
          print_warning(*elsewhere, write_run_log_line);
        LaunchOptions options;
        options.folder = image;
        std::optional<fs::path> disc_folder;
        const std::optional<int> status = settle_game_folder(game.description, options, disc_folder);
        std::printf("settled in %s\n", options.folder.c_str());
        return status.value_or(0);
      },
      20, stream("second.out"), stream("second.err"));
  const fs::path game_folder = base / "game";
  const std::string waiting =
      "Another copy of Kolv is preparing the game in " + game_folder.string() + "; waiting for it to finish\n";
  EXPECT_TRUE(wait_for_output(stream("second.out"), waiting));

  // Meanwhile nothing of the first copy's is touched. (Both logs hold the
  // files checked on the disc besides.)
  const fs::path first_log = temp.path / "log" / (log_name_stem() + ".log");
  const fs::path second_log = temp.path / "log" / (log_name_stem() + "-2.log");
  const std::string header = run_log_header("Kolv", "test") + "\n";
  EXPECT_THAT(read_file(first_log), StartsWith(header + "the first copy\n"));
  EXPECT_TRUE(fs::is_directory(base / "game.unpacking"));
  EXPECT_FALSE(fs::exists(game_folder));

  testing::write_file(go_on, "");
  const ChildResult first_result = testing::detail::wait_for_child(first, stream("first.out"), stream("first.err"));
  const ChildResult second_result =
      testing::detail::wait_for_child(second, stream("second.out"), stream("second.err"));

  EXPECT_EQ(first_result.exit_code, 0) << first_result.err;
  EXPECT_EQ(first_result.out, "first file written\n" + game_folder.string() + "\n");
  EXPECT_EQ(second_result.exit_code, 0) << second_result.err;
  EXPECT_EQ(second_result.out, "unpacking " + image.string() + " into " + game_folder.string() + "\n" + waiting +
                                   "settled in " + game_folder.string() + "\n");
  const std::string elsewhere = "Another copy of Kolv is running and writing its log to " + first_log.string() +
                                ", so this copy's log is " + second_log.string();
  EXPECT_EQ(second_result.err, "warning: " + elsewhere + "\n");

  EXPECT_EQ(read_file(game_folder / "KOLV/WINKOLV.EXE"), game.windows_exe);
  EXPECT_EQ(read_file(game_folder / "README.TXT"), "Read me.");
  for (const char* left : {"game.unpacking", "game.lock", "game-2"}) EXPECT_FALSE(fs::exists(base / left)) << left;
  EXPECT_THAT(read_file(first_log), StartsWith(header + "the first copy\n"));
  EXPECT_THAT(read_file(first_log), Not(HasSubstr("Another copy")));
  const std::string second_lines = read_file(second_log);
  EXPECT_THAT(second_lines, StartsWith(header + "warning: " + elsewhere + "\n"));
  EXPECT_THAT(second_lines, HasSubstr("\n" + waiting));
  EXPECT_THAT(second_lines.substr(second_lines.find(waiting)),
              HasSubstr("\ngame folder: " + game_folder.string() + "\n"));
  EXPECT_FALSE(fs::exists(temp.path / "log" / (log_name_stem() + "-previous.log")));
}

TEST_F(SettleGameFolder, AnInstalledCopyWithTheWrongDisc) {
  put_file(temp.path / "installed/DRAV.EXE", game.dos_exe);
  write_disc(temp.path / "other.iso", {});
  const Outcome outcome = settle(temp.path / "installed", temp.path / "other.iso");
  EXPECT_EQ(outcome.child.exit_code, 1);
  EXPECT_EQ(outcome.child.out, "");
  EXPECT_THAT(outcome.child.err, HasSubstr(" installed to a hard disk, and the game reads the rest from its disc.\n\n"
                                           "Not this game's disc (0 files): " +
                                           (temp.path / "other.iso").string() + ".\n\nChoose the disc"));
}

TEST_F(SettleGameFolder, AnInstalledCopyWithItsDiscFolder) {
  put_file(temp.path / "installed/DRAV.EXE", game.dos_exe);
  put_file(temp.path / "cd/KOLV/MAIN.PAC", "");
  const Outcome outcome = settle(temp.path / "installed", temp.path / "cd");
  EXPECT_EQ(outcome.child.exit_code, 0) << outcome.child.err;
  EXPECT_EQ(outcome.folder, (temp.path / "installed").string());
  EXPECT_EQ(outcome.disc, (temp.path / "cd").string());
  EXPECT_EQ(outcome.child.out, "");
  EXPECT_THAT(run_log(), EndsWith("\ndisc folder: " + (temp.path / "cd").string() + "\n"));
}

}  // namespace
}  // namespace recomp
