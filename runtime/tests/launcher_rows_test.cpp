// The launcher's list screens: the rows a description and a folder give, the
// values they show and how steps change them, the geometry shared by drawing
// and the pointer, the cutting of long texts, the folder's verdict, and one
// drawn frame on the SDL3 stand-in.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game_files_fixture.h"
#include "host/launcher/folder_verdict.h"
#include "host/launcher/launcher_rows.h"
#include "host/launcher/launcher_screen.h"
#include "host/launcher/settings.h"
#include "launcher_test_support.h"
#include "scoped_environment.h"

namespace recomp {
namespace {

namespace fs = std::filesystem;
using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using testing::put_file;
using testing::TempFolder;
using testing::TestGame;
using testing::write_disc;
using enum RowKind;

std::vector<RowKind> kinds(const std::vector<LauncherRow>& rows) {
  std::vector<RowKind> out;
  for (const LauncherRow& row : rows) out.push_back(row.kind);
  return out;
}

// A description with every list the rows read.
struct FullDescription {
  CommandChoice renderers[2] = {{"-glide", "Glide"}, {"-soft", "Software"}};
  CommandChoice languages[2] = {{"-en", "English"}, {"-de", "Deutsch"}};
  GuestSwitch switches[2] = {{"--fast", 0x1000, "Fast start"}, {"--cheat", 0x1004, "Cheats"}};
  ModDescriptor mods[3] = {{"mouse", "Smooth mouse", true, true},
                           {"zoom", "Zoom", false, false},
                           {"hud", "Big HUD", false, true}};
  ProgramDescription description{};
  FullDescription() {
    description.title = "Kolv";
    description.renderers = renderers;
    description.languages = languages;
    description.switches = switches;
    description.mods = mods;
  }
  LaunchOptions options() const {
    LaunchOptions o;
    o.switches = {false, true};
    o.mods = {1, 0, 1};
    return o;
  }
};

TEST(LauncherRows, AnEmptyDescriptionGivesTheFixedRows) {
  const ProgramDescription description{};
  EXPECT_THAT(kinds(build_launcher_rows(description, "/nowhere", false)),
              ElementsAre(Folder, File, Display, SkipLauncher, Hotkeys, Advanced, Start, Quit));
  EXPECT_THAT(kinds(build_launcher_rows(description, "/nowhere", true)), ElementsAre(Files, Back));
}

TEST(LauncherRows, ListsOfTheDescriptionAddTheirRows) {
  FullDescription full;
  const auto main = build_launcher_rows(full.description, "/nowhere", false);
  EXPECT_THAT(kinds(main), ElementsAre(Folder, File, Scale, Display, Language, Switch, Switch, Mod, Mod,
                                       SkipLauncher, Hotkeys, Advanced, Start, Quit));
  EXPECT_EQ(main[6], (LauncherRow{Switch, 1}));
  EXPECT_EQ(main[8], (LauncherRow{Mod, 2}));
  const auto advanced = build_launcher_rows(full.description, "/nowhere", true);
  EXPECT_THAT(kinds(advanced), ElementsAre(Drawing, Renderer, Mod, Files, Back));
  EXPECT_EQ(advanced[2], (LauncherRow{Mod, 1}));
  EXPECT_EQ(row_log_name(main[6]), "Switch(1)");
  EXPECT_EQ(row_log_name(advanced[2]), "Mod(1)");
  EXPECT_EQ(row_log_name(main[9]), "SkipLauncher");

  // One renderer named glide: the 3D rows, but no renderer choice; one
  // language: no language row.
  full.description.renderers = std::span(full.renderers, 1);
  full.description.languages = std::span(full.languages, 1);
  EXPECT_THAT(kinds(build_launcher_rows(full.description, "/nowhere", true)), ElementsAre(Drawing, Mod, Files, Back));
  EXPECT_EQ(find_row(main, Start), 12u);
  EXPECT_EQ(find_row(advanced, Start), std::nullopt);
}

TEST(LauncherRows, TheDiscRowComesWithAnInstalledCopy) {
  TempFolder temp;
  TestGame game;
  testing::ScopedEnvironment environment;
  environment.set("APPIMAGE", (temp.path / "kolv.AppImage").string());
  put_file(temp.path / "installed/DRAV.EXE", game.dos_exe);
  put_file(temp.path / "complete/DRAV.EXE", game.dos_exe);
  put_file(temp.path / "complete/Kolv/MAIN.PAC", "main archive");
  EXPECT_THAT(kinds(build_launcher_rows(game.description, temp.path / "installed", false)),
              ElementsAre(Folder, File, Disc, Display, SkipLauncher, Hotkeys, Advanced, Start, Quit));
  EXPECT_THAT(kinds(build_launcher_rows(game.description, temp.path / "complete", false)),
              ElementsAre(Folder, File, Display, SkipLauncher, Hotkeys, Advanced, Start, Quit));
  EXPECT_TRUE(installed_copy_cached(game.description, temp.path / "installed"));
  // Remembered for the same path, asked again for another.
  fs::remove_all(temp.path / "installed");
  EXPECT_TRUE(installed_copy_cached(game.description, temp.path / "installed"));
  EXPECT_FALSE(installed_copy_cached(game.description, temp.path / "complete"));
  EXPECT_FALSE(installed_copy_cached(game.description, temp.path / "installed"));
}

TEST(LauncherValues, EachValueRowShowsItsOption) {
  FullDescription full;
  LaunchOptions o = full.options();
  o.scale = 3;
  const auto value = [&](LauncherRow row) { return launcher_value_text(full.description, row, o); };
  EXPECT_EQ(value({Scale}), "< 1920 x 1440 >");
  EXPECT_EQ(value({Drawing}), "< GPU (OpenGL) >");
  EXPECT_EQ(value({Display}), "< Window >");
  EXPECT_EQ(value({Renderer}), "< Glide >");
  EXPECT_EQ(value({Language}), "< English >");
  EXPECT_EQ(value({Switch, 0}), "< Off >");
  EXPECT_EQ(value({Switch, 1}), "< On >");
  EXPECT_EQ(value({Mod, 1}), "< Off >");
  EXPECT_EQ(value({Files}), "< Beside program >");
  EXPECT_EQ(value({SkipLauncher}), "< Off >");
  for (RowKind kind : {Folder, File, Disc, Hotkeys, Advanced, Back, Start, Quit}) EXPECT_EQ(value({kind}), std::nullopt);

  o.drawing = o.fullscreen = o.xdg = o.skip_launcher = true;
  o.language = 1;
  EXPECT_EQ(value({Drawing}), "< CPU >");
  EXPECT_EQ(value({Display}), "< Fullscreen >");
  EXPECT_EQ(value({Files}), "< Home (XDG) >");
  o.xdg_for_build_folder = true;  // no other place to step to
  EXPECT_EQ(value({Files}), "Home (XDG)");
  EXPECT_EQ(value({SkipLauncher}), "< On >");
  EXPECT_EQ(value({Language}), "< Deutsch >");
  o.language = 2;
  EXPECT_EQ(value({Language}), std::nullopt);

  o.renderer = 1;  // "Software"
  EXPECT_TRUE(renderer_is_software(full.description.renderers, 1));
  EXPECT_EQ(value({Scale}), std::nullopt);
  EXPECT_EQ(value({Drawing}), std::nullopt);
  EXPECT_EQ(value({Renderer}), "< Software >");
  o.renderer = 5;
  EXPECT_EQ(value({Renderer}), std::nullopt);
  EXPECT_FALSE(renderer_is_software(full.description.renderers, 5));
}

TEST(LauncherValues, StepsChangeOptionsAndWrapAround) {
  FullDescription full;
  struct Case {
    LauncherRow row;
    int step;
    u32 scale_before, scale_after;
  };
  const Case scales[] = {{{Scale}, 1, 6, 1}, {{Scale}, -1, 1, 6}, {{Scale}, 0, 3, 4}, {{Scale}, -1, 3, 2}};
  for (const Case& c : scales) {
    LaunchOptions o = full.options();
    o.scale = c.scale_before;
    change_launcher_value(full.description, c.row, o, c.step, true);
    EXPECT_EQ(o.scale, c.scale_after) << c.scale_before << " " << c.step;
  }

  LaunchOptions o = full.options();
  for (int step : {-1, 0, 1}) {
    const LaunchOptions before = o;
    change_launcher_value(full.description, {Drawing}, o, step, true);
    change_launcher_value(full.description, {Display}, o, step, true);
    change_launcher_value(full.description, {Files}, o, step, true);
    change_launcher_value(full.description, {Switch, 0}, o, step, true);
    change_launcher_value(full.description, {Mod, 0}, o, step, true);
    EXPECT_NE(o.drawing, before.drawing);
    EXPECT_NE(o.fullscreen, before.fullscreen);
    EXPECT_NE(o.xdg, before.xdg);
    EXPECT_NE(o.switches[0], before.switches[0]);
    EXPECT_NE(o.mods[0], before.mods[0]);
  }
  // Run from its build folder, the program keeps its files in the XDG folders.
  o.xdg = o.xdg_for_build_folder = true;
  for (int step : {-1, 0, 1}) change_launcher_value(full.description, {Files}, o, step, true);
  EXPECT_TRUE(o.xdg);
  o.renderer = 0;
  change_launcher_value(full.description, {Renderer}, o, -1, true);
  EXPECT_EQ(o.renderer, 1u);  // from the first to the last
  change_launcher_value(full.description, {Renderer}, o, 0, true);
  EXPECT_EQ(o.renderer, 0u);
  change_launcher_value(full.description, {Language}, o, 1, true);
  EXPECT_EQ(o.language, 1u);

  // With the software renderer the 3D rows stay as they are.
  o.renderer = 1;
  o.scale = 3;
  const bool drawing = o.drawing;
  for (int step : {-1, 0}) {
    change_launcher_value(full.description, {Scale}, o, step, true);
    change_launcher_value(full.description, {Drawing}, o, step, true);
  }
  EXPECT_EQ(o.scale, 3u);
  EXPECT_EQ(o.drawing, drawing);

  // Skipping changes only while the folder checks out.
  o.skip_launcher = true;
  change_launcher_value(full.description, {SkipLauncher}, o, 0, false);
  EXPECT_TRUE(o.skip_launcher);
  change_launcher_value(full.description, {SkipLauncher}, o, 0, true);
  EXPECT_FALSE(o.skip_launcher);
}

TEST(LauncherGeometry, RowsShareTheSpaceBelowTheHeader) {
  const LauncherRowBox header = launcher_row_box(0, 8, false);
  EXPECT_EQ(header.box.x, 12);
  EXPECT_EQ(header.box.y, 34);
  EXPECT_EQ(header.box.w, 296);
  EXPECT_EQ(header.box.h, 46);
  const float pitch = 124.0f / 7.0f;
  const LauncherRowBox last = launcher_row_box(7, 8, false);
  EXPECT_FLOAT_EQ(last.box.y, 86 + 6 * pitch);
  EXPECT_FLOAT_EQ(last.box.h, pitch - pitch / 10);
  EXPECT_FLOAT_EQ(last.text_y, last.box.y + (last.box.h - 8) / 2);
  // Few rows are 20 apart and 18 high; the advanced screen has no header row.
  const LauncherRowBox back = launcher_row_box(1, 2, true);
  EXPECT_EQ(back.box.y, 106);
  EXPECT_EQ(back.box.h, 18);
  EXPECT_EQ(back.text_y, 111);
  // Many rows: at least one unit apart.
  EXPECT_FLOAT_EQ(launcher_row_box(1, 200, true).box.y, 86 + 124.0f / 200);
  EXPECT_FLOAT_EQ(launcher_row_box(1, 200, true).box.h, 124.0f / 200 - 1);
}

TEST(LauncherGeometry, ThePointerFindsRowsAndArrows) {
  struct Case {
    float x, y;
    std::optional<std::size_t> row;
  };
  const Case cases[] = {{12, 34, 0}, {307.9f, 79.9f, 0}, {100, 80, std::nullopt}, {100, 86, 1},
                        {11.9f, 50, std::nullopt}, {308, 50, std::nullopt}, {100, 101, 1}, {100, 210, std::nullopt}};
  for (const Case& c : cases) EXPECT_EQ(launcher_row_at(c.x, c.y, 8, false), c.row) << c.x << "," << c.y;
  EXPECT_EQ(launcher_row_at(100, 86, 2, true), 0u);

  const std::optional<std::string> fullscreen = "< Fullscreen >";  // starts at 192
  EXPECT_EQ(right_aligned_x(*fullscreen), 192);
  struct Step {
    float x;
    int step;
  };
  for (const Step& s : {Step{183.9f, 0}, Step{184, -1}, Step{203.9f, -1}, Step{204, 0}, Step{291.9f, 0},
                        Step{292, 1}, Step{307, 1}})
    EXPECT_EQ(launcher_step_at(s.x, fullscreen), s.step) << s.x;
  EXPECT_EQ(launcher_step_at(300, std::nullopt), 0);
  // A long value whose left arrow reaches the right one's zone: left wins.
  EXPECT_EQ(launcher_step_at(295, std::string(1, 'x')), -1);
}

// The CD row's two buttons, "Folder..." from 90 and "Image or file..." from
// 174 (its label ending at 304, as a value's does), each 2 units around its
// label; the pointer finds them over the row's whole height.
TEST(LauncherGeometry, ThePointerFindsTheCDRowsButtons) {
  const LauncherRowBox row = launcher_row_box(2, 9, false);
  const sdl3::FRect folder = disc_source_box(DiscSource::folder, row), file = disc_source_box(DiscSource::file, row);
  EXPECT_EQ(folder.x, 90);
  EXPECT_EQ(folder.w, 76);
  EXPECT_EQ(file.x, 174);
  EXPECT_EQ(file.x + 2 + 8 * 16, 304);
  EXPECT_FLOAT_EQ(file.y, row.text_y - 2);
  EXPECT_GE(file.y, row.box.y);
  EXPECT_LE(file.y + file.h, row.box.y + row.box.h);
  struct Case {
    float x, y;
    std::optional<DiscSource> source;
  };
  const float top = row.box.y, bottom = row.box.y + row.box.h;
  const Case cases[] = {{89.9f, top + 5, std::nullopt}, {90, top, DiscSource::folder},
                        {165.9f, bottom - 0.1f, DiscSource::folder}, {166, top + 5, std::nullopt},
                        {174, top + 5, DiscSource::file}, {305.9f, top + 5, DiscSource::file},
                        {306, top + 5, std::nullopt}, {200, top - 0.1f, std::nullopt}, {200, bottom, std::nullopt}};
  for (const Case& c : cases) EXPECT_EQ(disc_source_at(c.x, c.y, row), c.source) << c.x << "," << c.y;
}

TEST(LauncherText, LongTextsAreCutByCharacters) {
  const std::string a48(48, 'a');
  EXPECT_THAT(folder_path_lines(a48), ElementsAre(a48));
  // No separator in reach: 48 and the rest.
  EXPECT_THAT(folder_path_lines(a48 + "b"), ElementsAre(a48, "b"));
  // The highest separator from position 47 down to length - 49.
  const std::string path = "/games/" + std::string(30, 'k') + "/" + std::string(30, 'x');  // 68 characters
  EXPECT_THAT(folder_path_lines(path), ElementsAre("/games/" + std::string(30, 'k') + "/", std::string(30, 'x')));
  const std::string deep = "/" + std::string(10, 'a') + "\\" + std::string(60, 'b');  // none in reach
  EXPECT_THAT(folder_path_lines(deep), ElementsAre(deep.substr(0, 48), deep.substr(48)));
  // Longer than 96: "..." and the last 93, then split.
  std::string long_path;
  for (int i = 0; i < 12; ++i) long_path += "/folder" + std::to_string(10 + i) + "x";  // 120 characters
  ASSERT_EQ(long_path.size(), 120u);
  // 96 characters: only position 47 is in reach, and holds no separator.
  EXPECT_THAT(folder_path_lines(long_path),
              ElementsAre("..." + long_path.substr(27, 45), long_path.substr(72)));
  // A separator above position 47 is out of reach.
  const std::string late = std::string(45, 'a') + "/bbbb/" + std::string(39, 'c');
  EXPECT_THAT(folder_path_lines(late), ElementsAre(std::string(45, 'a') + "/", "bbbb/" + std::string(39, 'c')));
  // Characters, not bytes.
  const std::string wide = std::string(47, 'a') + "\xC3\xA9";
  EXPECT_THAT(folder_path_lines(wide), ElementsAre(wide));

  // The status line keeps its beginning: a longer text is broken at spaces
  // into two small lines, the second cut at the right.
  EXPECT_THAT(status_lines(std::string(36, 'v')), ElementsAre(std::string(36, 'v')));
  EXPECT_THAT(status_lines("Found: Windows 95 release, disc image"),
              ElementsAre("Found: Windows 95 release, disc image"));
  const std::string reason = "No file chooser: File dialog driver unsupported (supported values are zenity and portal)";
  EXPECT_THAT(status_lines(reason), ElementsAre("No file chooser: File dialog driver unsupported",
                                                "(supported values are zenity and portal)"));
  EXPECT_THAT(status_lines(std::string(40, 'a') + " " + std::string(100, 'b')),
              ElementsAre(std::string(40, 'a'), std::string(45, 'b') + "..."));
  EXPECT_THAT(status_lines(std::string(100, 'w')), ElementsAre(std::string(48, 'w'), std::string(45, 'w') + "..."));
  // A path that fits the two lines only when broken there is, before the
  // text is cut: after its last separator or hyphen that leaves the rest
  // room, else after a whole line; a space that does comes first.
  const std::string xdg = "The XDG folder /home/annal/read/xdgro/kolv-nimbel can't be made (Read-only file system)";
  const std::string unpacked = "The disc couldn't be unpacked into /home/spieler/Spiele/kolv/game: Read-only file system";
  const std::string long_name = "The XDG folder /home/sp/" + std::string(30, 'a') + "/kolv can't be made (No space)";
  const std::string spaced = "Not found in /home/spieler/Spiele/Kolv Nimbel/game or in four other places";
  struct Wrap {
    std::string text, first, second;
  };
  for (const Wrap& w : {Wrap{xdg, "The XDG folder /home/annal/read/xdgro/kolv-", "nimbel can't be made (Read-only file system)"},
                        Wrap{unpacked, "The disc couldn't be unpacked into /home/",
                             "spieler/Spiele/kolv/game: Read-only file system"},
                        Wrap{long_name, "The XDG folder /home/sp/" + std::string(24, 'a'),
                             std::string(6, 'a') + "/kolv can't be made (No space)"},
                        Wrap{spaced, "Not found in /home/spieler/Spiele/Kolv", "Nimbel/game or in four other places"}}) {
    EXPECT_THAT(status_lines(w.text), ElementsAre(w.first, w.second));
    EXPECT_TRUE(status_text_fits(w.text)) << w.text;
  }
  // A word without a separator is no path: it isn't broken to fit.
  EXPECT_FALSE(status_text_fits("The XDG folder " + std::string(40, 'r') + " can't be made (Read-only file system)"));
  EXPECT_THAT(status_lines(std::string(30, 'e') + "\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9"),
              ElementsAre(std::string(30, 'e') + "\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9"));
  EXPECT_EQ(cut_disc_name(std::string(28, 'd')), std::string(28, 'd'));
  EXPECT_EQ(cut_disc_name(std::string(25, 'd') + "\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9"), std::string(25, 'd') + "...");
}

// The status line shows a text joined from its lines.
std::string shown_status(std::string_view text) {
  std::string shown;
  for (const std::string& line : status_lines(text)) shown += (shown.empty() ? "" : " ") + line;
  return shown;
}

// Too long for the status line, a text gives up the middle of its paths,
// then of what comes before its reason, and never its end.
TEST(LauncherText, LongStatusTextsKeepTheirReason) {
  std::string deep = "/home/spieler";
  while (deep.size() < 300) deep += "/Spiele Ordner \xC3\xB6/Kolv Nimbel";
  const std::string paths[] = {
      "/home/spieler/Spiele Ordner/Kolv Nimbel",
      "/media/spieler/K\xC3\xB6lv Nimbel Spiele-Sammlung/Strategie/Kolv Nimbel (Deutsche Fassung)",
      "/mnt/" + std::string(200, 'x'),
      deep,
  };
  const std::string reasons[] = {"No space left on device", "Read-only file system", "Permission denied",
                                 "Input/output error"};
  const auto messages = [](const std::string& path, const std::string& reason) {
    return std::vector<std::string>{
        "The disc couldn't be unpacked into " + path + "/game: " + reason,
        "The game couldn't be copied into " + path + "/game: " + reason,
        path + "/Kolv/WINKOLV.EXE can't be read: " + reason,
    };
  };
  for (const std::string& path : paths) {
    for (const std::string& reason : reasons) {
      for (const std::string& message : messages(path, reason)) {
        const std::string fitted = fit_status_text(message, std::vector<std::string>{path});
        EXPECT_TRUE(status_text_fits(fitted)) << fitted;
        EXPECT_EQ(status_text_fits(message), fitted == message) << message;
        const std::string shown = shown_status(fitted);
        EXPECT_TRUE(shown.ends_with(": " + reason)) << shown;
        EXPECT_EQ(shown.substr(0, 5), message.substr(0, 5)) << shown;
        // The path keeps its beginning and its last characters.
        EXPECT_NE(fitted.find(path.substr(0, 4)), std::string::npos) << fitted;
        EXPECT_NE(fitted.find(path.substr(path.size() - 6) + "/"), std::string::npos) << fitted;
        // Without the path known, the text before the reason gives way.
        const std::string blind = fit_status_text(message, {});
        EXPECT_TRUE(status_text_fits(blind)) << blind;
        EXPECT_TRUE(shown_status(blind).ends_with(": " + reason)) << blind;
      }
    }
  }
  // The longest reason unpacking gives, with the longest path: the path is
  // not enough, the words before it give way too.
  const std::string shared = "The disc couldn't be unpacked into " + deep + "/game: its files share more bytes than "
                             "the image holds";
  const std::string shown_shared = shown_status(fit_status_text(shared, std::vector<std::string>{deep}));
  EXPECT_TRUE(shown_shared.starts_with("The disc")) << shown_shared;
  EXPECT_TRUE(shown_shared.ends_with("/game: its files share more bytes than the image holds")) << shown_shared;
  // A reason given first keeps it when the path after it is cut.
  const std::string disc = "Not Kolv's DOS disc: " + deep + "/kolv.iso";
  const std::string fitted = fit_status_text(disc, std::vector<std::string>{deep + "/kolv.iso"});
  EXPECT_TRUE(status_text_fits(fitted));
  EXPECT_TRUE(fitted.starts_with("Not Kolv's DOS disc: /hom")) << fitted;
  EXPECT_TRUE(fitted.ends_with("/kolv.iso")) << fitted;
  // A text that fits stays as it is, however its paths are named.
  EXPECT_EQ(fit_status_text("Game files not found", std::vector<std::string>{"files"}), "Game files not found");
  EXPECT_TRUE(status_text_fits(std::string(200, 'w')) == false);
  EXPECT_TRUE(status_text_fits(fit_status_text(std::string(200, 'w'), {})));
}

// A text with two long paths: the one named first gives way first, so that
// the one named later, where the text sends the player, stays whole when
// that is enough, whichever order they are known in.
TEST(LauncherText, OfTwoPathsTheFirstGivesWayFirst) {
  const std::string first = "/media/spieler/KOLV_CD/Spiele-Sammlung/Kolv";  // 43 characters
  const std::string second = "/home/spieler/.local/share/kolv-nimbel/kolv.log";  // 47 characters
  const std::string text = "Copy from " + first + " to " + second;
  ASSERT_FALSE(status_text_fits(text));
  for (const std::vector<std::string>& paths : {std::vector{first, second}, std::vector{second, first}}) {
    const std::string fitted = fit_status_text(text, paths);
    EXPECT_TRUE(status_text_fits(fitted)) << fitted;
    EXPECT_TRUE(fitted.ends_with(" to " + second)) << fitted;
    EXPECT_TRUE(fitted.starts_with("Copy from /media/")) << fitted;
    EXPECT_EQ(fitted.find(first), std::string::npos) << fitted;
  }
  // When the first alone isn't enough, the second gives way too.
  const std::string wordier = "Copy everything from " + first + " over to the folder " + second;
  const std::string both = fit_status_text(wordier, std::vector{first, second});
  EXPECT_TRUE(status_text_fits(both)) << both;
  EXPECT_TRUE(both.starts_with("Copy everything from /medi...")) << both;  // down to 16 characters
  EXPECT_EQ(both.find(second), std::string::npos) << both;
  EXPECT_TRUE(both.ends_with("kolv.log")) << both;
}

// A bottom line too long for the full-size font within the rows' width (296
// units, their margin kept) gets the largest smaller size that takes it
// whole; beyond that, its middle gives way.
TEST(LauncherText, BottomLinesShrinkToStayWhole) {
  struct Case {
    std::size_t length;
    float scale;
  };
  for (const Case& c : {Case{37, 1.0f}, Case{38, 0.75f}, Case{40, 0.75f}, Case{49, 0.75f}, Case{50, 0.5f},
                        Case{74, 0.5f}}) {
    const std::string line(c.length, 'p');
    const FittedLine fitted = fit_bottom_line(line);
    EXPECT_EQ(fitted.text, line) << c.length;
    EXPECT_EQ(fitted.scale, c.scale) << c.length;
  }
  // Characters, not bytes.
  const std::string wide = std::string(35, 'a') + "\xC3\xA9\xC3\xA9";
  EXPECT_EQ(fit_bottom_line(wide).scale, 1.0f);
  const std::string path = "/home/" + std::string(90, 'k') + "/kolv.log";
  const FittedLine cut = fit_bottom_line(path);
  EXPECT_EQ(cut.scale, 0.5f);
  EXPECT_EQ(cut.text.size(), 74u);
  EXPECT_TRUE(cut.text.starts_with("/home/")) << cut.text;
  EXPECT_TRUE(cut.text.ends_with("k/kolv.log")) << cut.text;
  EXPECT_NE(cut.text.find("..."), std::string::npos) << cut.text;
}

// The verdict with an installed DOS copy, its disc and a complete game.
class FolderVerdict : public ::testing::Test {
 protected:
  TempFolder temp;
  TestGame game;
  testing::ScopedEnvironment environment;

  void SetUp() override {
    environment.set("APPIMAGE", (temp.path / "base/kolv.AppImage").string());
    fs::create_directories(temp.path / "base");
    put_file(temp.path / "installed/DRAV.EXE", game.dos_exe);
    write_disc(temp.path / "dos.iso", game.dos_disc());
    write_disc(temp.path / "windows.iso", game.windows_disc());
    game.put_windows(temp.path / "windows");
  }
  GameFileVerdict verdict(const fs::path& folder, const fs::path& disc = {}) {
    LaunchOptions options;
    options.folder = folder;
    options.disc = disc;
    return folder_verdict(game.description, options);
  }
};

TEST_F(FolderVerdict, AnInstalledCopyNeedsItsDisc) {
  const GameFileVerdict none = verdict(temp.path / "installed");
  EXPECT_EQ(none.text, "Installed copy: choose its CD");
  EXPECT_FALSE(none.found);
  write_disc(temp.path / "other.iso", {});
  const GameFileVerdict wrong = verdict(temp.path / "installed", temp.path / "other.iso");
  EXPECT_EQ(wrong.text, find_installed_copy_disc(game.description, temp.path / "other.iso").error);
  EXPECT_FALSE(wrong.text.empty());
  EXPECT_FALSE(wrong.found);
  const GameFileVerdict right = verdict(temp.path / "installed", temp.path / "dos.iso");
  EXPECT_EQ(right.text, "Found: DOS release, installed");
  EXPECT_TRUE(right.found);
  // A disc no longer there (a CD taken out, its folder gone with it) is said
  // to be missing, as a game folder would be.
  for (const fs::path& gone : {temp.path / "gone.iso", temp.path / "cdrom"}) {
    const GameFileVerdict missing = verdict(temp.path / "installed", gone);
    EXPECT_EQ(missing.text, "There is no file or folder " + gone.string());
    EXPECT_FALSE(missing.found);
  }
}

TEST_F(FolderVerdict, OtherFoldersKeepTheDetectionsVerdict) {
  for (const fs::path& disc : {fs::path(), temp.path / "dos.iso"}) {
    const GameFileVerdict missing = verdict(temp.path / "nothing", disc);
    EXPECT_EQ(missing.text, detect_game_files(game.description, temp.path / "nothing").text);
    EXPECT_FALSE(missing.found);
    const GameFileVerdict complete = verdict(temp.path / "windows", disc);
    EXPECT_EQ(complete.text, "Found: Windows 95 release");
    EXPECT_TRUE(complete.found);
  }
}

struct LauncherScreen : testing::LauncherOnStandin {
  // The recorded texts as "x y text".
  std::vector<std::string> texts() const {
    std::vector<std::string> out;
    for (const std::string& line : calls_starting("SDL_RenderDebugText "))
      out.push_back(line.substr(std::string("SDL_RenderDebugText ").size()));
    return out;
  }
  // Whether the 8 x 8 cell at the canvas point holds the colour.
  bool cell_has(float x, float y, Rgb colour) const {
    for (int dy = 0; dy < 8; ++dy)
      for (int dx = 0; dx < 8; ++dx)
        if (pixel(static_cast<int>(x) + dx, static_cast<int>(y) + dy) == colour) return true;
    return false;
  }
};

TEST_F(LauncherScreen, TheMainScreenOfThisProgram) {
  TempFolder temp;
  LauncherWindow window = open();
  LaunchOptions options;
  options.folder = temp.path;
  options.fullscreen = true;
  const auto rows = build_launcher_rows(description, options.folder, false);
  const LauncherStyle style;
  draw_launcher_screen(window, description, options, rows, {"Found: Windows 95 release", true}, std::nullopt,
                       *find_row(rows, Start), false);
  const auto drawn = texts();
  EXPECT_THAT(drawn, Contains("60 12 KOLV"));
  EXPECT_THAT(drawn, Contains("16 38 Game files"));
  EXPECT_THAT(drawn, Contains("176 38 Choose folder..."));
  // The path at three-quarter size.
  EXPECT_THAT(drawn, Contains("21.3333 65.3333 " + absolute_display_path(temp.path)));
  EXPECT_THAT(calls_starting("SDL_SetRenderScale"), ElementsAre("SDL_SetRenderScale 0.75 0.75", "SDL_SetRenderScale 1 1"));
  EXPECT_THAT(drawn, Contains("16 68 Found: Windows 95 release"));
  EXPECT_TRUE(cell_has(16, 68, style.good));
  const LauncherRowBox display = launcher_row_box(2, rows.size(), false);
  EXPECT_THAT(drawn, Contains(::testing::MatchesRegex("16 [0-9.]+ Display")));
  EXPECT_THAT(drawn, Contains(::testing::MatchesRegex("192 [0-9.]+ < Fullscreen >")));
  EXPECT_TRUE(cell_has(192, display.text_y, style.value));
  EXPECT_THAT(drawn, Contains(::testing::MatchesRegex("120 [0-9.]+ Start game")));
  EXPECT_TRUE(cell_has(120, launcher_row_box(6, rows.size(), false).text_y, style.good));
  EXPECT_THAT(drawn, Contains("32 214 Drop a disc image or folder here"));
  EXPECT_THAT(drawn, Contains("24 226 Arrows/d-pad, Enter/A, Esc to quit"));
  // The selected row's box.
  const LauncherRowBox start = launcher_row_box(6, rows.size(), false);
  EXPECT_EQ(pixel(200, static_cast<int>(start.box.y) + 4), style.selected);
  EXPECT_EQ(pixel(200, static_cast<int>(display.box.y) + 4), style.panel);
  EXPECT_TRUE(sdl.called("SDL_RenderPresent"));
  close_launcher_window(window);
}

TEST_F(LauncherScreen, ABadFolderDimsStartAndSkipping) {
  LauncherWindow window = open();
  LaunchOptions options;
  options.folder = "/nowhere";
  options.skip_launcher = true;
  const auto rows = build_launcher_rows(description, options.folder, false);
  const LauncherStyle style;
  draw_launcher_screen(window, description, options, rows, {"Game files not found", false}, std::nullopt, 0, false);
  const auto drawn = texts();
  EXPECT_THAT(drawn, Contains("16 68 Game files not found"));
  EXPECT_TRUE(cell_has(16, 68, style.bad));
  const float skip_y = launcher_row_box(3, rows.size(), false).text_y;
  EXPECT_TRUE(cell_has(16, skip_y, style.dim));
  EXPECT_TRUE(cell_has(280, skip_y, style.dim));
  EXPECT_THAT(drawn, Contains(::testing::MatchesRegex("280 [0-9.]+ Off")));
  EXPECT_TRUE(cell_has(120, launcher_row_box(6, rows.size(), false).text_y, style.dim));
  close_launcher_window(window);
}

TEST_F(LauncherScreen, HelpLinesFollowTheChoicesOrGiveWayToWarnings) {
  LauncherWindow window = open();
  FullDescription full;
  full.description.title = "Kolv";
  LaunchOptions options = full.options();
  EXPECT_EQ(launcher_hint(full.description, options), "Drop a disc image or folder here");
  options.scale = 4;
  EXPECT_EQ(launcher_hint(full.description, options), "Drop a disc image or folder here");
  options.drawing = true;
  EXPECT_EQ(launcher_hint(full.description, options), "Higher 3D resolutions need a fast CPU");
  options.renderer = 1;
  EXPECT_EQ(launcher_hint(full.description, options), "Software draws 3D at 640 x 480");

  const auto rows = build_launcher_rows(full.description, "/nowhere", true);
  draw_launcher_screen(window, full.description, options, rows, {"x", true},
                       CaseDuplicates{"Warning: 2 files are there twice", "Patch not copied over the old ones?"}, 0,
                       true);
  const auto drawn = texts();
  EXPECT_THAT(drawn, Contains("16 38 Advanced settings"));
  EXPECT_THAT(drawn, Contains("16 51 The defaults suit most machines."));
  EXPECT_THAT(drawn, Contains("16 64 Change them if the game runs badly."));
  EXPECT_THAT(drawn, Contains("32 214 Warning: 2 files are there twice"));
  EXPECT_THAT(drawn, Contains("20 226 Patch not copied over the old ones?"));
  // The software renderer's 3D row is dim, without a value.
  EXPECT_THAT(drawn, Contains(::testing::MatchesRegex("16 [0-9.]+ 3D drawn by")));
  EXPECT_THAT(drawn, Contains(::testing::MatchesRegex("280 [0-9.]+ CPU")));

  sdl.clear_calls();
  options.renderer = 0;
  draw_launcher_screen(window, full.description, options, rows, {"x", true}, std::nullopt, 0, true);
  EXPECT_THAT(texts(), Contains("12 226 Arrows/d-pad, Enter/A, Esc to go back"));
  EXPECT_THAT(texts(), Contains(::testing::MatchesRegex("248 [0-9.]+ < CPU >")));

  // While a picture is taken nothing is presented.
  sdl.clear_calls();
  set_launcher_picture_mode(true);
  draw_launcher_screen(window, full.description, options, rows, {"x", true}, std::nullopt, 0, true);
  set_launcher_picture_mode(false);
  EXPECT_FALSE(sdl.called("SDL_RenderPresent"));
  close_launcher_window(window);
}

TEST_F(LauncherScreen, TheDiscRowNamesTheDiscOrAsksForOne) {
  TempFolder temp;
  TestGame game;
  testing::ScopedEnvironment environment;
  environment.set("APPIMAGE", (temp.path / "base/kolv.AppImage").string());
  fs::create_directories(temp.path / "base");
  put_file(temp.path / "installed/DRAV.EXE", game.dos_exe);
  const std::string long_name = "kolv-dos-disc-with-a-long-name.iso";
  write_disc(temp.path / long_name, game.dos_disc());
  game.description.version = "1";
  LauncherWindow window = open();
  LaunchOptions options;
  options.folder = temp.path / "installed";
  const auto rows = build_launcher_rows(game.description, options.folder, false);
  ASSERT_EQ(rows[2].kind, Disc);
  const float t = launcher_row_box(2, rows.size(), false).text_y;
  draw_launcher_screen(window, game.description, options, rows, folder_verdict(game.description, options),
                       std::nullopt, 2, false);
  EXPECT_THAT(texts(), Contains(::testing::MatchesRegex("16 [0-9.]+ CD")));
  EXPECT_THAT(texts(), Contains(::testing::MatchesRegex("72 [0-9.]+ Choose its folder or image\\.\\.\\.")));
  EXPECT_TRUE(cell_has(72, t, LauncherStyle{}.bad));

  // Activated, the row offers its two choosers, the marked one outlined in
  // the border colour and written in the value colour; Escape goes back.
  for (const DiscSource marked : {DiscSource::folder, DiscSource::file}) {
    sdl.clear_calls();
    draw_launcher_screen(window, game.description, options, rows, folder_verdict(game.description, options),
                         std::nullopt, 2, false, std::nullopt, marked);
    EXPECT_THAT(texts(), Contains(::testing::MatchesRegex("16 [0-9.]+ CD")));
    EXPECT_THAT(texts(), Contains(::testing::MatchesRegex("92 [0-9.]+ Folder\\.\\.\\.")));
    EXPECT_THAT(texts(), Contains(::testing::MatchesRegex("176 [0-9.]+ Image or file\\.\\.\\.")));
    EXPECT_THAT(texts(), ::testing::Not(Contains(::testing::HasSubstr("Choose its folder"))));
    EXPECT_THAT(texts(), Contains("12 226 Arrows/d-pad, Enter/A, Esc to go back"));
    const LauncherRowBox row = launcher_row_box(2, rows.size(), false);
    for (const DiscSource source : {DiscSource::folder, DiscSource::file}) {
      const sdl3::FRect box = disc_source_box(source, row);
      const bool on = source == marked;
      EXPECT_EQ(pixel(static_cast<int>(box.x), static_cast<int>(box.y + 4)) == LauncherStyle{}.border, on);
      EXPECT_EQ(cell_has(box.x + 2, t, LauncherStyle{}.value), on);
      EXPECT_EQ(cell_has(box.x + 2, t, LauncherStyle{}.text), !on);
    }
  }

  sdl.clear_calls();
  options.disc = temp.path / long_name;
  draw_launcher_screen(window, game.description, options, rows, folder_verdict(game.description, options),
                       std::nullopt, 2, false);
  EXPECT_THAT(texts(), Contains(::testing::MatchesRegex("80 [0-9.]+ kolv-dos-disc-with-a-long\\.\\.\\.")));
  EXPECT_THAT(texts(), Contains("16 68 Found: DOS release, installed"));
  close_launcher_window(window);
}

}  // namespace
}  // namespace recomp
