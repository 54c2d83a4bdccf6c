/*
 * Checks how a command line, environment variables and a saved settings file become the choices a
 * game starts with. The arguments are first read into a record of what was written, and that
 * record is turned into options by adding defaults, limits and a folder search. Later steps adjust
 * those options for the launcher, lay the settings file over them and decide whether the launcher
 * is shown. The option tests share a fixture that pins the environment and moves the program
 * folder into a temporary one; the skip tests extend it with a settings file, a stubbed folder
 * check and a captured log.
 */
#include "start/launch_options.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <optional>
#include <utility>
#include <vector>

#include "host/launcher/settings.h"
#include "base/panic.h"
#include "scoped_environment.h"

namespace recomp {
namespace {

namespace fs = std::filesystem;

using testing::ScopedEnvironment;

// Makes a uniquely named folder when built and removes it with its contents when destroyed. Keep
// one object per folder: a copy would hold the same path and delete the folder when it ends.
struct TemporaryFolder {
  fs::path path;
  TemporaryFolder() {
    // mkdtemp replaces the X's in place, so the pattern has to be a writable string rather than a
    // literal.
    std::string pattern = (fs::temp_directory_path() / "kolv-options-XXXXXX").string();
    path = ::mkdtemp(pattern.data());
  }
  ~TemporaryFolder() {
    // The overload with an error code does not report a failed removal by throwing, which from a
    // destructor would end the whole test run.
    std::error_code ignored;
    fs::remove_all(path, ignored);
  }
};

// Replaces an existing file. The stream is a temporary that closes at the end of the statement, so
// the text can be read back as soon as this returns. Binary mode keeps line ends as given.
void write_file(const fs::path& path, std::string_view text) {
  std::ofstream(path, std::ios::binary) << text;
}

// The order counts: the folder search test expects the first entry to be asked for before the
// second in each folder.
constexpr BuildDescriptor test_builds[] = {
    {"Kolv/WINKOLV.EXE", "", "Windows 95 release", 0x400000, true},
    {"DRAV.EXE", "", "DOS release", 0x1000000, true},
};
// A choice is stored as its index here, so "-soft" and "Software" both give renderer 1. The same
// holds for the languages below, where "-de" and "Deutsch" give 1.
constexpr CommandChoice test_renderers[] = {{"-gl", "OpenGL"}, {"-soft", "Software"}};
constexpr CommandChoice test_languages[] = {{"-en", "English"}, {"-de", "Deutsch"}};
// Results for switches are lists in this order: {true, false} means "--nosound" is on and
// "--cheat" is off.
constexpr GuestSwitch test_switches[] = {{"--nosound", 0x500000, "Sound off"}, {"--cheat", 0x500004, "Cheats"}};
// With no arguments x comes out as 0 and y as 1, so the tests can see a mod being turned on as
// well as one being turned off.
constexpr ModDescriptor test_mods[] = {{"x", "Mod X", false, true}, {"y", "Mod Y", true, false}};

// The empty braces leave the lists that are not assigned empty. Tests rely on that for the
// messages about a program without languages or mods.
ProgramDescription plain_description() {
  ProgramDescription d{};
  d.title = "Kolv";
  d.builds = test_builds;
  return d;
}

// Adds to the plain description the lists that the renderer, language, switch and mod options are
// matched against.
ProgramDescription description_with_lists() {
  ProgramDescription d = plain_description();
  d.renderers = test_renderers;
  d.languages = test_languages;
  d.switches = test_switches;
  d.mods = test_mods;
  return d;
}

// Environment of every options test: no scale, script or headless setting, no
// XDG location, and the program folder inside a temporary folder (through
// APPIMAGE) so no settings file of the real program is read.
class LaunchOptionsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const char* name : {"RECOMP_SCALE", "RECOMP_SCRIPT", "RECOMP_HEADLESS", "RECOMP_FULLSCREEN", "RECOMP_GLIDE"}) {
      env.unset(name);
    }
    // This home folder is named but not created, so nothing can be found in it.
    env.set("HOME", (temp.path / "home").string());
    env.unset("XDG_CONFIG_HOME");
    env.unset("XDG_DATA_HOME");
    set_xdg_mode("Kolv", false);
    // The skip tests write their settings file into this folder, and an output stream creates
    // files but not folders.
    fs::create_directory(program);
    // No file is created under this name. The folder search shows its effect: the third place
    // asked is "game" inside the folder that holds this path.
    env.set("APPIMAGE", (program / "kolv.AppImage").string());
  }

  // Runs both stages in one go: arguments to record, then record to options. The finder may be
  // left empty, in which case the search finds nothing and the folder falls back to "game".
  LaunchOptions read(std::vector<std::string> arguments, const ProgramDescription& description,
                     const FileFinder& finder = {}) {
    return read_launch_options(description, read_launch_arguments(description, arguments), finder);
  }

  ScopedEnvironment env;
  TemporaryFolder temp;
  // Initialised from temp, so it must stay declared after it: members are built in the order of
  // their declaration.
  fs::path program = temp.path / "program";
};

// The first "--scale=" whose value is a number wins, then RECOMP_SCALE if that is a number, then
// 3. The winner is brought into 1 to 6. With "--scale=-2" and "5" in the environment the argument
// is refused, not clamped, so the result is 5.
TEST_F(LaunchOptionsTest, ScaleFromArgumentsThenEnvironmentThenThree) {
  struct Case {
    std::vector<std::string> arguments;
    const char* environment;
    u32 scale;
  };
  // The two large values sit on either side of the 32-bit limit: 4294967295 still is a number and
  // is clamped to 6, while one more is refused and gives the default 3. One plus sign is accepted,
  // but a plus alone or a leading space is not.
  const Case cases[] = {
      {{"--scale=9"}, nullptr, 6},
      {{"--scale=0"}, nullptr, 1},
      {{"--scale=+4"}, nullptr, 4},
      {{"--scale=-2"}, nullptr, 3},
      {{"--scale=-2"}, "5", 5},
      {{"--scale=x", "--scale=5"}, nullptr, 5},
      {{"--scale=2", "--scale=5"}, nullptr, 2},
      {{"--scale=4294967296"}, nullptr, 3},  // past 32 bits: not a number
      {{"--scale=4294967295"}, nullptr, 6},
      {{"--scale="}, nullptr, 3},
      {{"--scale=+"}, nullptr, 3},
      {{"--scale= 4"}, nullptr, 3},
      {{"--SCALE=2"}, nullptr, 3},  // the prefix counts letter case
      {{"--scale=5"}, "2", 5},
      {{}, "2", 2},
      {{}, "0", 1},
      {{}, "+6", 6},
      {{}, "abc", 3},
      {{}, " 4", 3},
      {{}, "", 3},
      {{}, "\xff", 3},
  };
  for (const Case& c : cases) {
    // Set or cleared again for each row, so a value from an earlier row cannot leak into the next.
    // A null pointer stands for an unset variable.
    env.put("RECOMP_SCALE", c.environment);
    const std::string shown = c.arguments.empty() ? "(none)" : c.arguments.front();
    EXPECT_EQ(read(c.arguments, plain_description()).scale, c.scale)
        << shown << " with RECOMP_SCALE " << (c.environment ? c.environment : "unset");
  }
}

// The whole argument has to match apart from letter case, so "--fullscreen=1" does not turn full
// screen on. The processor value ignores case as well, prefix included.
TEST_F(LaunchOptionsTest, FlagsIgnoreLetterCaseOnlyWhereTheyShould) {
  struct Case {
    std::vector<std::string> arguments;
    bool fullscreen;
    bool drawing;
  };
  const Case cases[] = {
      {{}, false, false},
      {{"--fullscreen"}, true, false},
      {{"--Fullscreen"}, true, false},
      {{"--FULLSCREEN", "--Drawing=Processor"}, true, true},
      {{"--drawing=processor"}, false, true},
      {{"--drawing=card"}, false, false},
      {{"--fullscreen=1"}, false, false},
  };
  for (const Case& c : cases) {
    const LaunchOptions options = read(c.arguments, plain_description());
    EXPECT_EQ(options.fullscreen, c.fullscreen) << ::testing::PrintToString(c.arguments);
    EXPECT_EQ(options.drawing, c.drawing) << ::testing::PrintToString(c.arguments);
    // The choice to skip the launcher comes from the settings file, not from these arguments, so
    // reading them must leave it off.
    EXPECT_FALSE(options.skip_launcher);
    EXPECT_FALSE(options.xdg);
  }
}

// The first argument that does not begin with two dashes is the folder, and one dash is not enough
// to make it an option. An exact "-h" is the exception, covered with the help cases further down.
// Of several discs the first is kept.
TEST_F(LaunchOptionsTest, FolderAndDiscArguments) {
  struct Case {
    std::vector<std::string> arguments;
    const char* folder;
    const char* disc;
  };
  const Case cases[] = {
      {{"."}, ".", ""},  // a single character is a folder argument
      {{"-"}, "-", ""},
      {{"-x"}, "-x", ""},
      {{"--play", "/games/kolv", "/other"}, "/games/kolv", ""},
      {{"--disc=/d/one.iso", "--disc=/d/two.iso", "g"}, "g", "/d/one.iso"},
      {{"--DISC=/d/one.iso", "g"}, "g", ""},  // the prefix counts letter case
      {{"--disc=", "g"}, "g", ""},
  };
  for (const Case& c : cases) {
    const LaunchOptions options = read(c.arguments, plain_description());
    EXPECT_EQ(options.folder, c.folder) << ::testing::PrintToString(c.arguments);
    EXPECT_EQ(options.disc, c.disc) << ::testing::PrintToString(c.arguments);
  }
}

// The finder says yes to the very last question alone, the second build in ".", which forces the
// search to walk through its whole list. Four folders times two builds give the eight questions
// expected below.
TEST_F(LaunchOptionsTest, FolderSearchAsksEveryCandidateForEveryBuildInOrder) {
  std::vector<std::pair<fs::path, std::string>> asked;
  // Notes each question before answering, so refused ones are recorded too.
  const FileFinder finder = [&](const fs::path& folder, std::string_view relative) -> std::optional<fs::path> {
    asked.emplace_back(folder, std::string(relative));
    if (folder == "." && relative == "DRAV.EXE") return folder / relative;
    return std::nullopt;
  };
  const LaunchOptions options = read({"--play"}, plain_description(), finder);
  EXPECT_EQ(options.folder, ".");
  EXPECT_TRUE(options.folder_found);

  // "game", "game" beside the executable, "game" in the program folder, ".".
  ASSERT_EQ(asked.size(), 8u);
  // The builds are the inner loop, so the index is twice the folder's position plus the build's:
  // asked[4] is the third folder with the first build.
  EXPECT_EQ(asked[0], (std::pair<fs::path, std::string>{"game", "Kolv/WINKOLV.EXE"}));
  EXPECT_EQ(asked[1], (std::pair<fs::path, std::string>{"game", "DRAV.EXE"}));
  // Compares the last part of the path alone, because the folder of the test executable depends on
  // where it was built.
  EXPECT_EQ(asked[2].first.filename(), "game");
  EXPECT_EQ(asked[4], (std::pair<fs::path, std::string>{program / "game", "Kolv/WINKOLV.EXE"}));
  EXPECT_EQ(asked[6], (std::pair<fs::path, std::string>{".", "Kolv/WINKOLV.EXE"}));
}

// A finder that refuses everything and no finder at all must give the same result. The folder
// still reads "game" then, so callers have to look at folder_found to tell a hit from the
// fallback.
TEST_F(LaunchOptionsTest, FolderSearchFallsBackToGame) {
  const FileFinder nothing = [](const fs::path&, std::string_view) { return std::optional<fs::path>(); };
  for (const LaunchOptions& options : {read({}, plain_description(), nothing), read({}, plain_description())}) {
    EXPECT_EQ(options.folder, "game");
    EXPECT_FALSE(options.folder_found);
  }
  // A folder argument is taken as given: nothing is searched.
  const FileFinder everything = [](const fs::path& folder, std::string_view relative) {
    return std::optional<fs::path>(folder / relative);
  };
  // This finder would say yes to any question, so folder_found staying false shows that its answer
  // played no part.
  const LaunchOptions given = read({"elsewhere"}, plain_description(), everything);
  EXPECT_EQ(given.folder, "elsewhere");
  EXPECT_FALSE(given.folder_found);
}

// A renderer or language value matches a choice's name with its dash or its title, in any letter
// case, while the prefix must be in small letters. Hence "-SOFT" and "Software" work but "soft"
// does not. The first value that matches wins and unknown ones before it are passed over.
TEST_F(LaunchOptionsTest, RenderersLanguagesSwitchesAndMods) {
  struct Case {
    std::vector<std::string> arguments;
    std::size_t renderer;
    std::size_t language;
    std::vector<bool> switches;
    // One number per mod, 1 for on. The untouched state is {0, 1}, so {1, 0} means both mods were
    // changed from their defaults.
    std::vector<u8> mods;
  };
  // For one mod named in both lists the order on the command line makes no difference: off wins
  // either way. Mod ids ignore letter case, but "xx" is not taken for x.
  const Case cases[] = {
      {{}, 0, 0, {false, false}, {0, 1}},
      {{"--renderer=software"}, 1, 0, {false, false}, {0, 1}},
      {{"--renderer=-SOFT"}, 1, 0, {false, false}, {0, 1}},
      {{"--renderer=nothing", "--renderer=Software"}, 1, 0, {false, false}, {0, 1}},
      {{"--renderer=-soft", "--renderer=opengl"}, 1, 0, {false, false}, {0, 1}},
      {{"--renderer="}, 0, 0, {false, false}, {0, 1}},
      {{"--Renderer=software"}, 0, 0, {false, false}, {0, 1}},
      {{"--renderer=soft"}, 0, 0, {false, false}, {0, 1}},
      {{"--language=DEUTSCH"}, 0, 1, {false, false}, {0, 1}},
      {{"--language=-de", "--renderer=-soft"}, 1, 1, {false, false}, {0, 1}},
      {{"--NoSound"}, 0, 0, {true, false}, {0, 1}},
      {{"--cheat=1"}, 0, 0, {false, false}, {0, 1}},
      {{"--mod-on=X", "--mod-off=Y"}, 0, 0, {false, false}, {1, 0}},
      {{"--mod-on=x", "--mod-off=X"}, 0, 0, {false, false}, {0, 1}},  // off wins
      {{"--mod-off=x", "--mod-on=x"}, 0, 0, {false, false}, {0, 1}},
      {{"--MOD-ON=x"}, 0, 0, {false, false}, {0, 1}},
      {{"--mod-on=xx"}, 0, 0, {false, false}, {0, 1}},
  };
  for (const Case& c : cases) {
    const LaunchOptions options = read(c.arguments, description_with_lists());
    const std::string shown = ::testing::PrintToString(c.arguments);
    EXPECT_EQ(options.renderer, c.renderer) << shown;
    EXPECT_EQ(options.language, c.language) << shown;
    EXPECT_EQ(options.switches, c.switches) << shown;
    EXPECT_EQ(options.mods, c.mods) << shown;
  }
}

// A program's switch need not begin with "--": an argument equal to its name,
// in any letter case, sets it, and the first argument without "--" stays the
// folder argument whether it names a switch or not. The settings text the
// launcher saves then holds the switch's line with 1.
TEST_F(LaunchOptionsTest, SwitchesWithoutDashesAreSeenAndTheFolderStays) {
  // The first name has a single dash, so one argument can be a switch and the folder argument at
  // once.
  constexpr GuestSwitch switches[] = {{"-nocd", 0x500000, "No CD"}, {"--cheat", 0x500004, "Cheats"}};
  ProgramDescription description = plain_description();
  description.switches = switches;
  struct Case {
    std::vector<std::string> arguments;
    std::vector<bool> switches;
    const char* folder;  // nullptr: no folder argument
  };
  // The name has to match in full: a longer word, a missing dash or a trailing space leaves the
  // switch off. "--nocd" has two dashes, so it is neither this switch nor a folder.
  const Case cases[] = {
      {{"-nocd"}, {true, false}, "-nocd"},
      {{"-NoCD", "--CHEAT"}, {true, true}, "-NoCD"},
      {{"/games/kolv", "-nocd"}, {true, false}, "/games/kolv"},
      {{"--play", "-NOCD", "/games/kolv"}, {true, false}, "-NOCD"},
      {{"-nocdx", "nocd", "-nocd "}, {false, false}, "-nocdx"},
      {{"--nocd"}, {false, false}, nullptr},
      {{"--cheat", "game2"}, {false, true}, "game2"},
  };
  for (const Case& c : cases) {
    const std::string shown = ::testing::PrintToString(c.arguments);
    // The record is kept in a variable so that both stages can be checked: what was written here,
    // and below what the options make of it.
    const LaunchArguments given = read_launch_arguments(description, c.arguments);
    EXPECT_EQ(given.switches, c.switches) << shown;
    if (c.folder) {
      EXPECT_EQ(given.folder, fs::path(c.folder)) << shown;
    } else {
      EXPECT_EQ(given.folder, std::nullopt) << shown;
    }
    // With no finder the options fall back to "game" when the record holds no folder, which is why
    // the expected folder differs between the two checks.
    const LaunchOptions options = read_launch_options(description, given, {});
    EXPECT_EQ(options.switches, c.switches) << shown;
    EXPECT_EQ(options.folder, c.folder ? fs::path(c.folder) : fs::path("game")) << shown;
  }
  // A known switch draws no warning even when it is also taken as the folder.
  EXPECT_EQ(read_launch_arguments(description, std::vector<std::string>{"-NOCD", "--Cheat"}).warnings,
            std::vector<std::string>{});

  // The folder comes first here so that it, and not "-NoCD", becomes the folder argument.
  const std::string text = settings_text(description, read({"/games/kolv", "-NoCD"}, description));
  // The leading line break ties the match to the start of a line. The switch is saved under the
  // spelling from its declaration, not as typed, and unset switches are written too, with 0.
  EXPECT_NE(text.find("\n-nocd=1\n--cheat=0\n"), std::string::npos) << text;
  EXPECT_NE(text.find("\nfolder=/games/kolv\n"), std::string::npos) << text;
}

// Reading arguments into the record needs no environment set-up here, so the tests built on this
// helper do without the fixture.
std::vector<std::string> warnings(const ProgramDescription& description, const std::vector<std::string>& arguments) {
  return read_launch_arguments(description, arguments).warnings;
}

TEST(LaunchOptionWarnings, UnknownOptionsAndValuesGetALineEach) {
  const ProgramDescription lists = description_with_lists();
  // Every option this program knows, as the player may write it.
  const std::vector<std::string> known = {
      "game",          "-",           "--play",        "--PLAY",          "--Launcher",      "--xdg",
      "--fullscreen",  "--window",    "--scale=2",     "--scale=+6",      "--disc=/cd",      "--drawing=processor",
      "--Drawing=Processor", "--drawing=card", "--renderer=software", "--renderer=-gl", "--language=Deutsch",
      "--mod-on=x",    "--mod-off=Y", "--NOSOUND",     "--cheat"};
  // The list includes a lone "-", which counts as a folder argument, and "--Drawing=Processor",
  // whose prefix may be in any case, unlike that of "--scale=".
  EXPECT_EQ(warnings(lists, known), std::vector<std::string>{});

  // Twelve arguments, eleven of them wrong: "--play" sits among them to show that a good option
  // adds no line.
  const std::vector<std::string> wrong = {"--bogus",        "--drawing=gpu", "--SCALE=2",      "--Window",
                                          "--scale=big",    "--scale=",      "--renderer=vk",  "--mod-on=z",
                                          "--fullscreen=1", "--",            "--play", "--Disc=/cd"};
  // Warnings keep the order of the command line. An unknown option is only named, while a known
  // option with a bad value also lists what it takes: titles for renderers, ids for mods.
  EXPECT_EQ(warnings(lists, wrong),
            (std::vector<std::string>{"unknown option --bogus, ignored",
                                      "--drawing=gpu: --drawing= takes processor or card",
                                      "unknown option --SCALE=2, ignored",
                                      "unknown option --Window, ignored",
                                      "--scale=big: --scale= takes a whole number, 1 to 6",
                                      "--scale=: --scale= takes a whole number, 1 to 6",
                                      "--renderer=vk: --renderer= takes OpenGL or Software",
                                      "--mod-on=z: --mod-on= takes x or y",
                                      "unknown option --fullscreen=1, ignored",
                                      "unknown option --, ignored",
                                      "unknown option --Disc=/cd, ignored"}));
  // When the program has no such list there are no values to suggest, so the message says that
  // instead.
  EXPECT_EQ(warnings(plain_description(), {"--language=English", "--mod-off=x", "--cheat"}),
            (std::vector<std::string>{"--language=English: this program lists no text languages",
                                      "--mod-off=x: this program has no replacements to switch",
                                      "unknown option --cheat, ignored"}));

  std::vector<std::string> logged;
  ::testing::internal::CaptureStderr();
  for (const std::string& warning : warnings(lists, {"--bogus", "--play", "--drawing=gpu"}))
    print_warning(warning, [&](std::string_view line) { logged.emplace_back(line); });
  // The same text goes to two places: standard error gets a line break after it, while the log
  // writer receives the bare line.
  EXPECT_EQ(::testing::internal::GetCapturedStderr(),
            "warning: unknown option --bogus, ignored\n"
            "warning: --drawing=gpu: --drawing= takes processor or card\n");
  EXPECT_EQ(logged, (std::vector<std::string>{"warning: unknown option --bogus, ignored",
                                              "warning: --drawing=gpu: --drawing= takes processor or card"}));
}

// A scale outside 1 to 6 is warned about like one that isn't a number; it is
// still used, brought into the range.
TEST(LaunchOptionWarnings, ScalesOutsideTheRangeAreWarnedAbout) {
  struct Case {
    const char* argument;
    bool warned;
  };
  // The rows cover both edges of the range: 1 and 6 pass, 0 and 7 are warned about. A number too
  // large to hold gets the same message as one that is merely out of range.
  const Case cases[] = {
      {"--scale=1", false}, {"--scale=6", false},  {"--scale=+3", false},        {"--scale=0", true},
      {"--scale=7", true},  {"--scale=+0", true},  {"--scale=4294967295", true}, {"--scale=4294967296", true},
      {"--scale=-1", true}, {"--scale=2.5", true}, {"--scale=x", true},
  };
  for (const Case& c : cases) {
    // The message quotes the argument exactly as typed, with its sign, before the fixed text.
    const std::vector<std::string> expected =
        c.warned ? std::vector<std::string>{std::string(c.argument) + ": --scale= takes a whole number, 1 to 6"}
                 : std::vector<std::string>{};
    EXPECT_EQ(warnings(plain_description(), {c.argument}), expected) << c.argument;
  }
}

// What the steps after the reading ask of the command line: the settings
// file which choices it may not override, the launch decision "--launcher",
// "--play" and "--window", the settings location "--xdg".
TEST(LaunchArgumentsRecord, CarriesWhatTheLaterStepsAsk) {
  const ProgramDescription lists = description_with_lists();
  const LaunchArguments none = read_launch_arguments(lists, std::vector<std::string>{});
  // An optional counts as true when it holds any value, even 0. This therefore checks that nothing
  // was recorded, not that zeros were.
  EXPECT_FALSE(none.folder || none.disc || none.scale || none.renderer || none.language);
  EXPECT_FALSE(none.fullscreen || none.window || none.processor_drawing || none.drawing_named ||
               none.renderer_named || none.language_named || none.play || none.launcher || none.xdg ||
               none.help || none.version);
  EXPECT_EQ(none.switches, (std::vector<bool>{false, false}));
  // Mods have three states in the record: not mentioned, off and on. Keeping "not mentioned" apart
  // lets the default, or a saved choice, fill it in later.
  EXPECT_EQ(none.mods, (std::vector<std::optional<bool>>{std::nullopt, std::nullopt}));

  // One long command line with repeats and bad values. For the scale, "x" is refused, 9 is the
  // first number and is kept, and 2 comes too late. The renderer goes the same way: "vk" is
  // refused, "-soft" gives 1 and "OpenGL" is ignored.
  const LaunchArguments given = read_launch_arguments(
      lists, std::vector<std::string>{"--Play", "first", "--scale=x", "--scale=9", "--scale=2", "--disc=/d/a.iso",
                                      "second", "--disc=/d/b.iso", "--window", "--LAUNCHER", "--Xdg", "--drawing=gpu",
                                      "--renderer=vk", "--renderer=-soft", "--renderer=OpenGL", "--language=x",
                                      "--NOSOUND", "--mod-off=x", "--mod-on=X", "--mod-on=y"});
  EXPECT_EQ(given.folder, fs::path("first"));
  EXPECT_EQ(given.disc, fs::path("/d/a.iso"));
  EXPECT_EQ(given.scale, 9u);  // as written; the options bring it into the range
  EXPECT_TRUE(given.window && given.play && given.launcher && given.xdg);
  EXPECT_FALSE(given.fullscreen || given.processor_drawing);
  // Named means that the option was written, even with a value that was refused: "--language=x"
  // sets its flag while the language itself stays empty.
  EXPECT_TRUE(given.drawing_named && given.renderer_named && given.language_named);
  EXPECT_EQ(given.renderer, 1u);
  EXPECT_EQ(given.language, std::nullopt);
  EXPECT_EQ(given.switches, (std::vector<bool>{true, false}));
  // x was switched both ways and off wins. y is on because it was asked for, not because of its
  // default.
  EXPECT_EQ(given.mods, (std::vector<std::optional<bool>>{false, true}));
  // Later repeats with good values, such as "--scale=2", and the second folder draw no warning
  // although they have no effect.
  EXPECT_EQ(given.warnings.size(), 5u);  // --scale=x, --scale=9, --drawing=gpu, --renderer=vk, --language=x

  // "--window" only exactly; "--drawing=processor" in any case, but only its
  // small-letter prefix names the drawing for the settings file.
  const LaunchArguments cased =
      read_launch_arguments(lists, std::vector<std::string>{"--Window", "--DRAWING=PROCESSOR", "--fullSCREEN"});
  EXPECT_FALSE(cased.window);
  EXPECT_TRUE(cased.processor_drawing && cased.fullscreen);
  EXPECT_FALSE(cased.drawing_named);
  EXPECT_TRUE(read_launch_arguments(lists, std::vector<std::string>{"--drawing=processor"}).drawing_named);

  // The help in any case and as "-h", which then names no folder; the version.
  struct Asked {
    std::vector<std::string> arguments;
    bool help, version;
    std::optional<fs::path> folder;
  };
  // Just the small "-h" asks for help; "-H" is an ordinary folder argument. A folder really called
  // "-h" can still be given as "./-h".
  const Asked asked[] = {
      {{"--help"}, true, false, std::nullopt},     {{"--HELP", "game"}, true, false, "game"},
      {{"-h", "game"}, true, false, "game"},       {{"--version"}, false, true, std::nullopt},
      {{"--Version"}, false, true, std::nullopt},  {{"-H"}, false, false, "-H"},
      {{"./-h"}, false, false, "./-h"},
  };
  for (const Asked& a : asked) {
    const LaunchArguments read = read_launch_arguments(lists, a.arguments);
    EXPECT_EQ(read.help, a.help) << a.arguments[0];
    EXPECT_EQ(read.version, a.version) << a.arguments[0];
    EXPECT_EQ(read.folder, a.folder) << a.arguments[0];
    EXPECT_TRUE(read.warnings.empty()) << a.arguments[0];
  }

  // The options carry the record on for the settings file and the launch decision.
  const FileFinder nothing = [](const fs::path&, std::string_view) { return std::optional<fs::path>(); };
  // The record brings its own folder and scale, so neither the search nor RECOMP_SCALE has a say
  // in the results below.
  const LaunchOptions options = read_launch_options(lists, given, nothing);
  EXPECT_EQ(options.given.folder, given.folder);
  EXPECT_TRUE(options.given.launcher);
  EXPECT_EQ(options.given.mods, given.mods);
  // The recorded 9 is limited to 6 here, while the record itself keeps what was typed.
  EXPECT_EQ(options.scale, 6u);
  EXPECT_EQ(options.disc, "/d/a.iso");
  // The optional answers are now plain 0 and 1, with any gaps filled from the mods' defaults.
  EXPECT_EQ(options.mods, (std::vector<u8>{0, 1}));
}

TEST_F(LaunchOptionsTest, LauncherWantedAgainstArgumentsAndEnvironment) {
  struct Case {
    std::vector<std::string> arguments;
    const char* script;
    const char* headless;
    bool wanted;
  };
  // "--play" beats "--launcher" when both are given. A script hides the launcher only if it has
  // something besides white space, whereas RECOMP_HEADLESS works by being set at all, so even ""
  // and "0" hide it.
  const Case cases[] = {
      {{}, nullptr, nullptr, true},
      {{"--play"}, nullptr, nullptr, false},
      {{"--PLAY"}, nullptr, nullptr, false},
      {{"--pLaY", "--launcher"}, nullptr, nullptr, false},
      {{"--play=1"}, nullptr, nullptr, true},
      {{}, "launcher", nullptr, false},
      {{}, "  \t\n", nullptr, true},
      {{}, "", nullptr, true},
      {{}, "\xff", nullptr, true},  // not valid text: counts as unset
      {{}, nullptr, "", false},
      {{}, nullptr, "0", false},
  };
  for (const Case& c : cases) {
    // Both variables have to be in place before the call below, because they are not part of the
    // argument record passed to it.
    env.put("RECOMP_SCRIPT", c.script);
    env.put("RECOMP_HEADLESS", c.headless);
    EXPECT_EQ(launcher_wanted(read_launch_arguments(plain_description(), c.arguments)), c.wanted)
        << ::testing::PrintToString(c.arguments) << " script " << (c.script ? c.script : "unset") << " headless "
        << (c.headless ? c.headless : "unset");
  }
}

// The launcher starts with the folder argument, else with the folder the
// search found, and with an empty one only when the search found nothing.
TEST_F(LaunchOptionsTest, LauncherPathStartsFullScreenWithTheFoundFolder) {
  const FileFinder in_game = [&](const fs::path& folder, std::string_view relative) -> std::optional<fs::path> {
    if (folder == program / "game" && relative == "Kolv/WINKOLV.EXE") return folder / relative;
    return std::nullopt;
  };
  const FileFinder nothing = [](const fs::path&, std::string_view) { return std::optional<fs::path>(); };
  struct Case {
    std::vector<std::string> arguments;
    bool game_found;
    fs::path folder;
    bool fullscreen;
  };
  // Full screen is the launcher's default, and "--window" turns it off even beside "--fullscreen".
  // A folder argument is kept whether or not the search could have found a game.
  const Case cases[] = {
      {{}, false, "", true},
      {{}, true, program / "game", true},
      {{"--window"}, false, "", false},
      {{"--window"}, true, program / "game", false},
      {{"--Window"}, false, "", true},  // only exactly as written
      {{"--fullscreen", "--window"}, false, "", false},
      {{"/games/kolv", "--window"}, false, "/games/kolv", false},
      {{"/games/kolv"}, true, "/games/kolv", true},
  };
  for (const Case& c : cases) {
    LaunchOptions options = read(c.arguments, plain_description(), c.game_found ? in_game : nothing);
    // Reading alone leaves the fallback "game" when nothing was found. This step replaces it with
    // an empty path, and turns full screen on unless "--window" was given.
    prepare_launcher_options(options);
    EXPECT_EQ(options.folder, c.folder) << ::testing::PrintToString(c.arguments) << " found " << c.game_found;
    EXPECT_EQ(options.fullscreen, c.fullscreen) << ::testing::PrintToString(c.arguments);
  }
}

// The launch decision with a settings file beside the program.
class LaunchSkip : public LaunchOptionsTest {
 protected:
  void SetUp() override {
    // Has to run first, since it creates the program folder that write_settings writes into.
    LaunchOptionsTest::SetUp();
    // A saved folder missing from the disk is dropped in favour of the found one, so tests that
    // expect it to be kept need it to exist.
    fs::create_directories(saved);
  }

  // Puts the expected header in front of the lines and replaces the file as a whole, so a loop may
  // call it again for each case.
  void write_settings(std::string_view lines) {
    write_file(program / settings_file_name(), std::string(settings_header) + std::string(lines));
  }

  // Replaces just the argument record in the options; whatever else the caller put there stays. A
  // test with a folder argument therefore has to set options.folder as well as pass the argument.
  bool decide(std::vector<std::string> arguments, LaunchOptions& options) {
    options.given = read_launch_arguments(plain_description(), arguments);
    LaunchSkipServices services;
    // Gives the same prepared answer for any folder and notes which one was asked about.
    services.check_folder = [this](const fs::path& folder) {
      checked.push_back(folder);
      return check;
    };
    services.log = [this](std::string_view line) { log.emplace_back(line); };
    return decide_launcher_skip(plain_description(), options, services);
  }

  // Passes by default; tests that need a failing check change it before calling decide.
  FolderCheck check{.found = true, .verdict = "Windows 95 release", .needs_preparation = false};
  // Staying empty means the decision was made before any folder was checked.
  std::vector<fs::path> checked;
  std::vector<std::string> log;
  fs::path saved = temp.path / "saved kolv";  // the settings file's folder, made at start
};

TEST_F(LaunchSkip, LauncherOptionShowsItWithoutReadingTheSettings) {
  write_settings("skip_launcher=1\nscale=5\n");
  for (const char* option : {"--launcher", "--LAUNCHER", "--Launcher"}) {
    LaunchOptions options;
    EXPECT_FALSE(decide({option}, options));
    // The file says 5, so the default 3 shows that its lines were not applied.
    EXPECT_EQ(options.scale, 3u);
    EXPECT_FALSE(options.skip_launcher);
  }
  EXPECT_TRUE(log.empty());
}

TEST_F(LaunchSkip, SkippingOffStillAppliesTheSettings) {
  write_settings("skip_launcher=0\nscale=5\nfolder=" + saved.string() + "\nfullscreen=0\n");
  LaunchOptions options;
  // Stands for the state the launcher's preparation leaves behind, so that the saved 0 has
  // something to overrule.
  options.fullscreen = true;
  EXPECT_FALSE(decide({}, options));
  EXPECT_EQ(options.scale, 5u);
  EXPECT_EQ(options.folder, saved);
  EXPECT_FALSE(options.fullscreen);  // the file's line beats the launcher path's default
  // With skipping off there is nothing to confirm, so the folder is not checked at all.
  EXPECT_TRUE(checked.empty());
}

TEST_F(LaunchSkip, SkipsWhenChosenAndTheFolderChecksOut) {
  write_settings("skip_launcher=1\nfolder=" + saved.string() + "\nscale=4\nfullscreen=1\ndisc=/discs/kolv.iso\n");
  LaunchOptions options;
  EXPECT_TRUE(decide({}, options));
  EXPECT_EQ(checked, std::vector<fs::path>{saved});
  // The renderer is called the game's only one because the plain description lists none. The disc
  // gets a line of its own.
  EXPECT_EQ(log, (std::vector<std::string>{
                     "launcher: skipped, as chosen; --launcher brings it back",
                     "launcher: game \"" + saved.string() +
                         "\", renderer the game's only one, scale 4, fullscreen true, 3D on the processor false",
                     "launcher: disc \"/discs/kolv.iso\"",
                 }));
}

TEST_F(LaunchSkip, AFolderArgumentWinsOverTheSavedFolder) {
  write_settings("skip_launcher=1\nfolder=" + saved.string() + "\n");
  LaunchOptions options;
  // Set by hand because decide does not run the folder step that would copy the argument into the
  // options.
  options.folder = "/given";
  EXPECT_TRUE(decide({"/given"}, options));
  EXPECT_EQ(checked, std::vector<fs::path>{"/given"});
}

// The folder the search found is the launcher's unless the settings name one.
TEST_F(LaunchSkip, TheSavedFolderWinsOverTheFoundOne) {
  const FileFinder in_game = [](const fs::path& folder, std::string_view relative) -> std::optional<fs::path> {
    if (folder == "game" && relative == "DRAV.EXE") return folder / relative;
    return std::nullopt;
  };
  struct Case {
    std::string settings;
    fs::path folder;
  };
  // An empty folder line counts as no saved folder, just like a missing one, so the found folder
  // stays.
  const Case cases[] = {{"folder=" + saved.string() + "\n", saved}, {"folder=\n", "game"}, {"scale=2\n", "game"}};
  for (const Case& c : cases) {
    write_settings(c.settings);
    // Read afresh for each case, since the decision writes the settings into these options.
    LaunchOptions options = read({}, plain_description(), in_game);
    prepare_launcher_options(options);
    EXPECT_FALSE(decide({}, options));
    EXPECT_EQ(options.folder, c.folder) << c.settings;
    EXPECT_EQ(options.saved_folder_gone, std::nullopt) << c.settings;
  }
}

// A saved folder moved or deleted since gives way to the one the search
// found (or to none), and the launcher is shown to say so even when skipping
// it was chosen.
TEST_F(LaunchSkip, ASavedFolderThatIsGoneGivesWayAndShowsTheLauncher) {
  const FileFinder in_game = [](const fs::path& folder, std::string_view relative) -> std::optional<fs::path> {
    if (folder == "game" && relative == "DRAV.EXE") return folder / relative;
    return std::nullopt;
  };
  // The path is never created, which is what makes the saved folder count as gone.
  const fs::path gone = temp.path / "moved away";
  write_settings("skip_launcher=1\nfolder=" + gone.string() + "\n");
  const std::string told = "launcher: launcher skipping is on, but the saved folder \"" + gone.string() +
                           "\" is no longer there: showing it";
  // The second round has no finder, so nothing can take the lost folder's place and the path ends
  // up empty.
  for (const bool found : {true, false}) {
    log.clear();
    checked.clear();
    LaunchOptions options = read({}, plain_description(), found ? in_game : FileFinder{});
    prepare_launcher_options(options);
    EXPECT_FALSE(decide({}, options)) << found;
    EXPECT_EQ(options.folder, found ? fs::path("game") : fs::path()) << found;
    // The lost path is kept apart from the folder now in use, so it can still be named to the
    // player.
    EXPECT_EQ(options.saved_folder_gone, gone) << found;
    EXPECT_TRUE(options.skip_launcher);  // the choice itself stays
    EXPECT_EQ(log, std::vector<std::string>{told});
    // A missing saved folder settles the matter early: the replacement is not checked as a reason
    // to skip.
    EXPECT_TRUE(checked.empty());
  }
}

TEST_F(LaunchSkip, AFolderThatNoLongerChecksOutShowsTheLauncher) {
  write_settings("skip_launcher=1\n");
  // The verdict is repeated in brackets in the log line, so the reason can be read there.
  check = {.found = false, .verdict = "no game files here", .needs_preparation = false};
  LaunchOptions options;
  EXPECT_FALSE(decide({}, options));
  EXPECT_EQ(log, std::vector<std::string>{"launcher: launcher skipping is on, but the game folder no longer checks "
                                          "out (no game files here): showing it"});
  EXPECT_TRUE(options.skip_launcher);  // the choice itself stays
}

TEST_F(LaunchSkip, AFolderToUnpackOrCopyShowsTheLauncherQuietly) {
  write_settings("skip_launcher=1\n");
  // The folder is still found here. Needing preparation alone is enough to show the launcher, and
  // unlike a failed check it leaves no log line.
  check.needs_preparation = true;
  LaunchOptions options;
  EXPECT_FALSE(decide({}, options));
  EXPECT_TRUE(log.empty());
}

// A missing file is a normal case: the options keep their defaults and nothing is logged.
TEST_F(LaunchSkip, NoSettingsFileMeansNoSkipping) {
  LaunchOptions options;
  EXPECT_FALSE(decide({}, options));
  EXPECT_EQ(options.scale, 3u);
  EXPECT_TRUE(log.empty());
}

TEST(LaunchSummary, QuotesPathsAndNamesTheRenderer) {
  std::vector<std::string> log;
  const RunLogWriter writer = [&](std::string_view line) { log.emplace_back(line); };
  LaunchOptions options;
  options.folder = "/a \"b\"\\c\nd\te\x01";
  options.renderer = 1;
  options.scale = 6;
  options.drawing = true;
  log_launcher_summary(test_renderers, options, writer);
  // The list has two entries, so index 2 is past its end. The summary must not read beyond the
  // list and uses the wording for a game without a choice.
  options.renderer = 2;
  log_launcher_summary(test_renderers, options, writer);
  EXPECT_EQ(log, (std::vector<std::string>{
                     "launcher: game \"/a \\\"b\\\"\\\\c\\nd\\te\\u{1}\", renderer Software, scale 6, "
                     "fullscreen false, 3D on the processor true",
                     "launcher: game \"/a \\\"b\\\"\\\\c\\nd\\te\\u{1}\", renderer the game's only one, scale 6, "
                     "fullscreen false, 3D on the processor true",
                 }));
  // A byte that is not valid UTF-8 is logged as the replacement character, encoded as EF BF BD, so
  // the log stays valid text.
  EXPECT_EQ(quote_path_for_log("/x/\xff.iso"), "\"/x/\xEF\xBF\xBD.iso\"");
}

TEST(LaunchExport, DisplayChoicesReachTheEnvironment) {
  struct Case {
    bool fullscreen;
    bool drawing;
    const char* fullscreen_before;
    const char* glide_before;
    const char* fullscreen_after;
    const char* glide_after;
  };
  // An option that is off writes nothing and does not clear what is there. For the drawing a
  // variable that is set but empty still counts as present, so "cpu" does not replace it.
  const Case cases[] = {
      {false, false, nullptr, nullptr, nullptr, nullptr},
      {true, true, nullptr, nullptr, "1", "cpu"},
      {false, false, "1", "gpu", "1", "gpu"},  // left as the environment has them
      {false, true, nullptr, "gpu", nullptr, "gpu"},  // an existing value always wins
      {false, true, nullptr, "", nullptr, ""},
  };
  for (const Case& c : cases) {
    ScopedEnvironment env;
    // Starts at 2 so that the check for 5 shows the scale being overwritten, in contrast to the
    // drawing variable, whose existing value is kept.
    env.put("RECOMP_SCALE", "2");
    env.put("RECOMP_FULLSCREEN", c.fullscreen_before);
    env.put("RECOMP_GLIDE", c.glide_before);
    LaunchOptions options;
    options.scale = 5;
    options.fullscreen = c.fullscreen;
    options.drawing = c.drawing;
    export_launch_options(options);
    EXPECT_STREQ(std::getenv("RECOMP_SCALE"), "5");
    const char* fullscreen = std::getenv("RECOMP_FULLSCREEN");
    const char* glide = std::getenv("RECOMP_GLIDE");
    // A null pointer becomes an empty optional. This keeps unset apart from empty text and
    // compares the characters instead of the addresses.
    EXPECT_EQ(fullscreen ? std::optional<std::string>(fullscreen) : std::nullopt,
              c.fullscreen_after ? std::optional<std::string>(c.fullscreen_after) : std::nullopt);
    EXPECT_EQ(glide ? std::optional<std::string>(glide) : std::nullopt,
              c.glide_after ? std::optional<std::string>(c.glide_after) : std::nullopt);
  }
}

// One leading plus and leading zeros are allowed. A minus is refused even in front of 0, and a
// number that does not fit yields no value instead of wrapping round.
TEST(TextRules, WholeNumbersAndUtf8) {
  EXPECT_EQ(parse_whole_number("+0"), 0u);
  EXPECT_EQ(parse_whole_number("007"), 7u);
  EXPECT_EQ(parse_whole_number("++1"), std::nullopt);
  EXPECT_EQ(parse_whole_number("-0"), std::nullopt);
  EXPECT_EQ(parse_whole_number("99999999999999999999"), std::nullopt);

  // Has one character each of two, three and four bytes beside plain letters.
  EXPECT_TRUE(is_valid_utf8("Kolv \xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80"));
  // In turn: an overlong form, a surrogate, a code point past U+10FFFF, a sequence cut short, a
  // continuation byte on its own, and a byte that UTF-8 does not use.
  for (std::string_view bad : {"\xC0\xAF", "\xED\xA0\x80", "\xF4\x90\x80\x80", "\xE2\x82", "\x80", "\xFF"}) {
    EXPECT_FALSE(is_valid_utf8(bad)) << ::testing::PrintToString(std::string(bad));
  }
  // Each ill-formed piece becomes one replacement character.
  EXPECT_EQ(utf8_lossy("a\xE2\x82z\xFF\xC3\xA9"), "a\xEF\xBF\xBDz\xEF\xBF\xBD\xC3\xA9");
}

}  // namespace
}  // namespace recomp
