// The launcher's window on the SDL3 stand-in and what its screens draw with:
// the style string, the window's size, text, backgrounds, plates, boxes, the
// header, the progress screen and the pickers.
// Drawing in a look other than the default plain one runs in a child
// process, since the style is set once per process.
#include <dlfcn.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <sstream>
#include <thread>
#include <string>
#include <vector>

#include "child_process.h"
#include "host/launcher/chooser_processes.h"
#include "host/launcher/launcher_box.h"
#include "host/launcher/launcher_font.h"
#include "host/launcher/launcher_keys.h"
#include "host/launcher/launcher_pickers.h"
#include "host/launcher/launcher_progress.h"
#include "launcher_test_support.h"
#include "panic_message.h"
#include "scoped_environment.h"

namespace recomp {
namespace {

namespace fs = std::filesystem;
using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::IsEmpty;
using ::testing::Not;
using testing::LauncherOnStandin;
using testing::TempFolder;

// A later style entry replaces an earlier one even when its name is unknown, so
// "style=iron;style=wood" ends plain. A colour that can't be read leaves the value before it in
// place. Spaces around keys and values and leading "#" signs are skipped. Style names ignore case,
// but keys don't.
TEST(LauncherStyle, ParsesLooksAndColoursLeniently) {
  // The expected colours come from a default LauncherStyle, so changing the default palette
  // doesn't break these cases.
  const LauncherStyle defaults;
  struct Case {
    const char* text;
    bool decorated, iron;
    Rgb panel, text_colour;
  };
  const Case cases[] = {
      {"", false, false, defaults.panel, defaults.text},
      {"style=IRON", true, true, defaults.panel, defaults.text},
      {" style = #metal ", true, false, defaults.panel, defaults.text},
      {"style=iron;style=wood", false, false, defaults.panel, defaults.text},
      {"panel= #1A2b3C ;text=##FFFFFF", false, false, {26, 43, 60}, {255, 255, 255}},
      {"panel=12345;text=1234567", false, false, defaults.panel, defaults.text},     // five or seven digits
      {"Panel=112233;panel;text 000000", false, false, defaults.panel, defaults.text},  // a capital, no "="
      {"text=000000;text=zz0000;text=0a0b0c", false, false, defaults.panel, {10, 11, 12}},
  };
  for (const Case& c : cases) {
    const LauncherStyle style = parse_launcher_style(c.text);
    EXPECT_EQ(style.decorated, c.decorated) << c.text;
    EXPECT_EQ(style.iron, c.iron) << c.text;
    EXPECT_EQ(style.panel, c.panel) << c.text;
    EXPECT_EQ(style.text, c.text_colour) << c.text;
  }
  // The expected value is a positional initializer, so it also pins the order of the style's
  // fields: reordering two colours there breaks this comparison. For example, "panel=34343a" must
  // land in the fourth place as {52, 52, 58}.
  const LauncherStyle own = parse_launcher_style(
      "style=iron;background=07070c;panel=34343a;selected=4a2622;border=e0301e;text=e8e4dc;value=ff7a3c;"
      "good=9be05a;bad=ff4632;dim=948e86");
  EXPECT_EQ(own, (LauncherStyle{true, true, {7, 7, 12}, {52, 52, 58}, {74, 38, 34}, {224, 48, 30}, {232, 228, 220},
                                {255, 122, 60}, {155, 224, 90}, {255, 70, 50}, {148, 142, 134}}));
}

TEST(LauncherStyle, ColoursAreLimitedAtBothEnds) {
  // 250 + 14 is 264, which must stop at 255; in eight bits it would wrap round to 8 and turn a
  // light edge dark.
  EXPECT_EQ(lighter({250, 10, 100}, 14), (Rgb{255, 24, 114}));
  // 0 - 40 and 30 - 40 both stop at 0, while 100 - 40 gives 60: each channel is limited by itself.
  EXPECT_EQ(darker({0, 30, 100}, 40), (Rgb{0, 0, 60}));
}

TEST(LauncherWindowScale, FollowsTheUsableArea) {
  struct Case {
    std::optional<sdl3::Rect> bounds;
    int scale;
  };
  // The canvas is 320x240, so 1920x1040 takes scale 4 (1280x960), and 640x400 stays at 1 because
  // 640x480 is too tall. 1366x728 gives 2 although 960x720 would fit, so fitting alone doesn't
  // decide. The scale stops at 4 for large screens and at 1 for small ones; a zero width counts as
  // an unknown area and gives 2.
  const Case cases[] = {
      {sdl3::Rect{0, 0, 1920, 1040}, 4}, {sdl3::Rect{0, 0, 1366, 728}, 2}, {sdl3::Rect{0, 0, 800, 560}, 2},
      {sdl3::Rect{0, 0, 640, 400}, 1},   {sdl3::Rect{0, 0, 3840, 2160}, 4}, {sdl3::Rect{0, 0, 320, 100}, 1},
      {sdl3::Rect{0, 0, 0, 900}, 2},     {std::nullopt, 2},
  };
  for (const Case& c : cases)
    EXPECT_EQ(launcher_window_scale(c.bounds), c.scale) << (c.bounds ? c.bounds->w : -1);
}

TEST(LauncherText, EachCharacterTakesOneCell) {
  // Ten bytes make six characters here: three letters, a two-byte "é", the slash and a four-byte
  // emoji. Centring multiplies this count by eight pixels, so counting bytes would shift such text
  // to the left.
  EXPECT_EQ(character_count("caf\xC3\xA9/\xF0\x9F\x98\x80"), 6u);
  EXPECT_EQ(character_count("\xC3\xA9\xA9\xC3"), 3u);  // a stray continuation byte and a cut sequence: one each
  // Only the ASCII letters change; the two bytes of "é" must pass through untouched or the text
  // would stop being valid UTF-8.
  EXPECT_EQ(upper_case("Kolv \xC3\xA9 2"), "KOLV \xC3\xA9 2");
}

TEST(LauncherBackground, StarsStartFromTheDocumentedState) {
  // The value after 5000 steps pins the generator's arithmetic: a wrong shift or constant shows up
  // here even if the star field still looks plausible.
  u32 g = 0x5A5A1996;
  for (int i = 0; i < 5000; ++i) g = next_launcher_random(g);
  EXPECT_EQ(g, 0x3DF4E17Eu);
  const Rgb bright{235, 235, 245}, middle{150, 150, 165}, faint{80, 80, 92};
  int counts[3] = {0, 0, 0};
  for (const LauncherStar& star : launcher_star_field()) {
    EXPECT_TRUE(star.x >= 0 && star.x < 320 && star.y >= 0 && star.y < 240);
    // Whatever is neither bright nor middling is counted as faint, so the check on the next line
    // is what catches a fourth colour.
    counts[star.colour == bright ? 0 : star.colour == middle ? 1 : 2] += 1;
    EXPECT_TRUE(star.colour == bright || star.colour == middle || star.colour == faint);
  }
  // About a tenth bright and three tenths middling.
  EXPECT_GT(counts[0], 5);
  // Only the order of the three groups is checked, not their exact shares, as the field is one
  // fixed pseudo-random draw.
  EXPECT_GT(counts[1], counts[0]);
  EXPECT_GT(counts[2], counts[1]);
}

TEST(IronPlate, SpecksStayInsideItsInnerArea) {
  EXPECT_EQ(iron_speck_count(300, 20), 66u);
  EXPECT_EQ(iron_speck_count(9, 9), 0u);
  // A negative width can come from a layout with no room left; the count must be 0 and not a huge
  // unsigned number.
  EXPECT_EQ(iron_speck_count(-30, 20), 0u);
  EXPECT_THAT(iron_plate_specks({5, 5, 9, 9}, {}), IsEmpty());

  const Rgb k{100, 100, 100};
  // A plate of 300x20 at (10, 30) covers x 10 to 309 and y 30 to 49. The ranges checked below, 12
  // to 307 and 32 to 47, leave a margin of two pixels on every side, where the plate's edges are
  // drawn.
  const std::vector<IronSpeck> specks = iron_plate_specks({10, 30, 300, 20}, k);
  EXPECT_EQ(specks.size(), 66u);  // none starts outside at this size
  for (const IronSpeck& speck : specks) {
    // For this grey of 100 a speck is either 116 or 88 in each channel.
    EXPECT_TRUE(speck.colour == lighter(k, 16) || speck.colour == darker(k, 12));
    EXPECT_GE(speck.pixels.size(), 1u);
    EXPECT_LE(speck.pixels.size(), 7u);
    // A speck may grow to several pixels from its start, so every pixel is checked and not just
    // the first.
    for (const auto& [x, y] : speck.pixels) {
      EXPECT_TRUE(x >= 12 && x < 308 && y >= 32 && y < 48) << x << "," << y;
    }
  }
  // The same plate elsewhere starts its generator elsewhere.
  EXPECT_NE(iron_plate_specks({11, 30, 300, 20}, k)[0].pixels, specks[0].pixels);
}

// Adds nothing to its base but the suite's name. GoogleTest builds a new fixture for each test, so
// a test that needs other usable bounds than 640x400 sets them itself, before it opens the window.
struct LauncherWindowTest : LauncherOnStandin {};

TEST_F(LauncherWindowTest, OpensAScaledLetterboxedWindowWithTheIcon) {
  // This area gives scale 4, hence the 1280x960 window expected below; the logical size stays
  // 320x240, so drawing code keeps working in canvas units.
  sdl.set_usable_bounds(1920, 1040);
  std::vector<u8> icon(64 * 64 * 4, 0);
  // Four different bytes in the first pixel show that the channels reach SDL in their order: a
  // swap of red and blue would read 03020104.
  icon[0] = 1, icon[1] = 2, icon[2] = 3, icon[3] = 4;
  description.icon_rgba = icon;
  LauncherWindow window = open();
  const auto calls = sdl.calls();
  EXPECT_THAT(calls, Contains("SDL_Init 0x20"));
  EXPECT_THAT(calls, Contains("SDL_Init 0x2000"));
  EXPECT_THAT(calls, Contains("SDL_CreateWindow Kolv - Nimbel - 0.62-test - Launcher 1280x960 0x20"));
  // The pitch is 64 pixels of four bytes, 256 bytes a row.
  EXPECT_THAT(calls, Contains("SDL_CreateSurfaceFrom 64x64 0x16762004 pitch 256"));
  EXPECT_THAT(calls, Contains("SDL_SetWindowIcon 64x64 first pixel 01020304"));
  EXPECT_THAT(calls, Contains("SDL_CreateRenderer (default)"));
  EXPECT_THAT(calls, Contains("SDL_SetRenderLogicalPresentation 320x240 2"));
  // The record is emptied so that the exact match below sees just the calls made by closing.
  sdl.clear_calls();
  close_launcher_window(window);
  // The renderer goes before its window, since it draws into it.
  EXPECT_THAT(sdl.calls(), ElementsAre("SDL_DestroyRenderer", "SDL_DestroyWindow"));
}

TEST_F(LauncherWindowTest, AnUnknownAreaGivesScaleTwoAndAnotherIconSizeNone) {
  sdl.set_usable_bounds(0, 0);
  // Three bytes a pixel make 12288 bytes where a 64x64 RGBA icon has 16384. Handing that to SDL as
  // RGBA would read past the end, so the icon is left out and the window opens without one.
  const std::vector<u8> icon(64 * 64 * 3, 7);
  description.icon_rgba = icon;
  LauncherWindow window = open();
  EXPECT_TRUE(sdl.called("SDL_CreateWindow Kolv - Nimbel - 0.62-test - Launcher 640x480 0x20"));
  EXPECT_FALSE(sdl.called("SDL_SetWindowIcon"));
  close_launcher_window(window);
}

TEST_F(LauncherWindowTest, NoWindowWhenSdlWontGiveOne) {
  for (const char* failing : {"SDL_Init", "SDL_CreateWindow", "SDL_CreateRenderer"}) {
    sdl.reset();
    sdl.set_usable_bounds(640, 400);
    sdl.fail(failing);
    EXPECT_EQ(open_launcher_window_on(sdl.library, description), std::nullopt) << failing;
    // The steps run in the order init, window, renderer. A call is recorded even when it fails, so
    // a window was asked for in every round but the one where init failed.
    EXPECT_EQ(sdl.called("SDL_CreateWindow"), std::string(failing) != "SDL_Init") << failing;
    // A window made before the renderer failed is not left open.
    EXPECT_EQ(sdl.called("SDL_DestroyWindow"), std::string(failing) == "SDL_CreateRenderer") << failing;
  }
}

TEST_F(LauncherWindowTest, AMissingOperationOrAZeroInTheTitleStops) {
  // This library lacks the dialog function. The launcher must stop while opening the window,
  // naming the function, and not later when the player first asks for a picker.
  void* handle = dlopen(KOLV_SDL3_STANDIN_WITHOUT_DIALOGS, RTLD_NOW);
  ASSERT_NE(handle, nullptr) << dlerror();
  EXPECT_EQ(testing::panic_message([&] { open_launcher_window_on(Sdl3Library{handle}, description); }),
            "this SDL3 has no SDL_ShowFileDialogWithProperties");
  // The length is given because a plain C string would end after "Ko". SDL takes the title as a C
  // string and would cut it there, so the zero byte is refused.
  description.title = std::string_view("Ko\0lv", 5);
  EXPECT_EQ(testing::panic_message([&] { open_launcher_window_on(sdl.library, description); }),
            "the launcher's title holds a zero byte");
}

TEST_F(LauncherWindowTest, TextAndTheHeaderInThePlainLook) {
  LauncherWindow window = open();
  const LauncherStyle style;
  // The background covers the whole canvas, so it must be drawn before the header and the text.
  draw_launcher_background(window);
  draw_launcher_header(window, "KOLV", "0.62-test");
  draw_launcher_text(window, "d\xC3\xA9j\xC3\xA0\xE2\x82\xAC\xFF.", style.text, 3, 4);  // "déjà€", a bad byte
  // pixel() reads the shown picture, so the frame has to be presented before the colours are
  // checked.
  window.f.render_present(window.renderer);
  // "KOLV - Nimbel - 0.62-test" is 25 characters: it starts at 60.
  EXPECT_TRUE(sdl.called("SDL_RenderDebugText 60 12 KOLV"));
  // The second part starts four characters after the first, at 60 + 4 * 8 = 92. Of the two spaces
  // after "12", one separates the record's fields and the other begins the text.
  EXPECT_TRUE(sdl.called("SDL_RenderDebugText 92 12  - Nimbel - 0.62-test"));
  // SDL draws the ASCII letters; the others are the launcher's, each in its
  // own cell: "é", "à", and the box for "€" and for the bad byte.
  EXPECT_TRUE(sdl.called("SDL_RenderDebugText 3 4 d j   ."));
  // Pairs of cell and code point. The string takes seven cells, "d" in 0 to "." in 6; the bad byte
  // takes one cell and is drawn as U+FFFD, so the full stop after it still lands in its own place.
  const std::pair<int, u32> own[] = {{1, 0xE9}, {3, 0xE0}, {4, 0x20AC}, {5, 0xFFFD}};
  for (const auto& [cell, code] : own)
    for (int y = 0; y < 8; ++y)
      for (int x = 0; x < 8; ++x)
        EXPECT_EQ(pixel(3 + 8 * cell + x, 4 + y) == style.text, (launcher_glyph(code)[y] >> (7 - x) & 1) != 0)
            << std::hex << code << " at " << x << "," << y;
  EXPECT_EQ(pixel(0, 0), style.background);
  EXPECT_EQ(pixel(319, 239), style.background);
  EXPECT_EQ(calls_starting("SDL_RenderRect"), std::vector<std::string>{});  // plain: no plates
  close_launcher_window(window);
}

TEST_F(LauncherWindowTest, PlainBoxesAreFlatAndTheSelectedOneOutlined) {
  LauncherWindow window = open();
  const LauncherStyle style;
  draw_launcher_box(window, {8, 100, 100, 18}, false);
  draw_launcher_box(window, {8, 130, 100, 18}, true);
  window.f.render_present(window.renderer);
  EXPECT_EQ(pixel(50, 105), style.panel);
  EXPECT_EQ(pixel(50, 135), style.selected);
  EXPECT_EQ(pixel(8, 130), style.border);
  // The last pixel inside the box: 8 + 100 - 1 and 130 + 18 - 1. An outline one pixel too large
  // would miss it.
  EXPECT_EQ(pixel(107, 147), style.border);
  // No background was drawn in this test, so an untouched pixel is black.
  EXPECT_EQ(pixel(4, 139), Rgb{});  // no pointer
  EXPECT_THAT(calls_starting("SDL_RenderRect"), ElementsAre("SDL_RenderRect 8 130 100 18"));
  close_launcher_window(window);
}

// Runs `body` with the style in a child process and returns what it printed.
std::string with_style(const TempFolder& folder, const std::string& style,
                       const std::function<std::string()>& body) {
  // The style can be set once per process, so the child sets it and the parent keeps the default
  // for the tests that follow. The body returns its findings as text, and the parent checks them.
  const testing::ChildResult result = testing::run_in_child(folder.path, [&] {
    // Set before the body runs, because the body opens the window and draws.
    set_launcher_style(parse_launcher_style(style));
    std::fputs(body().c_str(), stdout);
    return 0;
  });
  EXPECT_EQ(result.exit_code, 0) << result.err;
  return result.out;
}

TEST_F(LauncherWindowTest, MetalPlatesGetRivetsFromTwentyPixelsUp) {
  TempFolder folder;
  const std::string out = with_style(folder, "style=metal;panel=000000;selected=204060", [&] {
    LauncherWindow window = open();
    // Opening the window may draw too, so the record is emptied before the rectangles are counted.
    sdl.clear_calls();
    draw_launcher_box(window, {20, 20, 100, 18}, false);
    const std::size_t low = calls_starting("SDL_RenderFillRect").size();
    sdl.clear_calls();
    draw_launcher_box(window, {20, 60, 100, 20}, true);
    window.f.render_present(window.renderer);
    std::ostringstream text;
    text << low << " " << calls_starting("SDL_RenderFillRect").size() << "\n";
    for (const std::string& line : sdl.calls()) text << line << "\n";
    // Three points on the selected plate: where a rivet's second square covers its first, where
    // only the first shows, and the bare plate. With a black panel the first square is 70 lighter,
    // the second can't go below 0, and the plate is 204060, that is (32, 64, 96).
    text << pixel(25, 65) << pixel(23, 63) << pixel(60, 70);
    return text.str();
  });
  // Fill and four edges; the taller plate adds two squares for each of four rivets.
  EXPECT_THAT(out, ::testing::StartsWith("5 13\n"));
  EXPECT_THAT(out, ::testing::HasSubstr("SDL_RenderFillRect 23 63 2 2\n"));
  EXPECT_THAT(out, ::testing::HasSubstr("SDL_RenderFillRect 24 64 2 2\n"));
  EXPECT_THAT(out, ::testing::HasSubstr("SDL_RenderFillRect 116 76 2 2\n"));
  // The outline lies one pixel outside the plate of 20 60 100 20, so it adds two to the width and
  // to the height.
  EXPECT_THAT(out, ::testing::HasSubstr("SDL_RenderRect 19 59 102 22\n"));
  // The rivets keep the panel's tone on the selected plate; black stays black.
  EXPECT_THAT(out, ::testing::EndsWith("(0, 0, 0)(70, 70, 70)(32, 64, 96)"));
}

TEST_F(LauncherWindowTest, IronBoxesAreOutlinedTwiceWithAPointer) {
  TempFolder folder;
  const std::string out = with_style(folder, "style=iron;border=c83214", [&] {
    LauncherWindow window = open();
    sdl.clear_calls();
    draw_launcher_box(window, {8, 100, 200, 20}, true);
    window.f.render_present(window.renderer);
    std::ostringstream text;
    for (const std::string& line : calls_starting("SDL_RenderRect")) text << line << "\n";
    // The box starts at x = 8, so these five points lie in the strip to its left, at about half
    // its height. The pointer fills 0 to 3 in the border colour, and 4 stays black as a gap before
    // the outermost outline at 6.
    for (int x = 0; x <= 4; ++x) text << pixel(x, 109);
    return text.str();
  });
  EXPECT_EQ(out,
            "SDL_RenderRect 7 99 202 22\nSDL_RenderRect 7 99 202 22\nSDL_RenderRect 6 98 204 24\n"
            "(200, 50, 20)(200, 50, 20)(200, 50, 20)(200, 50, 20)(0, 0, 0)");
}

TEST_F(LauncherWindowTest, TheMetalHeaderIsHatchedBesideItsTitle) {
  TempFolder folder;
  const std::string out = with_style(folder, "style=metal", [&] {
    LauncherWindow window = open();
    // Hatching strokes are told from the header's other rectangles by their size, three pixels
    // wide and one high, which ends the recorded line.
    const auto hatching = [&](std::string_view title) {
      sdl.clear_calls();
      draw_launcher_header(window, title, "1");
      std::size_t strokes = 0;
      for (const std::string& line : calls_starting("SDL_RenderFillRect"))
        strokes += line.ends_with(" 3 1");
      return strokes;
    };
    // 17 characters (x0 = 92, m = 32): 18 strokes from 2, 10 and 18, 12 from
    // 26, on each side. 40 characters (x0 = 0): none.
    return std::to_string(hatching("KOLV")) + " " + std::to_string(hatching("KOLVKOLVKOLVKOLVKOLVKOLVKOL"));
  });
  // 18 + 18 + 18 + 12 is 66 strokes a side, 132 for both. The long title fills all 320 pixels, and
  // having no room must give no strokes rather than a negative number of them.
  EXPECT_EQ(out, "132 0");
}

TEST_F(LauncherWindowTest, TheProgressScreenRedrawsOnlyWhenThePercentageChanges) {
  LauncherWindow window = open();
  ProgressScreen screen{.window = &window, .description = &description, .label = "Unpacking the disc"};
  // A total of zero must not be divided by: it reads as 0% while nothing is done and as 100% once
  // something is. Other values are rounded down, so 333 of 1000 is 33.
  EXPECT_EQ(progress_percent(0, 0), 0u);
  EXPECT_EQ(progress_percent(1, 0), 100u);
  EXPECT_EQ(progress_percent(333, 1000), 33u);

  const auto presents = [&] { return calls_starting("SDL_RenderPresent").size(); };
  // The first call has to draw even at 0%, so a screen that hasn't been drawn yet must differ from
  // one that shows 0%.
  draw_progress(screen, 0, 0);
  EXPECT_TRUE(sdl.called("SDL_RenderDebugText 72 108 Unpacking the disc: 0%"));
  EXPECT_EQ(presents(), 1u);
  draw_progress(screen, 0, 0);
  EXPECT_EQ(presents(), 1u);
  draw_progress(screen, 1, 0);
  EXPECT_EQ(presents(), 2u);
  EXPECT_TRUE(sdl.called("SDL_RenderDebugText 64 108 Unpacking the disc: 100%"));  // 24 characters
  // Two redraws of two rectangles: the bar's full width of 296 (320 less 12 on each side), then
  // the filled part, 0 wide at first and 296 at the end. The repeated call at 0% adds none.
  EXPECT_THAT(calls_starting("SDL_RenderFillRect 12 124"),
              ElementsAre("SDL_RenderFillRect 12 124 296 10", "SDL_RenderFillRect 12 124 0 10",
                          "SDL_RenderFillRect 12 124 296 10", "SDL_RenderFillRect 12 124 296 10"));
  EXPECT_TRUE(sdl.called("SDL_RenderDebugText 108 214 Esc to cancel"));
  EXPECT_EQ(pixel(100, 128), LauncherStyle{}.border);
  close_launcher_window(window);
}

TEST_F(LauncherWindowTest, InputDuringTheWorkOnlyCancelsIt) {
  LauncherWindow window = open();
  ProgressScreen screen{.window = &window, .description = &description, .label = "Copying the game from the disc"};
  // The callbacks write into this screen, as the checks below show, so it must outlive them.
  const UnpackProgress callbacks = progress_callbacks(screen);
  sdl.push(testing::key_press(key_return));
  sdl.push(testing::pad_button_event(true, pad_south));
  // Asking takes the waiting events from the queue; confirming by key or by pad is dropped and
  // must not cancel the work.
  EXPECT_FALSE(callbacks.cancelled());
  sdl.push(testing::key_press(key_escape));
  // Reporting progress reads the queue as well, so Esc is noticed here, before anything asks
  // whether the work was cancelled.
  callbacks.report(10, 20);
  EXPECT_TRUE(screen.cancel_requested);
  EXPECT_FALSE(screen.quit_requested);
  // The queue is empty by now: the request stays set in the screen until the work sees it.
  EXPECT_TRUE(callbacks.cancelled());

  // A second screen is needed because the first one keeps its request.
  ProgressScreen closing{.window = &window, .description = &description, .label = "x"};
  sdl.push(testing::pad_button_event(true, pad_east));
  EXPECT_TRUE(progress_cancelled(closing));
  sdl.push(testing::quit_event());
  EXPECT_TRUE(progress_cancelled(closing));
  // Closing the window cancels the work like the pad button, but also leaves this mark, so the
  // caller can end the launcher instead of going back to its menu.
  EXPECT_TRUE(closing.quit_requested);
  close_launcher_window(window);
}

TEST(LauncherPickers, StartWhereTheCurrentPathIs) {
  TempFolder temp;
  testing::ScopedEnvironment environment;
  // The temporary folder may be reached through a symbolic link; the resolved path is what the
  // results are compared with.
  const fs::path program = fs::canonical(temp.path);
  // An AppImage's runtime sets this variable to the image's own path, and the folder holding it is
  // the fallback for a missing or empty path.
  environment.set("APPIMAGE", (program / "kolv.AppImage").string());
  fs::create_directories(program / "game");
  testing::write_file(program / "game/disc.iso", "");
  // The trailing slash marks the location as a folder to open; without it a dialog can take the
  // last part for a file name to preselect.
  EXPECT_EQ(picker_start_location(program / "game"), (program / "game/").string());
  EXPECT_EQ(picker_start_location(program / "game/disc.iso"), (program / "game/").string());
  EXPECT_EQ(picker_start_location(program / "nothing/here"), program.string() + "/");
  EXPECT_EQ(picker_start_location(""), program.string() + "/");
  // The root already ends in a slash and must not get a second one.
  EXPECT_EQ(picker_start_location("/"), "/");
}

TEST(LauncherPickers, CompletionHandlersFillTheirSlotsUnlessCancelled) {
  // The slots belong to the process and not to a fixture, so picks left by an earlier test are
  // taken out first.
  while (take_picked_path(PickerSlot::folder) || take_picked_path(PickerSlot::disc)) {
  }
  const char* chosen[] = {"/games/kolv", "/other", nullptr};
  const char* none[] = {nullptr};
  folder_picker_done(nullptr, chosen, 0);
  // An empty list means cancelled: the unread pick of the call before stays, and is still there to
  // be taken below.
  folder_picker_done(nullptr, none, 0);     // cancelled
  while (take_picker_failure()) {
  }
  // A null list means an error, unlike the empty one. Mixing up the two would tell a player who
  // cancelled that the chooser failed.
  folder_picker_done(nullptr, nullptr, 0);  // failed
  EXPECT_TRUE(take_picker_failure());
  EXPECT_EQ(take_picker_failure(), std::nullopt);
  const char* bad[] = {"/games/\xFFkolv", nullptr};
  disc_picker_done(nullptr, chosen, 0);
  disc_picker_done(nullptr, bad, 0);  // replaces the unread pick
  // Only the first path of the list is used, and taking it empties the slot, so the next take
  // gives nothing.
  EXPECT_EQ(take_picked_path(PickerSlot::folder), "/games/kolv");
  EXPECT_EQ(take_picked_path(PickerSlot::folder), std::nullopt);
  // The byte FF can't occur in UTF-8 and is replaced by U+FFFD, whose three bytes are EF BF BD.
  EXPECT_EQ(take_picked_path(PickerSlot::disc), "/games/\xEF\xBF\xBDkolv");
}

// SDL's reasons are for the run log; the player reads what to do.
TEST(LauncherPickers, AFailedPickerIsToldInThePlayersWords) {
  const std::string no_chooser =
      "No file chooser on this system: install zenity or xdg-desktop-portal, or drop the folder here";
  EXPECT_EQ(picker_failure_text("File dialog driver unsupported (supported values for SDL_HINT_FILE_DIALOG_DRIVER "
                                "are 'zenity' and 'portal')"),
            no_chooser);
  EXPECT_EQ(picker_failure_text("That operation is not supported"), no_chooser);
  // This reason names zenity too, but here a chooser was there and failed, so looking for that
  // word alone would wrongly tell the player to install one.
  EXPECT_EQ(picker_failure_text("Could not run zenity: exit code 2 (may be zenity or execv+128)"),
            "The file chooser failed (the run log says why): drop the folder here");
  EXPECT_EQ(picker_failure_text(""), "The file chooser failed (the run log says why): drop the folder here");
}

TEST_F(LauncherWindowTest, PickersOpenWithoutFiltersAndAnswerIntoTheirSlots) {
  TempFolder temp;
  const fs::path folder = fs::canonical(temp.path);
  LauncherWindow window = open();
  sdl.answer_dialogs(0, "/picked/folder");
  show_folder_picker(window, folder);
  EXPECT_EQ(take_picked_path(PickerSlot::folder), "/picked/folder");
  sdl.answer_dialogs(0, "/picked/disc.cue");
  show_disc_picker(window, folder);
  EXPECT_EQ(take_picked_path(PickerSlot::disc), "/picked/disc.cue");
  sdl.answer_dialogs(0, "/media/cdrom");
  // A disc can be picked as a file or as a folder, and both pickers answer into the disc slot; the
  // folder slot must stay empty.
  show_disc_folder_picker(window, folder);
  EXPECT_EQ(take_picked_path(PickerSlot::disc), "/media/cdrom");
  EXPECT_EQ(take_picked_path(PickerSlot::folder), std::nullopt);
  sdl.answer_dialogs(1, nullptr);
  show_game_file_picker(window, folder);
  EXPECT_EQ(take_picked_path(PickerSlot::folder), std::nullopt);
  EXPECT_EQ(take_picker_failure(), std::nullopt);  // a cancel is no failure
  // SDL3 without a file chooser calls back with no list and the reason.
  sdl.answer_dialogs(2, nullptr);
  show_folder_picker(window, folder);
  EXPECT_EQ(take_picked_path(PickerSlot::folder), std::nullopt);
  EXPECT_EQ(take_picker_failure(),
            "File dialog driver unsupported (supported values for SDL_HINT_FILE_DIALOG_DRIVER are 'zenity' and "
            "'portal')");
  // Each with its title, modal for the launcher's window; the properties
  // made for it are gone once it is shown.
  const std::string shown = "SDL_ShowFileDialogWithProperties type=";
  const std::string at = " window=some location=" + folder.string() + "/ many=0 title=";
  EXPECT_THAT(calls_starting(shown),
              ElementsAre(shown + "folder" + at + "Choose the game folder",
                          shown + "file" + at + "Choose the CD of the installed DOS copy: its disc image or a file on it",
                          shown + "folder" + at + "Choose the CD of the installed DOS copy: its folder",
                          shown + "file" + at + "Choose a disc image or game file",
                          shown + "folder" + at + "Choose the game folder"));
  int (*property_groups)() = nullptr;
  sdl.look_up(property_groups, "standin_property_groups");
  EXPECT_EQ(property_groups(), 0);
  close_launcher_window(window);
}

// A chooser run as a process (zenity) carries the picker's title, and is
// still told apart as a file chooser; without a property group (SDL out of
// memory) the picker is shown all the same, untitled.
TEST_F(LauncherWindowTest, AChooserProcessCarriesThePickersTitle) {
  TempFolder temp;
  const fs::path folder = fs::canonical(temp.path);
  LauncherWindow window = open();
  testing::ScopedEnvironment environment;
  // Exit code 1 is how zenity reports a cancel, so the slot stays empty below.
  environment.set("FAKE_ZENITY_EXIT", "1");
  int (*choosers_running)() = nullptr;
  sdl.look_up(choosers_running, "standin_choosers_running");
  run_chooser(KOLV_FAKE_ZENITY);
  show_disc_picker(window, folder);
  run_chooser(nullptr);
  // The chooser runs as a process of its own and ends later. The wait is limited to about five
  // seconds, so a chooser that hangs fails the test instead of blocking it.
  for (int waited = 0; choosers_running() > 0 && waited < 5000; waited += 10)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  EXPECT_EQ(take_picked_path(PickerSlot::disc), std::nullopt);  // cancelled
  const std::vector<std::string> started = calls_starting("chooser started: ");
  ASSERT_EQ(started.size(), 1u);
  const std::string command = started[0].substr(std::string("chooser started: ").size());
  // The record spells the separator as a backslash and an "n", while the argument list checked
  // next holds a real line break.
  EXPECT_EQ(command, "zenity --file-selection --separator=\\n --filename " + folder.string() +
                         "/ --title " + disc_picker_title);
  EXPECT_TRUE(is_chooser_command_line(std::vector<std::string>{"zenity", "--file-selection", "--separator=\n",
                                                               "--title", disc_picker_title}));

  sdl.clear_calls();
  // With no property group there is nowhere to put the parent window, the location or the title,
  // hence "none" and "(null)" below; the pick must still reach its slot.
  sdl.fail("SDL_CreateProperties");
  sdl.answer_dialogs(0, "/picked/folder");
  show_folder_picker(window, folder);
  EXPECT_EQ(take_picked_path(PickerSlot::folder), "/picked/folder");
  EXPECT_THAT(calls_starting("SDL_ShowFileDialogWithProperties"),
              ElementsAre("SDL_ShowFileDialogWithProperties type=folder window=none location=(null) many=0 title=(null)"));
  close_launcher_window(window);
}

// The stand-in told to answer as the real SDL3 on X11 does: no modifiers
// until it has a window of its own.
TEST_F(LauncherWindowTest, TheStandInKnowsNoModifiersBeforeAWindowWhenToldSo) {
  const auto get_mod_state = reinterpret_cast<std::uint16_t (*)()>(find_sdl3_function(sdl.library, "SDL_GetModState"));
  sdl.set_mod_state(0x1);
  EXPECT_EQ(get_mod_state(), 0x1);
  setenv("SDL_STANDIN_AS_REAL", "modifiers", 1);
  EXPECT_EQ(get_mod_state(), 0x0);
  std::optional<LauncherWindow> window = open_launcher_window_on(sdl.library, description);
  ASSERT_TRUE(window.has_value());
  EXPECT_EQ(get_mod_state(), 0x1);
  // The variable belongs to the whole process, so it is removed again before other tests read
  // modifiers.
  unsetenv("SDL_STANDIN_AS_REAL");
  close_launcher_window(*window);
}

}  // namespace
}  // namespace recomp
