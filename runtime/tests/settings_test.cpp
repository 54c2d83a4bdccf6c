/*
 * Checks where a game launcher keeps its settings, how each line of them is read, and what a save
 * leaves behind when it succeeds or fails. The fixture points HOME, the program folder and SDL's
 * preference folder into one temporary tree, so the tests work on real files and compare what is
 * on disk afterwards. Most tests write a settings text, apply it to a LaunchOptions or save one,
 * then look at the options, the folder entries and the run log. The XDG mode and the hotkeys are
 * state of the whole process, so they are reset around each test, and within a test wherever a
 * second load has to prove itself.
 */
#include "host/launcher/settings.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <optional>
#include <sstream>
#include <utility>
#include <vector>

#include "base/program_paths.h"
#include "child_process.h"
#include "host/hotkeys/hotkeys.h"
#include "scoped_environment.h"

namespace recomp {
namespace {

namespace fs = std::filesystem;

using testing::ScopedEnvironment;

// Replaces the whole file, in binary so that "\r\n" and stray bytes arrive as given. A failed open
// goes unnoticed: the parent folder must exist already, or no file appears.
void write_file(const fs::path& path, std::string_view text) {
  std::ofstream(path, std::ios::binary) << text;
}

// Gives nullopt for a file that can't be opened and "" for an empty one, so a test can compare
// "not there" and "there but empty" directly with an optional string.
std::optional<std::string> file_text(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// Sorted, because a directory iterator promises no order. Subfolders are listed as well, so a
// folder put in the place of a file shows up in the comparisons.
std::vector<std::string> folder_entries(const fs::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

// These tables have static storage, so they outlive every description built from them, whether the
// description refers to them or copies them.
constexpr BuildDescriptor test_builds[] = {
    {"Kolv/WINKOLV.EXE", "", "Windows 95 release", 0x400000, true},
    {"DRAV.EXE", "", "DOS release", 0x1000000, true},
};
// Options hold the index into this table: "renderer=software" gives 1. The settings file may name
// an entry by its text or by its switch, in either case of letters, as "language=-DE" does below.
constexpr CommandChoice test_renderers[] = {{"-gl", "OpenGL"}, {"-soft", "Software"}};
constexpr CommandChoice test_languages[] = {{"-en", "English"}, {"-de", "Deutsch"}};
// The order is that of LaunchOptions::switches, and the first text is also the key in the settings
// file: "--cheat=1" turns on element 1.
constexpr GuestSwitch test_switches[] = {{"--nosound", 0x500000, "Sound off"}, {"--cheat", 0x500004, "Cheats"}};
// The defaults differ on purpose: x starts off and y on, so untouched mods are {0, 1} and a line
// that turns one on or off can be told from a line that was ignored.
constexpr ModDescriptor test_mods[] = {{"x", "Mod X", false, true}, {"y", "Mod Y", true, false}};

// Value-initialised, so the lists of renderers, languages, switches and mods stay empty. It serves
// the tests in which only the place of the files or the common keys matter.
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

// A temporary HOME (without XDG variables), a program folder inside the
// temporary folder (through APPIMAGE), an SDL preference folder, default
// hotkeys, and settings beside the program.
class Settings : public ::testing::Test {
 protected:
  // The environment is redirected before set_xdg_mode is called, since turning the mode off can
  // delete settings files: it must find the temporary HOME, not the one of whoever runs the tests.
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "kolv-settings-XXXXXX").string();
    // mkdtemp writes the chosen name over the X's, so it needs a writable buffer and not the
    // constant text itself.
    root = ::mkdtemp(pattern.data());
    home = root / "home";
    program = root / "program";
    pref = root / "pref";
    fs::create_directories(home);
    fs::create_directories(program);
    fs::create_directories(pref);
    env.set("HOME", home.string());
    env.unset("XDG_CONFIG_HOME");
    env.unset("XDG_DATA_HOME");
    // Only the folder of this path matters: the AppImage itself is never created, yet the settings
    // are expected beside it.
    env.set("APPIMAGE", (program / "kolv.AppImage").string());
    set_xdg_mode("Kolv", false);
    store_hotkeys({});
  }

  // Mode and hotkeys would otherwise carry over into the next test of the same process. The
  // members are still alive here, so the environment is still the test's own. The error_code
  // overload keeps a failed clean-up from throwing.
  void TearDown() override {
    set_xdg_mode("Kolv", false);
    store_hotkeys({});
    std::error_code ignored;
    fs::remove_all(root, ignored);
  }

  fs::path settings_file() const { return program / settings_file_name(); }
  // Where the XDG defaults put the files of a program titled "Kolv" while the XDG variables are
  // unset. These are spelled out here instead of asking xdg_folders, so that they check it.
  fs::path config() const { return home / ".config" / "kolv-nimbel"; }
  fs::path data() const { return home / ".local/share" / "kolv-nimbel"; }

  // Options after applying `text` as the settings file beside the program.
  LaunchOptions applied(std::string_view text, std::vector<std::string> arguments = {},
                        const ProgramDescription& description = description_with_lists()) {
    write_file(settings_file(), text);
    LaunchOptions options;
    // A starting value that no case in SettingLines expects from its file, so a result of 4 means
    // that the scale line was ignored.
    options.scale = 4;
    // Switches and mods need one element for each entry of the description before the file is
    // applied, as the lines set them by index.
    options.switches.assign(description.switches.size(), false);
    for (const auto& mod : description.mods) options.mods.push_back(mod.default_on ? 1 : 0);
    for (const auto& argument : arguments) {
      // Folder and disc are put in by hand, as a start with these arguments would have them. The
      // file must then leave them alone.
      if (argument.starts_with("--disc=")) options.disc = argument.substr(7);
      if (is_positional_argument(argument)) options.folder = argument;
    }
    // Records which choices the command line made. It has to be set before the file is applied,
    // because a line for a choice already given is skipped.
    options.given = read_launch_arguments(description, arguments);
    apply_settings_file(description, options, pref);
    return options;
  }

  ScopedEnvironment env;
  fs::path root, home, program, pref;
  std::vector<std::string> log;
  // Copies each line, since a string_view may not outlast the call. It captures this, so it can't
  // be used after the fixture is gone.
  RunLogWriter writer = [this](std::string_view line) { log.emplace_back(line); };
};

TEST_F(Settings, XdgFolders) {
  // A null pointer stands for an unset variable and "" for one that is set but empty.
  struct Case {
    const char* home;
    const char* config_home;
    const char* data_home;
    std::optional<SettingsLocation> folders;
  };
  // An empty or relative XDG variable counts as unset. HOME is needed only for a folder whose own
  // variable doesn't give it: with HOME unset, "/c" and "/d" are enough, but "/c" alone leaves the
  // data folder unknown and so gives nothing at all.
  const Case cases[] = {
      {"/h", nullptr, nullptr, SettingsLocation{"/h/.config/kolv-nimbel", "/h/.local/share/kolv-nimbel"}},
      {"/h", "/c", "/d", SettingsLocation{"/c/kolv-nimbel", "/d/kolv-nimbel"}},
      {"/h", "relative/c", "", SettingsLocation{"/h/.config/kolv-nimbel", "/h/.local/share/kolv-nimbel"}},
      {nullptr, "/c", "/d", SettingsLocation{"/c/kolv-nimbel", "/d/kolv-nimbel"}},
      {nullptr, "/c", nullptr, std::nullopt},
      {nullptr, nullptr, nullptr, std::nullopt},
      {"", nullptr, nullptr, std::nullopt},
      {"relative/home", nullptr, nullptr, std::nullopt},
  };
  for (const Case& c : cases) {
    env.put("HOME", c.home);
    env.put("XDG_CONFIG_HOME", c.config_home);
    env.put("XDG_DATA_HOME", c.data_home);
    const auto folders = xdg_folders("Kolv");
    const std::string shown = std::string("HOME ") + (c.home ? c.home : "unset") + ", XDG_CONFIG_HOME " +
                              (c.config_home ? c.config_home : "unset");
    // An assertion that ends the test, as the lines below read the expected folders without
    // checking them again.
    ASSERT_EQ(folders.has_value(), c.folders.has_value()) << shown;
    if (folders) {
      EXPECT_EQ(folders->config_folder, c.folders->config_folder) << shown;
      EXPECT_EQ(folders->data_folder, c.folders->data_folder) << shown;
    }
  }
  // Letters become small and each space becomes a dash of its own, so the two spaces give two
  // dashes.
  EXPECT_EQ(xdg_program_name("The Lost  Kolv"), "the-lost--kolv-nimbel");
}

TEST_F(Settings, XdgModeAtStart) {
  struct Case {
    std::vector<std::string> arguments;
    const char* file;
    std::string text;
    bool xdg;
  };
  const std::string header(settings_header);
  const std::string stem_file = settings_file_name();
  // XDG mode starts by the exact word --xdg in any case, or by a file in the config folder that
  // begins with the header. The header is 45 bytes with its line feed: the "\r\n" text differs at
  // the 45th byte and the 44-byte one ends before it, so neither counts. "launcher.ini" doesn't
  // count there even with the header.
  const Case cases[] = {
      {{}, nullptr, "", false},
      {{"--xdg"}, nullptr, "", true},
      {{"--XDG"}, nullptr, "", true},
      {{"--xdg=1"}, nullptr, "", false},
      {{}, stem_file.c_str(), header, true},
      {{}, "settings.ini", header + "scale=2\n", true},
      {{}, stem_file.c_str(), "; Launcher settings for this recompiled game\r\n", false},
      {{}, "settings.ini", "; Launcher settings for this recompiled game", false},  // 44 bytes
      {{}, stem_file.c_str(), "scale=2\n" + header, false},
      {{}, "launcher.ini", header, false},
  };
  for (const Case& c : cases) {
    // The mode is turned off before HOME is emptied, so that neither the mode nor a file of the
    // case before can decide this one.
    set_xdg_mode("Kolv", false);
    std::error_code ignored;
    fs::remove_all(home, ignored);
    if (c.file) {
      fs::create_directories(config());
      write_file(config() / c.file, c.text);
    }
    // nullopt here means that there is nothing to report, which holds both when XDG mode is on and
    // when nobody asked for it. The mode itself is checked through settings_location.
    EXPECT_EQ(load_settings_location(plain_description(), read_launch_arguments(plain_description(), c.arguments).xdg),
              std::nullopt);
    const auto location = settings_location();
    const std::string shown = ::testing::PrintToString(c.arguments) + " " + (c.file ? c.file : "no file");
    ASSERT_EQ(location.has_value(), c.xdg) << shown;
    if (location) {
      EXPECT_EQ(location->config_folder, config());
      EXPECT_EQ(location->data_folder, data());
      EXPECT_TRUE(fs::is_directory(data())) << shown;
      // Starting the mode also makes the data folder and a settings file with the header, even
      // where only "settings.ini" or the argument asked for it. The next start then finds the mode
      // by that file.
      EXPECT_TRUE(carries_settings_header(file_text(config() / stem_file).value_or(""))) << shown;
    }
  }
}

// XDG mode asked for but not to be had: the files stay beside the program, and
// start-up is told why.
TEST_F(Settings, XdgModeThatCantBeHadSaysWhy) {
  // SetUp has unset both XDG variables, so without HOME neither folder can be worked out.
  env.unset("HOME");
  EXPECT_EQ(load_settings_location(plain_description(), true),
            "HOME isn't an absolute path, so the XDG folders aren't known");
  EXPECT_FALSE(settings_location());
  EXPECT_EQ(load_settings_location(plain_description(), false), std::nullopt);  // not asked: nothing to say

  env.set("HOME", home.string());
  // With a plain file named .config, making a folder below it fails with ENOTDIR, whose text ends
  // up in the message.
  write_file(home / ".config", "a file where the folder should be");
  EXPECT_EQ(load_settings_location(plain_description(), true),
            "the XDG folder " + config().string() + " can't be made (Not a directory)");
  EXPECT_FALSE(settings_location());

  // The launcher's switch logs it.
  LaunchOptions options;
  // The choice differs from the current mode, so the save tries to switch first. The log therefore
  // has the intended move, then why it failed, and the save still goes through beside the program.
  options.xdg = true;
  save_settings(plain_description(), options, pref, writer);
  EXPECT_FALSE(settings_location());
  EXPECT_EQ(log, (std::vector<std::string>{"launcher: files kept in the XDG folders",
                                           "launcher: the XDG folder " + config().string() +
                                               " can't be made (Not a directory): files stay beside the program"}));
  EXPECT_TRUE(fs::exists(settings_file()));
}

TEST_F(Settings, TurningXdgOffRemovesOnlyOurFilesAndKeepsTheLogs) {
  ASSERT_EQ(set_xdg_mode("Kolv", true), std::nullopt);
  ASSERT_TRUE(settings_location());
  // The write relies on set_xdg_mode having made the config folder. The header marks this
  // "settings.ini" as the program's own, so it goes along with the mode.
  write_file(config() / "settings.ini", std::string(settings_header) + "scale=2\n");
  write_file(data() / "kolv.log", "Kolv 0.62-beta, on linux x86_64\n");
  set_xdg_mode("Kolv", false);
  EXPECT_FALSE(settings_location());
  // The folder itself goes too, but only once it is empty. The log in the data folder stays.
  EXPECT_FALSE(fs::exists(config()));
  EXPECT_TRUE(fs::exists(data() / "kolv.log"));

  ASSERT_EQ(set_xdg_mode("Kolv", true), std::nullopt);
  write_file(config() / "notes.txt", "mine");
  write_file(config() / "settings.ini", "not written by the program\n");
  set_xdg_mode("Kolv", false);
  // Both remaining files lack the header, so they are kept, and they keep the folder. The settings
  // file that turning the mode on had made is gone.
  EXPECT_EQ(folder_entries(config()), (std::vector<std::string>{"notes.txt", "settings.ini"}));
  EXPECT_TRUE(log.empty());
}

TEST_F(Settings, FolderSearchLooksInTheXdgDataFolder) {
  ASSERT_EQ(load_settings_location(plain_description(), true), std::nullopt);
  std::vector<fs::path> asked;
  // Turns down every folder, so the search has to go through all its candidates and leaves a
  // record of them.
  const FileFinder finder = [&](const fs::path& folder, std::string_view) -> std::optional<fs::path> {
    asked.push_back(folder);
    return std::nullopt;
  };
  const LaunchOptions options = read_launch_options(plain_description(), {}, finder);
  EXPECT_TRUE(options.xdg);
  EXPECT_NE(std::find(asked.begin(), asked.end(), data() / "game"), asked.end());
  // In XDG mode the "game" folder below the data folder takes the place of the one beside the
  // program, so the latter isn't asked for at all.
  EXPECT_EQ(std::find(asked.begin(), asked.end(), program / "game"), asked.end());
}

TEST_F(Settings, OnlyFilesWithTheHeaderAreReadOrWritten) {
  // The path is where a save may write, so it is given for a missing file as well. nullopt means
  // that the name is taken by something that isn't ours.
  EXPECT_EQ(settings_file_path(), settings_file());  // nothing there yet
  EXPECT_EQ(read_settings_text(), std::nullopt);

  write_file(settings_file(), std::string(settings_header) + "scale=2\n");
  EXPECT_EQ(settings_file_path(), settings_file());
  EXPECT_EQ(read_settings_text(), std::string(settings_header) + "scale=2\n");

  write_file(settings_file(), "scale=2\n");  // someone else's file of that name
  EXPECT_EQ(settings_file_path(), std::nullopt);
  EXPECT_EQ(read_settings_text(), std::nullopt);

  // The byte 0xff can't occur in UTF-8, so the file is refused in spite of its header.
  write_file(settings_file(), std::string(settings_header) + "folder=\xff\n");  // not text
  EXPECT_EQ(settings_file_path(), std::nullopt);

  // The main settings file is still the refused one, so "settings.ini" is read in its place. It
  // needs the header just as much, as the next write shows.
  write_file(program / "settings.ini", std::string(settings_header) + "scale=5\n");
  EXPECT_EQ(read_settings_text(), std::string(settings_header) + "scale=5\n");
  write_file(program / "settings.ini", "scale=5\n");
  EXPECT_EQ(read_settings_text(), std::nullopt);
}

TEST_F(Settings, AFifoOrAHugeFileCountsAsNoSettings) {
  // Opening a FIFO for reading waits until someone writes to it, so a reader that didn't look at
  // the kind of file first would hang the start, and this test with it.
  ASSERT_EQ(::mkfifo(settings_file().c_str(), 0600), 0);
  EXPECT_EQ(settings_file_path(), std::nullopt);  // something is there: neither read nor replaced
  EXPECT_EQ(read_settings_text(), std::nullopt);
  fs::remove(settings_file());

  // 2 << 20 is 2 MiB of filler in a file that has the header and is valid text, so its size is the
  // reason it is refused.
  write_file(settings_file(), std::string(settings_header) + std::string(2 << 20, '#') + "\nscale=2\n");
  EXPECT_EQ(read_settings_text(), std::nullopt);
}

TEST_F(Settings, SettingLines) {
  struct Case {
    std::string text;
    std::vector<std::string> arguments;
    std::function<void(LaunchOptions&)> expect;  // changes the untouched options into the expected ones
  };
  const std::string h(settings_header);
  // Saved folders that are there, and one that is gone.
  const std::string saved = (root / "saved/kolv").string(), one = (root / "one").string(),
                    two = (root / "two").string(), gone = (root / "gone").string();
  // They must exist, because a saved folder that is missing isn't used but reported in
  // saved_folder_gone.
  for (const std::string& folder : {saved, one, two}) fs::create_directories(folder);
  // Scale is held within 1 to 6, and text that isn't a number changes nothing. For a repeated disc
  // the first one with a value wins, for a folder the last one that exists. An argument beats the
  // file if it gives a value, even an unknown one like --renderer=x; a bare --drawing doesn't.
  // --scale is no such choice: the file's 2 applies beside --scale=5.
  const Case cases[] = {
      {h + "scale=abc\n", {}, [](LaunchOptions&) {}},
      {h + "scale=\n", {}, [](LaunchOptions&) {}},
      {h + "scale=-1\n", {}, [](LaunchOptions&) {}},
      {h + "scale=0\n", {}, [](LaunchOptions& o) { o.scale = 1; }},
      {h + "scale=12\n", {}, [](LaunchOptions& o) { o.scale = 6; }},
      {h + "scale= +2 \r\n", {"--scale=5"}, [](LaunchOptions& o) { o.scale = 2; }},
      {h + "Scale=2\nscale =2\n", {}, [](LaunchOptions& o) { o.scale = 2; }},  // keys are trimmed, case counts
      {h + "fullscreen=true\n", {}, [](LaunchOptions&) {}},
      {h + "fullscreen=yes\n", {}, [](LaunchOptions&) {}},
      {h + "fullscreen= 1\n", {}, [](LaunchOptions& o) { o.fullscreen = true; }},
      {h + "skip_launcher=1\n", {}, [](LaunchOptions& o) { o.skip_launcher = true; }},
      {h + "disc=\ndisc=/d/two.iso\n", {}, [](LaunchOptions& o) { o.disc = "/d/two.iso"; }},
      {h + "disc=/d/one.iso\ndisc=/d/two.iso\n", {}, [](LaunchOptions& o) { o.disc = "/d/one.iso"; }},
      {h + "disc=/d/one.iso\n", {"--disc=/given"}, [](LaunchOptions& o) { o.disc = "/given"; }},
      {h + "folder= " + saved + " \n", {}, [&](LaunchOptions& o) { o.folder = saved; }},
      {h + "folder=" + saved + "\n", {"/given"}, [](LaunchOptions& o) { o.folder = "/given"; }},
      {h + "folder=" + one + "\nfolder=  \n", {}, [&](LaunchOptions& o) { o.folder = one; }},
      {h + "folder=" + one + "\nfolder=" + two + "\n", {}, [&](LaunchOptions& o) { o.folder = two; }},
      {h + "folder=" + gone + "\n", {}, [&](LaunchOptions& o) { o.saved_folder_gone = gone; }},
      {h + "folder=" + gone + "\n", {"/given"}, [](LaunchOptions& o) { o.folder = "/given"; }},
      {h + "folder=" + one + "\nfolder=" + gone + "\n", {}, [&](LaunchOptions& o) {
         // A missing folder doesn't displace an earlier one that exists; it is only noted. In the
         // opposite order, the existing folder that follows clears the note.
         o.folder = one;
         o.saved_folder_gone = gone;
       }},
      {h + "folder=" + gone + "\nfolder=" + two + "\n", {}, [&](LaunchOptions& o) { o.folder = two; }},
      {h + "drawing=processor\n", {}, [](LaunchOptions& o) { o.drawing = true; }},
      {h + "drawing=Processor\n", {}, [](LaunchOptions&) {}},
      {h + "drawing=processor\n", {"--drawing=card"}, [](LaunchOptions&) {}},
      {h + "drawing=processor\n", {"--drawing"}, [](LaunchOptions& o) { o.drawing = true; }},
      {h + "renderer=software\nlanguage=-DE\n", {}, [](LaunchOptions& o) { o.renderer = 1, o.language = 1; }},
      {h + "renderer=none\n", {}, [](LaunchOptions&) {}},
      {h + "renderer=software\n", {"--renderer=x"}, [](LaunchOptions&) {}},
      {h + "language=deutsch\n", {"--language=English"}, [](LaunchOptions&) {}},
      {h + "--cheat=1\n--nosound= 1\n", {}, [](LaunchOptions& o) { o.switches = {true, true}; }},
      {h + "--CHEAT=1\n", {}, [](LaunchOptions&) {}},
      {h + "mod.x=1\nmod.y=0\n", {}, [](LaunchOptions& o) { o.mods = {1, 0}; }},
      {h + "mod.x=1\nmod.y=0\n", {"--mod-off=X"}, [](LaunchOptions& o) { o.mods = {0, 0}; }},
      {h + "mod.y=0\n", {"--mod-on=y"}, [](LaunchOptions&) {}},
      {h + "mod.X=1\nmod.z=1\n", {}, [](LaunchOptions&) {}},
      {h + "nonsense\n= \n=1\nunknown=5\n", {}, [](LaunchOptions&) {}},
      {"scale=2\n", {}, [](LaunchOptions&) {}},  // no header: not our file
  };
  for (const Case& c : cases) {
    const LaunchOptions got = applied(c.text, c.arguments);
    // The same start as in applied(): scale 4, switches off, mods at their defaults, folder and
    // disc from the arguments. A change to one has to be made in the other, or cases that expect
    // no change fail.
    LaunchOptions expected;
    expected.scale = 4;
    expected.switches = {false, false};
    expected.mods = {0, 1};
    for (const auto& argument : c.arguments) {
      if (argument.starts_with("--disc=")) expected.disc = argument.substr(7);
      if (is_positional_argument(argument)) expected.folder = argument;
    }
    // Runs after the arguments were put in, so a case states only what the file adds to them.
    c.expect(expected);
    const std::string shown = ::testing::PrintToString(c.text) + " " + ::testing::PrintToString(c.arguments);
    // Compared one by one, so a failure names the option. An option added to LaunchOptions is
    // checked only if it gets a line here.
    EXPECT_EQ(got.folder, expected.folder) << shown;
    EXPECT_EQ(got.saved_folder_gone, expected.saved_folder_gone) << shown;
    EXPECT_EQ(got.disc, expected.disc) << shown;
    EXPECT_EQ(got.scale, expected.scale) << shown;
    EXPECT_EQ(got.fullscreen, expected.fullscreen) << shown;
    EXPECT_EQ(got.drawing, expected.drawing) << shown;
    EXPECT_EQ(got.skip_launcher, expected.skip_launcher) << shown;
    EXPECT_EQ(got.renderer, expected.renderer) << shown;
    EXPECT_EQ(got.language, expected.language) << shown;
    EXPECT_EQ(got.switches, expected.switches) << shown;
    EXPECT_EQ(got.mods, expected.mods) << shown;
  }
}

TEST_F(Settings, HotkeyLinesOfTheSettingsFileApply) {
  const std::string h(settings_header);
  // Called for its effect on the hotkeys of the process; the options it returns don't hold them.
  // Key names are read in either case, and the first binding is stats, the second fullscreen.
  applied(h + "hotkey.stats=f5\nhotkey.fullscreen = Q\n");
  EXPECT_EQ(get_hotkeys(), (HotkeyBindings{0x4000003E, 'q'}));

  store_hotkeys({});
  write_file(settings_file(), h + "scale=2\r\nhotkey.fullscreen=F10\r\nHotkey.stats=F1\n");
  load_hotkeys_from_settings(pref);
  // Fullscreen takes F10, the default key of stats, so stats gets F11, which fullscreen gave up:
  // no key serves two actions. "Hotkey.stats" is ignored for its capital letter.
  EXPECT_EQ(get_hotkeys(), (HotkeyBindings{0x40000044, 0x40000043}));
}

TEST_F(Settings, LegacyLauncherIniWhenThereIsNoSettingsFile) {
  write_file(pref / "launcher.ini", "scale=2\nskip_launcher=1\nhotkey.stats=none\n");  // needs no header
  LaunchOptions options;
  apply_settings_file(plain_description(), options, pref);
  EXPECT_EQ(options.scale, 2u);
  EXPECT_TRUE(options.skip_launcher);
  // "none" is stored as key 0, an action without a key.
  EXPECT_EQ(get_hotkeys()[hotkey_stats], 0u);

  // Back to the defaults first, so that the 0 below has to come from this second way of reading
  // the file.
  store_hotkeys({});
  load_hotkeys_from_settings(pref);
  EXPECT_EQ(get_hotkeys()[hotkey_stats], 0u);

  // Without SDL's folder there is no legacy file.
  store_hotkeys({});
  load_hotkeys_from_settings(std::nullopt);
  EXPECT_EQ(get_hotkeys()[hotkey_stats], 0x40000043u);

  // Our own settings file comes first.
  write_file(settings_file(), std::string(settings_header) + "scale=5\n");
  LaunchOptions again;
  apply_settings_file(plain_description(), again, pref);
  EXPECT_EQ(again.scale, 5u);
  // The legacy file still says skip_launcher=1. That it has no effect shows that one file is used
  // whole and the two aren't merged.
  EXPECT_FALSE(again.skip_launcher);
}

// The XDG mode's settings file holds the header alone until the first save:
// "settings.ini" beside it, else the legacy "launcher.ini" in SDL's folder,
// gives the settings meanwhile.
TEST_F(Settings, AHeaderAloneGivesWayToTheOtherSettingsFiles) {
  write_file(pref / "launcher.ini", "scale=2\n");
  ASSERT_EQ(load_settings_location(plain_description(), true), std::nullopt);
  ASSERT_EQ(file_text(config() / settings_file_name()), std::string(settings_header));
  // Starts from fresh options each time, so a scale from the file read before can't pass for the
  // result.
  const auto scale_applied = [&] {
    LaunchOptions options;
    apply_settings_file(plain_description(), options, pref);
    return options.scale;
  };
  EXPECT_EQ(scale_applied(), 2u);
  write_file(config() / "settings.ini", std::string(settings_header) + "scale=5\n");
  EXPECT_EQ(scale_applied(), 5u);
  // A single setting below the header is enough for the main file to count again, before both
  // others.
  write_file(config() / settings_file_name(), std::string(settings_header) + "scale=1\n");
  EXPECT_EQ(scale_applied(), 1u);
}

// Run from its build folder (the build's marker beside it), the program keeps
// its files in the XDG folders unasked; the settings it kept beside itself
// before count until the first save, which goes to the XDG folders whatever
// the choice, and they are never changed. Elsewhere, as ever: beside the
// program unless asked, and then the files beside it don't count.
TEST_F(Settings, ABuildFolderKeepsTheSettingsInTheXdgFolders) {
  const std::string beside = std::string(settings_header) + "scale=2\nskip_launcher=1\n";
  struct Case {
    bool marker, xdg_given;
    // What is expected: whether XDG mode is on, and whether the settings beside the program still
    // apply.
    bool xdg, beside_read;
  };
  const Case cases[] = {{false, false, false, true}, {false, true, true, false}, {true, false, true, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "marker " << c.marker << ", --xdg " << c.xdg_given);
    set_xdg_mode("Kolv", false);
    std::error_code ignored;
    fs::remove_all(home, ignored);
    fs::remove(program / build_folder_marker, ignored);
    // The marker is empty: its presence counts, not its content.
    if (c.marker) write_file(program / build_folder_marker, "");
    write_file(settings_file(), beside);

    ASSERT_EQ(load_settings_location(plain_description(), c.xdg_given), std::nullopt);
    ASSERT_EQ(settings_location().has_value(), c.xdg);
    LaunchOptions options = read_launch_options(plain_description(), {}, nullptr);
    EXPECT_EQ(options.xdg, c.xdg);
    EXPECT_EQ(options.xdg_for_build_folder, c.marker);
    // Tells the outcomes apart: 2 can only come from the file beside the program, 4 means that it
    // wasn't read.
    options.scale = 4;
    apply_settings_file(plain_description(), options, pref);
    EXPECT_EQ(options.scale, c.beside_read ? 2u : 4u);
    EXPECT_EQ(options.skip_launcher, c.beside_read);
  }

  // Beside the build folder's program, "settings.ini" counts as well.
  fs::remove(settings_file());
  // The last case of the loop leaves the marker in place and XDG mode on, and the rest of the test
  // builds on that. A case added after it would change what is tested here.
  write_file(program / "settings.ini", std::string(settings_header) + "scale=6\n");
  LaunchOptions options = read_launch_options(plain_description(), {}, nullptr);
  apply_settings_file(plain_description(), options, pref);
  EXPECT_EQ(options.scale, 6u);
  // Both files now lie beside the program, with scales 2 and 6, so the save of 5 can be seen to
  // change neither.
  write_file(settings_file(), beside);

  options.scale = 5;
  options.xdg = false;  // the launcher offers no such choice here; the save keeps to the XDG folders all the same
  save_settings(plain_description(), options, pref, writer);
  EXPECT_TRUE(settings_location());
  EXPECT_TRUE(log.empty());
  const std::string saved = file_text(config() / settings_file_name()).value_or("");
  EXPECT_TRUE(saved.starts_with(std::string(settings_header) + "folder=")) << saved;
  EXPECT_NE(saved.find("\nscale=5\n"), std::string::npos) << saved;
  EXPECT_EQ(file_text(settings_file()), beside);
  EXPECT_EQ(file_text(program / "settings.ini"), std::string(settings_header) + "scale=6\n");
  LaunchOptions again;
  apply_settings_file(plain_description(), again, pref);
  EXPECT_EQ(again.scale, 5u);
  // The old file beside the program says skip_launcher=1, but after the first save the XDG file
  // holds settings of its own and the old one no longer counts.
  EXPECT_FALSE(again.skip_launcher);

  // Without the XDG folders the files stay beside the program, start-up is
  // told why, and the launcher's row may be changed as anywhere else.
  set_xdg_mode("Kolv", false);
  env.unset("HOME");
  EXPECT_EQ(load_settings_location(plain_description(), false),
            "HOME isn't an absolute path, so the XDG folders aren't known");
  EXPECT_FALSE(settings_location());
  // The marker is still there, so the flag tells that the build folder really put the files in the
  // XDG folders, not merely that this is a build folder.
  EXPECT_FALSE(read_launch_options(plain_description(), {}, nullptr).xdg_for_build_folder);
}

TEST_F(Settings, WrittenTextInItsOrder) {
  fs::create_directories(root / "game");
  LaunchOptions options;
  // Written without the "..", so the saved path doesn't depend on how the folder was reached.
  options.folder = root / "game" / ".." / "game";
  // A disc image that doesn't exist is saved all the same.
  options.disc = root / "missing.iso";
  options.scale = 2;
  options.renderer = 1;
  // Beyond the two languages of the description, so no language line is written.
  options.language = 7;
  options.switches = {true, false};
  options.mods = {0, 1};
  options.skip_launcher = true;
  set_hotkey(hotkey_stats, 'p');
  EXPECT_EQ(settings_text(description_with_lists(), options),
            "; Launcher settings for this recompiled game\n"
            "folder=" + (root / "game").string() + "\n"
            "scale=2\n"
            "fullscreen=0\n"
            "disc=" + (root / "missing.iso").string() + "\n"
            "drawing=card\n"
            "renderer=Software\n"
            "--nosound=1\n"
            "--cheat=0\n"
            "mod.x=0\n"
            "mod.y=1\n"
            "skip_launcher=1\n"
            "hotkey.stats=P\n"
            "hotkey.fullscreen=F11\n");

  // A path with a line break can't be stored: its rest would become a line of its own.
  options.folder = "/x\nskip_launcher=0";
  options.disc = "/d\r.iso";
  const std::string text = settings_text(plain_description(), options);
  // The folder line stays, with an empty value, while the disc line is left out altogether.
  EXPECT_NE(text.find("\nfolder=\nscale=2\n"), std::string::npos) << text;
  EXPECT_EQ(text.find("disc="), std::string::npos) << text;
  // skip_launcher is true in the options, so a "skip_launcher=0" could only come from the rest of
  // the folder's path.
  EXPECT_EQ(text.find("skip_launcher=0"), std::string::npos) << text;
}

TEST_F(Settings, SavedSettingsReadBackTheSame) {
  // Folder and disc image are really there, since a missing folder would come back as
  // saved_folder_gone.
  fs::create_directories(root / "game");
  write_file(root / "kolv.iso", "");
  LaunchOptions saved;
  saved.folder = root / "game";
  saved.disc = root / "kolv.iso";
  saved.scale = 5;
  saved.fullscreen = true;
  saved.drawing = true;
  saved.renderer = 1;
  saved.language = 0;
  saved.switches = {false, true};
  saved.mods = {1, 0};
  saved.skip_launcher = true;
  set_hotkey(hotkey_fullscreen, 0x4000004a);
  set_hotkey(hotkey_stats, 0);
  save_settings(description_with_lists(), saved, pref, writer);
  EXPECT_TRUE(log.empty());
  // A save writes a temporary file and renames it over the target. If the name were left over, it
  // would be listed here.
  EXPECT_EQ(folder_entries(program), std::vector<std::string>{settings_file_name()});  // no temporary file left

  // The hotkeys are shared by the process, so without this the saved ones would still be in place
  // and the comparison at the end would prove nothing.
  store_hotkeys({});
  LaunchOptions loaded;
  loaded.switches = {false, false};
  // The opposite of the saved mods, so both lines have to be read. The vectors need their full
  // size before the file is applied.
  loaded.mods = {0, 1};
  apply_settings_file(description_with_lists(), loaded, pref);
  EXPECT_EQ(loaded.folder, saved.folder);
  EXPECT_EQ(loaded.disc, saved.disc);
  EXPECT_EQ(loaded.scale, saved.scale);
  EXPECT_EQ(loaded.fullscreen, saved.fullscreen);
  EXPECT_EQ(loaded.drawing, saved.drawing);
  EXPECT_EQ(loaded.renderer, saved.renderer);
  EXPECT_EQ(loaded.language, saved.language);
  EXPECT_EQ(loaded.switches, saved.switches);
  EXPECT_EQ(loaded.mods, saved.mods);
  EXPECT_EQ(loaded.skip_launcher, saved.skip_launcher);
  EXPECT_EQ(get_hotkeys(), (HotkeyBindings{0, 0x4000004a}));
}

TEST_F(Settings, SavingBesideSomeoneElsesFileGoesToLauncherIni) {
  write_file(settings_file(), "their own file\n");
  LaunchOptions options;
  options.scale = 2;
  save_settings(plain_description(), options, pref, writer);
  EXPECT_EQ(file_text(settings_file()), "their own file\n");
  // The legacy file gets the same text, header included, although reading it doesn't require one.
  EXPECT_EQ(file_text(pref / "launcher.ini"), settings_text(plain_description(), options));

  // With no legacy folder either, nothing is written.
  fs::remove(pref / "launcher.ini");
  save_settings(plain_description(), options, std::nullopt, writer);
  EXPECT_FALSE(fs::exists(pref / "launcher.ini"));
}

TEST_F(Settings, SavingWithAnotherXdgChoiceMovesTheFiles) {
  LaunchOptions options;
  options.xdg = true;
  options.scale = 6;
  // The mode is switched before the text is written, so this first save already lands in the new
  // place.
  save_settings(plain_description(), options, pref, writer);
  EXPECT_EQ(log, std::vector<std::string>{"launcher: files kept in the XDG folders"});
  ASSERT_TRUE(settings_location());
  EXPECT_EQ(file_text(config() / settings_file_name()), settings_text(plain_description(), options));
  EXPECT_FALSE(fs::exists(settings_file()));

  options.xdg = false;
  save_settings(plain_description(), options, pref, writer);
  EXPECT_EQ(log.back(), "launcher: files kept beside the program");
  EXPECT_FALSE(settings_location());
  // Going back removes the XDG settings file and the folder it leaves empty, and the save then
  // writes beside the program.
  EXPECT_FALSE(fs::exists(config()));
  EXPECT_TRUE(fs::exists(settings_file()));
}

TEST_F(Settings, AFailedWriteLeavesTheTargetAsItWas) {
  // Renaming over a folder fails after the temporary file was written.
  fs::create_directories(root / "target.ini" / "inside");
  // rename can't put a file over a folder, so this fails at the last step, with the temporary file
  // already written. The listing below shows that it was cleaned up.
  EXPECT_EQ(write_settings_file(root / "target.ini", "scale=2\n"), "Is a directory");
  EXPECT_TRUE(fs::is_directory(root / "target.ini" / "inside"));
  EXPECT_EQ(folder_entries(root), (std::vector<std::string>{"home", "pref", "program", "target.ini"}));

  // A missing parent folder is reported and not created.
  EXPECT_EQ(write_settings_file(root / "missing" / "target.ini", "scale=2\n"), "No such file or directory");

  write_file(root / "old.ini", "old");
  EXPECT_EQ(write_settings_file(root / "old.ini", "new"), std::nullopt);
  EXPECT_EQ(file_text(root / "old.ini"), "new");
}

// The process id of a process that has ended and been reaped.
pid_t ended_process() {
  const pid_t child = ::fork();
  // _exit leaves at once, without running exit handlers or flushing output buffers that the child
  // has copied from the test program.
  if (child == 0) ::_exit(0);
  ::waitpid(child, nullptr, 0);
  // Given back only after waitpid: until it is reaped, an ended child still has its process id and
  // would look like one that exists.
  return child;
}

// The name a save by that process writes first.
std::string temporary_of(const std::string& name, pid_t pid) {
  // For "old.ini" and process 1234 this gives ".old.ini.1234.tmp". The process id keeps saves of
  // two running programs apart and tells a later one whether the writer still runs.
  return "." + name + "." + std::to_string(pid) + ".tmp";
}

// A save that doesn't go through: the old file stays whole, the run log says
// where and why, and the launcher is told. "launcher.ini" saves the choices
// only where the next start reads it, that is while the settings file holds
// none.
TEST_F(Settings, ASaveThatFailsIsSaidAndLeavesTheOldFileWhole) {
  const std::string old_text = std::string(settings_header) + "scale=5\n";
  // A folder in the temporary file's place: the write can't begin.
  const fs::path blocker = program / temporary_of(settings_file_name(), ::getpid());
  LaunchOptions options;
  options.scale = 2;
  const std::string reason = "Is a directory";
  const std::string logged = "launcher: the settings couldn't be saved to " + settings_file().string() + " (" +
                             reason + ")";
  struct Case {
    const char* what;
    std::optional<std::string> old_file;
    bool legacy_folder;
    bool fails;
  };
  // What counts is where the next start would read. If the old file holds choices, "launcher.ini"
  // isn't looked at, so writing it doesn't make the save a success. If the old file is missing or
  // has the header alone, "launcher.ini" is read and carries the new choices.
  const Case cases[] = {
      {"choices in the old file, launcher.ini written but not read", old_text, true, true},
      {"choices in the old file, no launcher.ini", old_text, false, true},
      {"no old file, launcher.ini read in its place", std::nullopt, true, false},
      {"the header alone, launcher.ini read in its place", std::string(settings_header), true, false},
      {"no old file, no launcher.ini", std::nullopt, false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    log.clear();
    std::error_code ignored;
    fs::remove(settings_file(), ignored);
    fs::remove(pref / "launcher.ini", ignored);
    if (c.old_file) write_file(settings_file(), *c.old_file);
    fs::create_directories(blocker);
    const auto failure = save_settings(plain_description(), options, c.legacy_folder ? std::optional(pref) : std::nullopt,
                                       writer);
    // Taken away before the listing of the folder below, which would otherwise include it.
    fs::remove(blocker);
    EXPECT_EQ(file_text(settings_file()), c.old_file);
    if (!c.fails) {
      EXPECT_EQ(failure, std::nullopt);
      EXPECT_TRUE(log.empty());
      LaunchOptions loaded;
      apply_settings_file(plain_description(), loaded, pref);
      // No failure was reported, so the next start must find the new scale, which it does through
      // "launcher.ini".
      EXPECT_EQ(loaded.scale, 2u);
      continue;
    }
    ASSERT_TRUE(failure);
    // The failure names the settings file, even in the case where "launcher.ini" could be written.
    EXPECT_EQ(failure->path, settings_file());
    EXPECT_EQ(failure->reason, reason);
    EXPECT_EQ(log, std::vector<std::string>{logged});
    EXPECT_EQ(folder_entries(program), c.old_file ? std::vector<std::string>{settings_file_name()}
                                                  : std::vector<std::string>{});
  }

  // Someone else's file under the settings file's name, and no SDL for "launcher.ini".
  write_file(settings_file(), "their own file\n");
  log.clear();
  const auto taken = save_settings(plain_description(), options, std::nullopt, writer);
  ASSERT_TRUE(taken);
  EXPECT_EQ(taken->path, settings_file());
  EXPECT_EQ(taken->reason, "the name is taken by a file of another program");
  EXPECT_EQ(log, std::vector<std::string>{"launcher: the settings couldn't be saved to " + settings_file().string() +
                                          " (the name is taken by a file of another program)"});
  EXPECT_EQ(file_text(settings_file()), "their own file\n");
}

// A file-size limit stops the write part-way, as a full disk does.
TEST_F(Settings, ASaveCutShortKeepsTheOldFile) {
  const std::string old_text = std::string(settings_header) + "scale=5\n";
  write_file(settings_file(), old_text);
  // In a child, since a signal setting and a file-size limit hold for the whole process and would
  // hamper the tests that follow.
  const auto result = testing::run_in_child(root, [&] {
    // By default this signal ends the process. Ignored, it lets the write fail with EFBIG, "File
    // too large", so the save can report it.
    std::signal(SIGXFSZ, SIG_IGN);
    // The header takes 45 bytes, so the limit of 50 falls inside the folder line: the start of the
    // text fits and the rest doesn't.
    const rlimit limit{50, 50};
    setrlimit(RLIMIT_FSIZE, &limit);
    LaunchOptions options;
    options.scale = 2;
    // An empty writer is passed, so the save also has to manage without a run log.
    const auto failure = save_settings(plain_description(), options, std::nullopt, {});
    std::printf("%s", failure ? failure->reason.c_str() : "saved");
    return 0;
  });
  EXPECT_EQ(result.out, "File too large");
  EXPECT_EQ(file_text(settings_file()), old_text);
  EXPECT_EQ(folder_entries(program), std::vector<std::string>{settings_file_name()});
}

// The hotkeys set in the launcher, saved as the player quits: a save that
// doesn't go through says so on standard error (the launcher has closed)
// and in the run log, once, and the old file stays whole.
TEST_F(Settings, HotkeysThatCantBeSavedAreSaidAndLeaveTheOldFileWhole) {
  const std::string old_text = std::string(settings_header) + "scale=5\nhotkey.stats=F5\n";
  const auto said = [&](const std::string& reason) {
    return "warning: the hotkeys you set couldn't be saved to " + settings_file().string() + " (" + reason +
           "); the next start has the hotkeys as before";
  };

  // A folder in the temporary file's place: the write can't begin.
  write_file(settings_file(), old_text);
  set_hotkey(hotkey_stats, 'p');
  const fs::path blocker = program / temporary_of(settings_file_name(), ::getpid());
  fs::create_directories(blocker);
  ::testing::internal::CaptureStderr();
  const auto blocked = save_hotkeys(pref, writer);
  const std::string err = ::testing::internal::GetCapturedStderr();
  fs::remove(blocker);
  ASSERT_TRUE(blocked);
  EXPECT_EQ(blocked->reason, "Is a directory");
  // The same sentence goes to both places, but on standard error it ends with a line break. The
  // log comparison below also shows that it is said once.
  EXPECT_EQ(err, said("Is a directory") + "\n");
  EXPECT_EQ(log, std::vector<std::string>{said("Is a directory")});
  EXPECT_EQ(file_text(settings_file()), old_text);

  // A folder that can't be written to, for a player who isn't the super-user.
  fs::permissions(root, fs::perms(0755));
  fs::permissions(program, fs::perms(0555));
  const auto result = testing::run_in_child(root, [&] {
    // The super-user may write whatever the permissions say, so the child gives that up. The group
    // goes first, as after setuid it could no longer be changed. Exit code 3 tells a failed change
    // from 1, a save that went through against expectation.
    if (::geteuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0)) return 3;
    // The child has its own copy of the fixture's log, which the parent wouldn't see change, so
    // the lines go to standard output instead. The precision is needed because a string_view
    // needn't end in a zero byte.
    const auto failure = save_hotkeys(std::nullopt, [](std::string_view line) {
      std::printf("%.*s\n", static_cast<int>(line.size()), line.data());
    });
    return failure ? 0 : 1;
  });
  // Restored before the checks, for the save below and so that TearDown can delete what is inside.
  fs::permissions(program, fs::perms(0755));
  EXPECT_EQ(result.exit_code, 0);
  EXPECT_EQ(result.err, said("Permission denied") + "\n");
  EXPECT_EQ(result.out, said("Permission denied") + "\n");
  EXPECT_EQ(file_text(settings_file()), old_text);
  EXPECT_EQ(folder_entries(program), std::vector<std::string>{settings_file_name()});

  // Once the folder takes it, the new keys are saved and nothing is said.
  log.clear();
  ::testing::internal::CaptureStderr();
  EXPECT_EQ(save_hotkeys(pref, writer), std::nullopt);
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
  EXPECT_TRUE(log.empty());
  // Only the hotkey lines are replaced or added: scale=5 stays although no options were passed.
  // Fullscreen is written too, with its default key.
  EXPECT_EQ(file_text(settings_file()),
            std::string(settings_header) + "scale=5\nhotkey.stats=P\nhotkey.fullscreen=F11\n");
}

// What saves killed part-way left goes when the settings are next read or
// written: the temporaries of processes that have ended, beside the settings
// file and "launcher.ini". Those of running processes, this one's own, and
// any other file stay.
TEST_F(Settings, LeftoversOfKilledSavesAreRemovedAtTheNextUse) {
  const pid_t ended = ended_process(), other_ended = ended_process();
  const std::string name = settings_file_name();
  // Each name misses by one thing: three belong to running processes (this one, its parent,
  // process 1), one has letters in the id, one has no id, one goes on after ".tmp", and one is the
  // temporary of another file.
  const std::vector<std::string> kept = {
      temporary_of(name, ::getpid()), temporary_of(name, ::getppid()),
      temporary_of(name, 1),          "." + name + ".12ab.tmp",
      "." + name + "..tmp",           "." + name + "." + std::to_string(ended) + ".tmp.old",
      temporary_of("other.ini", ended),
  };
  const auto put_leftovers = [&] {
    for (const std::string& file : kept) write_file(program / file, "kept");
    write_file(program / temporary_of(name, ended), "left by a kill");
    write_file(program / temporary_of(name, other_ended), "left by a kill");
    write_file(pref / temporary_of("launcher.ini", ended), "left by a kill");
    fs::create_directories(program / temporary_of(name, other_ended + 1000000));  // not a file
  };
  // The folder with a matching name is expected to stay, as only files are removed. Sorted because
  // folder_entries sorts.
  std::vector<std::string> expected = kept;
  expected.push_back(temporary_of(name, other_ended + 1000000));
  std::sort(expected.begin(), expected.end());

  // Reading has to come first: the saving round changes the expected list for good.
  for (const bool by_saving : {false, true}) {
    SCOPED_TRACE(by_saving ? "saved" : "read");
    fs::remove(settings_file());
    put_leftovers();
    if (by_saving) {
      EXPECT_EQ(save_settings(plain_description(), LaunchOptions{}, pref, writer), std::nullopt);
      // This process's own temporary name is the one the save wrote and renamed.
      std::erase(expected, temporary_of(name, ::getpid()));
      // The settings file itself appears only in this round; reading creates none.
      expected.push_back(name);
      std::sort(expected.begin(), expected.end());
    } else {
      LaunchOptions options;
      apply_settings_file(plain_description(), options, pref);
    }
    EXPECT_EQ(folder_entries(program), expected);
    // The leftover of "launcher.ini" goes in both rounds, although neither of them writes that
    // file.
    EXPECT_TRUE(folder_entries(pref).empty());
  }

  // A write elsewhere clears its own folder's leftovers of that name.
  write_file(root / temporary_of("target.ini", ended), "left by a kill");
  EXPECT_EQ(write_settings_file(root / "target.ini", "scale=2\n"), std::nullopt);
  EXPECT_FALSE(fs::exists(root / temporary_of("target.ini", ended)));
}

TEST_F(Settings, DisplayPaths) {
  fs::create_directories(root / "a" / "b");
  fs::create_directory_symlink(root / "a" / "b", root / "link");
  // The link is followed before ".." is applied: link leads to a/b, its parent is a, and b below
  // that is a/b. Dropping "link/.." as mere text would give a "b" directly below root, which
  // doesn't exist.
  EXPECT_EQ(absolute_display_path(root / "link" / ".." / "b"), (root / "a" / "b").string());
  // A path that doesn't exist is still shown. The byte that isn't UTF-8 becomes U+FFFD, the
  // replacement character, whose three bytes are EF BF BD.
  EXPECT_EQ(absolute_display_path("/no/such/\xff"), "/no/such/\xEF\xBF\xBD");
}

}  // namespace
}  // namespace recomp
