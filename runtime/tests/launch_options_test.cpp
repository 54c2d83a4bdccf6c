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

struct TemporaryFolder {
  fs::path path;
  TemporaryFolder() {
    std::string pattern = (fs::temp_directory_path() / "kolv-options-XXXXXX").string();
    path = ::mkdtemp(pattern.data());
  }
  ~TemporaryFolder() {
    std::error_code ignored;
    fs::remove_all(path, ignored);
  }
};

void write_file(const fs::path& path, std::string_view text) {
  std::ofstream(path, std::ios::binary) << text;
}

constexpr BuildDescriptor test_builds[] = {
    {"Kolv/WINKOLV.EXE", "", "Windows 95 release", 0x400000, true},
    {"DRAV.EXE", "", "DOS release", 0x1000000, true},
};
constexpr CommandChoice test_renderers[] = {{"-gl", "OpenGL"}, {"-soft", "Software"}};
constexpr CommandChoice test_languages[] = {{"-en", "English"}, {"-de", "Deutsch"}};
constexpr GuestSwitch test_switches[] = {{"--nosound", 0x500000, "Sound off"}, {"--cheat", 0x500004, "Cheats"}};
constexpr ModDescriptor test_mods[] = {{"x", "Mod X", false, true}, {"y", "Mod Y", true, false}};

ProgramDescription plain_description() {
  ProgramDescription d{};
  d.title = "Kolv";
  d.builds = test_builds;
  return d;
}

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
    env.set("HOME", (temp.path / "home").string());
    env.unset("XDG_CONFIG_HOME");
    env.unset("XDG_DATA_HOME");
    set_xdg_mode("Kolv", false, {});
    fs::create_directory(program);
    env.set("APPIMAGE", (program / "kolv.AppImage").string());
  }

  LaunchOptions read(std::vector<std::string> arguments, const ProgramDescription& description) {
    return read_launch_options(description, arguments, {});
  }

  ScopedEnvironment env;
  TemporaryFolder temp;
  fs::path program = temp.path / "program";
};

TEST_F(LaunchOptionsTest, ScaleFromArgumentsThenEnvironmentThenThree) {
  struct Case {
    std::vector<std::string> arguments;
    const char* environment;
    u32 scale;
  };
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
    env.put("RECOMP_SCALE", c.environment);
    const std::string shown = c.arguments.empty() ? "(none)" : c.arguments.front();
    EXPECT_EQ(read(c.arguments, plain_description()).scale, c.scale)
        << shown << " with RECOMP_SCALE " << (c.environment ? c.environment : "unset");
  }
}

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
    EXPECT_FALSE(options.skip_launcher);
    EXPECT_FALSE(options.xdg);
  }
}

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

TEST_F(LaunchOptionsTest, FolderSearchAsksEveryCandidateForEveryBuildInOrder) {
  std::vector<std::pair<fs::path, std::string>> asked;
  const FileFinder finder = [&](const fs::path& folder, std::string_view relative) -> std::optional<fs::path> {
    asked.emplace_back(folder, std::string(relative));
    if (folder == "." && relative == "DRAV.EXE") return folder / relative;
    return std::nullopt;
  };
  const LaunchOptions options = read_launch_options(plain_description(), std::vector<std::string>{"--play"}, finder);
  EXPECT_EQ(options.folder, ".");

  // "game", "game" beside the executable, "game" in the program folder, ".".
  ASSERT_EQ(asked.size(), 8u);
  EXPECT_EQ(asked[0], (std::pair<fs::path, std::string>{"game", "Kolv/WINKOLV.EXE"}));
  EXPECT_EQ(asked[1], (std::pair<fs::path, std::string>{"game", "DRAV.EXE"}));
  EXPECT_EQ(asked[2].first.filename(), "game");
  EXPECT_EQ(asked[4], (std::pair<fs::path, std::string>{program / "game", "Kolv/WINKOLV.EXE"}));
  EXPECT_EQ(asked[6], (std::pair<fs::path, std::string>{".", "Kolv/WINKOLV.EXE"}));
}

TEST_F(LaunchOptionsTest, FolderSearchFallsBackToGame) {
  const FileFinder nothing = [](const fs::path&, std::string_view) { return std::optional<fs::path>(); };
  EXPECT_EQ(read_launch_options(plain_description(), std::vector<std::string>{}, nothing).folder, "game");
  EXPECT_EQ(read_launch_options(plain_description(), std::vector<std::string>{}, {}).folder, "game");
}

TEST_F(LaunchOptionsTest, RenderersLanguagesSwitchesAndMods) {
  struct Case {
    std::vector<std::string> arguments;
    std::size_t renderer;
    std::size_t language;
    std::vector<bool> switches;
    std::vector<u8> mods;
  };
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

TEST(LaunchOptionWarnings, UnknownOptionsAndValuesGetALineEach) {
  const ProgramDescription lists = description_with_lists();
  // Every option this program knows, as the player may write it.
  const std::vector<std::string> known = {
      "game",          "-",           "--play",        "--PLAY",          "--Launcher",      "--xdg",
      "--fullscreen",  "--window",    "--scale=2",     "--scale=9",       "--disc=/cd",      "--drawing=processor",
      "--Drawing=Processor", "--drawing=card", "--renderer=software", "--renderer=-gl", "--language=Deutsch",
      "--mod-on=x",    "--mod-off=Y", "--NOSOUND",     "--cheat"};
  EXPECT_EQ(launch_option_warnings(lists, known), std::vector<std::string>{});

  const std::vector<std::string> wrong = {"--bogus",        "--drawing=gpu", "--SCALE=2",      "--Window",
                                          "--scale=big",    "--scale=",      "--renderer=vk",  "--mod-on=z",
                                          "--fullscreen=1", "--",            "--play", "--Disc=/cd"};
  EXPECT_EQ(launch_option_warnings(lists, wrong),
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
  EXPECT_EQ(launch_option_warnings(plain_description(),
                                   std::vector<std::string>{"--language=English", "--mod-off=x", "--cheat"}),
            (std::vector<std::string>{"--language=English: this program lists no text languages",
                                      "--mod-off=x: this program has no replacements to switch",
                                      "unknown option --cheat, ignored"}));

  std::vector<std::string> logged;
  ::testing::internal::CaptureStderr();
  warn_about_launch_options(lists, std::vector<std::string>{"--bogus", "--play", "--drawing=gpu"},
                            [&](std::string_view line) { logged.emplace_back(line); });
  EXPECT_EQ(::testing::internal::GetCapturedStderr(),
            "warning: unknown option --bogus, ignored\n"
            "warning: --drawing=gpu: --drawing= takes processor or card\n");
  EXPECT_EQ(logged, (std::vector<std::string>{"warning: unknown option --bogus, ignored",
                                              "warning: --drawing=gpu: --drawing= takes processor or card"}));
}

TEST_F(LaunchOptionsTest, LauncherWantedAgainstArgumentsAndEnvironment) {
  struct Case {
    std::vector<std::string> arguments;
    const char* script;
    const char* headless;
    bool wanted;
  };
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
    env.put("RECOMP_SCRIPT", c.script);
    env.put("RECOMP_HEADLESS", c.headless);
    EXPECT_EQ(launcher_wanted(c.arguments), c.wanted)
        << ::testing::PrintToString(c.arguments) << " script " << (c.script ? c.script : "unset") << " headless "
        << (c.headless ? c.headless : "unset");
  }
}

TEST_F(LaunchOptionsTest, LauncherPathStartsFullScreenWithoutTheSearchedFolder) {
  struct Case {
    std::vector<std::string> arguments;
    const char* folder;
    bool fullscreen;
  };
  const Case cases[] = {
      {{}, "", true},
      {{"--window"}, "", false},
      {{"--Window"}, "", true},  // only exactly as written
      {{"--fullscreen", "--window"}, "", false},
      {{"/games/kolv", "--window"}, "/games/kolv", false},
  };
  for (const Case& c : cases) {
    LaunchOptions options;
    options.folder = "game";
    for (const auto& argument : c.arguments) {
      if (is_positional_argument(argument)) options.folder = argument;
    }
    prepare_launcher_options(c.arguments, options);
    EXPECT_EQ(options.folder, c.folder) << ::testing::PrintToString(c.arguments);
    EXPECT_EQ(options.fullscreen, c.fullscreen) << ::testing::PrintToString(c.arguments);
  }
}

// The launch decision with a settings file beside the program.
class LaunchSkip : public LaunchOptionsTest {
 protected:
  void write_settings(std::string_view lines) {
    write_file(program / settings_file_name(), std::string(settings_header) + std::string(lines));
  }

  bool decide(std::vector<std::string> arguments, LaunchOptions& options) {
    LaunchSkipServices services;
    services.check_folder = [this](const fs::path& folder) {
      checked.push_back(folder);
      return check;
    };
    services.log = [this](std::string_view line) { log.emplace_back(line); };
    return decide_launcher_skip(plain_description(), arguments, options, services);
  }

  FolderCheck check{.found = true, .verdict = "Windows 95 release", .needs_preparation = false};
  std::vector<fs::path> checked;
  std::vector<std::string> log;
};

TEST_F(LaunchSkip, LauncherOptionShowsItWithoutReadingTheSettings) {
  write_settings("skip_launcher=1\nscale=5\n");
  for (const char* option : {"--launcher", "--LAUNCHER", "--Launcher"}) {
    LaunchOptions options;
    EXPECT_FALSE(decide({option}, options));
    EXPECT_EQ(options.scale, 3u);
    EXPECT_FALSE(options.skip_launcher);
  }
  EXPECT_TRUE(log.empty());
}

TEST_F(LaunchSkip, SkippingOffStillAppliesTheSettings) {
  write_settings("skip_launcher=0\nscale=5\nfolder=/saved/kolv\nfullscreen=0\n");
  LaunchOptions options;
  options.fullscreen = true;
  EXPECT_FALSE(decide({}, options));
  EXPECT_EQ(options.scale, 5u);
  EXPECT_EQ(options.folder, "/saved/kolv");
  EXPECT_FALSE(options.fullscreen);  // the file's line beats the launcher path's default
  EXPECT_TRUE(checked.empty());
}

TEST_F(LaunchSkip, SkipsWhenChosenAndTheFolderChecksOut) {
  write_settings("skip_launcher=1\nfolder=/saved/kolv\nscale=4\nfullscreen=1\ndisc=/discs/kolv.iso\n");
  LaunchOptions options;
  EXPECT_TRUE(decide({}, options));
  EXPECT_EQ(checked, std::vector<fs::path>{"/saved/kolv"});
  EXPECT_EQ(log, (std::vector<std::string>{
                     "launcher: skipped, as chosen; --launcher brings it back",
                     "launcher: game \"/saved/kolv\", renderer the game's only one, scale 4, fullscreen true, "
                     "3D on the processor false",
                     "launcher: disc \"/discs/kolv.iso\"",
                 }));
}

TEST_F(LaunchSkip, AFolderArgumentWinsOverTheSavedFolder) {
  write_settings("skip_launcher=1\nfolder=/saved/kolv\n");
  LaunchOptions options;
  options.folder = "/given";
  EXPECT_TRUE(decide({"/given"}, options));
  EXPECT_EQ(checked, std::vector<fs::path>{"/given"});
}

TEST_F(LaunchSkip, AFolderThatNoLongerChecksOutShowsTheLauncher) {
  write_settings("skip_launcher=1\n");
  check = {.found = false, .verdict = "no game files here", .needs_preparation = false};
  LaunchOptions options;
  EXPECT_FALSE(decide({}, options));
  EXPECT_EQ(log, std::vector<std::string>{"launcher: launcher skipping is on, but the game folder no longer checks "
                                          "out (no game files here): showing it"});
  EXPECT_TRUE(options.skip_launcher);  // the choice itself stays
}

TEST_F(LaunchSkip, AFolderToUnpackOrCopyShowsTheLauncherQuietly) {
  write_settings("skip_launcher=1\n");
  check.needs_preparation = true;
  LaunchOptions options;
  EXPECT_FALSE(decide({}, options));
  EXPECT_TRUE(log.empty());
}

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
  options.renderer = 2;
  log_launcher_summary(test_renderers, options, writer);
  EXPECT_EQ(log, (std::vector<std::string>{
                     "launcher: game \"/a \\\"b\\\"\\\\c\\nd\\te\\u{1}\", renderer Software, scale 6, "
                     "fullscreen false, 3D on the processor true",
                     "launcher: game \"/a \\\"b\\\"\\\\c\\nd\\te\\u{1}\", renderer the game's only one, scale 6, "
                     "fullscreen false, 3D on the processor true",
                 }));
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
  const Case cases[] = {
      {false, false, nullptr, nullptr, nullptr, nullptr},
      {true, true, nullptr, nullptr, "1", "cpu"},
      {false, false, "1", "gpu", "1", "gpu"},  // left as the environment has them
      {false, true, nullptr, "gpu", nullptr, "gpu"},  // an existing value always wins
      {false, true, nullptr, "", nullptr, ""},
  };
  for (const Case& c : cases) {
    ScopedEnvironment env;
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
    EXPECT_EQ(fullscreen ? std::optional<std::string>(fullscreen) : std::nullopt,
              c.fullscreen_after ? std::optional<std::string>(c.fullscreen_after) : std::nullopt);
    EXPECT_EQ(glide ? std::optional<std::string>(glide) : std::nullopt,
              c.glide_after ? std::optional<std::string>(c.glide_after) : std::nullopt);
  }
}

TEST(TextRules, WholeNumbersAndUtf8) {
  EXPECT_EQ(parse_whole_number("+0"), 0u);
  EXPECT_EQ(parse_whole_number("007"), 7u);
  EXPECT_EQ(parse_whole_number("++1"), std::nullopt);
  EXPECT_EQ(parse_whole_number("-0"), std::nullopt);
  EXPECT_EQ(parse_whole_number("99999999999999999999"), std::nullopt);

  EXPECT_TRUE(is_valid_utf8("Kolv \xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80"));
  for (std::string_view bad : {"\xC0\xAF", "\xED\xA0\x80", "\xF4\x90\x80\x80", "\xE2\x82", "\x80", "\xFF"}) {
    EXPECT_FALSE(is_valid_utf8(bad)) << ::testing::PrintToString(std::string(bad));
  }
  // Each ill-formed piece becomes one replacement character.
  EXPECT_EQ(utf8_lossy("a\xE2\x82z\xFF\xC3\xA9"), "a\xEF\xBF\xBDz\xEF\xBF\xBD\xC3\xA9");
}

}  // namespace
}  // namespace recomp
