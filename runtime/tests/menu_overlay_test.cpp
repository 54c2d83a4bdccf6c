// The menu bar overlay: its layout and hit test, key, pointer and game-pad
// navigation, the overlay font, and the modal loop and its pictures on the
// SDL3 stand-in.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "host/machine_state.h"
#include "host/overlay/menu_overlay.h"
#include "host/overlay/overlay_font.h"
#include "host/overlay/overlay_input.h"
#include "host/video/host_video.h"
#include "overlay_test_support.h"
#include "video_test_support.h"

namespace recomp {
namespace {

using ::testing::ElementsAre;
using ::testing::internal::CaptureStdout;
using ::testing::internal::GetCapturedStdout;

constexpr u32 quit_id = 0xFFFFFFFFu;

MenuItem leaf(std::string label, u32 id, bool greyed = false) {
  return {.label = std::move(label), .command_id = id, .greyed = greyed};
}
MenuItem popup(std::string label, std::vector<MenuItem> children) {
  return {.label = std::move(label), .sub_items = std::move(children)};
}
MenuItem separator() { return {.separator = true}; }

// The window menu as the message check hands it over: the game's items, a
// separator and "Quit".
std::vector<MenuItem> game_menu() {
  MenuItem recent = popup("Recent", {leaf("First", 31), leaf("Second", 32)});
  MenuItem options = leaf("Options", 12);
  options.shortcut_text = "Ctrl+O";
  options.ticked = true;
  return {
      popup("Game", {leaf("New", 10), separator(), leaf("Load", 11, true), recent, options}),
      popup("Edit", {separator(), leaf("Undo", 20, true)}),  // nothing in it can be chosen
      separator(),
      leaf("Quit", quit_id),
  };
}

sdl3::Event key(bool down, u32 code) { return testing::key_event(down, code, 0); }

// Feeds events in order; the outcome of the last.
MenuStep feed(MenuLoop& loop, const std::vector<MenuItem>& items, const std::vector<sdl3::Event>& events) {
  MenuStep step;
  for (const sdl3::Event& e : events) step = menu_event(loop, items, e);
  return step;
}

std::vector<sdl3::Event> tap(u32 code) { return {key(true, code), key(false, code)}; }

TEST(MenuLayoutTest, BarPopupsAndTheirClamps) {
  const std::vector<MenuItem> items = game_menu();
  const float game = overlay_text_width("Game") + 16, edit = overlay_text_width("Edit") + 16;
  MenuLayout l = layout_menu(items, {0, 3, 0});
  // Separators and items without text stay off the bar.
  ASSERT_EQ(l.bar.size(), 3u);
  EXPECT_EQ(l.bar[0], (MenuEntry{0, {4, 1, game, 16}}));
  EXPECT_EQ(l.bar[1], (MenuEntry{1, {4 + game, 1, edit, 16}}));
  EXPECT_EQ(l.bar[2].item, 3u);

  ASSERT_EQ(l.popups.size(), 2u);
  const MenuPopup& first = l.popups[0];
  const float widest = std::max({overlay_text_width("Options") + overlay_text_width("Ctrl+O") + 24,
                                 overlay_text_width("Recent") + 32, overlay_text_width("Load")});
  EXPECT_EQ(first.rect, (MenuRect{4, 18, std::max(widest + 36, 120.0f), 6 + 8 + 4 * 16}));
  ASSERT_EQ(first.entries.size(), 5u);
  EXPECT_EQ(first.entries[1].rect, (MenuRect{7, 37, first.rect.w - 6, 8}));  // the separator
  EXPECT_EQ(first.entries[3].rect.y, 21 + 16 + 8 + 16);
  // The submenu starts 3 left of its parent's right edge, 3 above its entry.
  const MenuPopup& second = l.popups[1];
  EXPECT_EQ(second.rect.x, 4 + first.rect.w - 3);
  EXPECT_EQ(second.rect.y, first.entries[3].rect.y - 3);
  EXPECT_EQ(second.rect.w, 120);
  EXPECT_EQ(second.rect.h, 6 + 2 * 16);

  // A bar item far to the right: its popup ends at the picture's right edge.
  std::vector<MenuItem> wide(items);
  wide.insert(wide.begin(), leaf(std::string(90, 'W'), 1));
  l = layout_menu(wide, {1, 0});
  EXPECT_GT(l.bar[1].rect.x + l.popups[0].rect.w, 640);
  EXPECT_EQ(l.popups[0].rect.x, 640 - l.popups[0].rect.w);

  // A popup taller than the picture is moved up, never above the top.
  std::vector<MenuItem> many;
  for (u32 i = 0; i < 40; ++i) many.push_back(leaf("Item", 100 + i));
  l = layout_menu({popup("Long", many)}, {0, 0});
  EXPECT_EQ(l.popups[0].rect.y, 0);
  EXPECT_EQ(l.popups[0].rect.h, 6 + 40 * 16);
}

TEST(MenuLayoutTest, HitTestEdgesAndKinds) {
  const std::vector<MenuItem> items = game_menu();
  const MenuLayout l = layout_menu(items, {0, 0});
  const MenuRect p = l.popups[0].rect;
  const MenuRect bar1 = l.bar[1].rect;
  struct Case {
    float x, y;
    MenuHit hit;
  };
  const std::vector<Case> cases = {
      {p.x + 5, 21, {MenuHit::Kind::entry, 1, 0}},           // "New", top edge inside
      {p.x + 5, 37, {MenuHit::Kind::entry, 1, 1}},           // the separator is an entry too
      {p.x + 1, 25, {MenuHit::Kind::inside, 0, 0}},          // the popup's border
      {p.x + p.w, 25, {MenuHit::Kind::outside, 0, 0}},       // right edge outside
      {p.x + 5, p.y + p.h, {MenuHit::Kind::outside, 0, 0}},  // bottom edge outside
      {bar1.x, 1, {MenuHit::Kind::bar, 0, 1}},
      {bar1.x + bar1.w, 1, {MenuHit::Kind::bar, 0, 3}},  // the next bar entry begins there
      {600, 10, {MenuHit::Kind::inside, 0, 0}},          // on the bar, past its entries
      {600, 18, {MenuHit::Kind::outside, 0, 0}},
  };
  for (const Case& c : cases) EXPECT_EQ(hit_test_menu(l, c.x, c.y), c.hit) << c.x << ", " << c.y;
}

TEST(MenuNavigationTest, KeysWalkTheBarAndPopups) {
  const std::vector<MenuItem> items = game_menu();
  std::optional<MenuLoop> loop = start_menu_loop(items);
  ASSERT_TRUE(loop);
  EXPECT_EQ(loop->path, (MenuPath{0, 0}));

  struct Case {
    std::vector<sdl3::Event> events;
    MenuPath path;
  };
  const std::vector<Case> steps = {
      {tap(overlay_key_down), {0, 3}},   // over the separator and the greyed item
      {tap(overlay_key_down), {0, 4}},
      {tap(overlay_key_down), {0, 0}},   // round to the top
      {tap(overlay_key_up), {0, 4}},
      {tap(overlay_key_up), {0, 3}},
      {tap(overlay_key_right), {0, 3, 0}},  // opens the submenu
      {tap(overlay_key_down), {0, 3, 1}},
      {tap(overlay_key_left), {0, 3}},      // depth 3: closes it
      {tap(overlay_key_left), {3}},         // round to the last bar item, "Quit"
      {tap(overlay_key_down), {3}},         // no popup: Down and Up do nothing
      {tap(overlay_key_right), {0, 0}},
      {tap(overlay_key_right), {1}},        // all its children greyed: no popup
      {tap(overlay_key_down), {1}},
      {tap(overlay_key_return), {1}},       // nothing to open, nothing chosen
  };
  for (std::size_t i = 0; i < steps.size(); ++i) {
    const MenuStep step = feed(*loop, items, steps[i].events);
    EXPECT_EQ(step.kind, MenuStep::Kind::go_on) << i;
    EXPECT_EQ(loop->path, steps[i].path) << i;
  }
  // The greyed "Edit" stays highlighted; Right moves on to "Quit", and Return
  // chooses it.
  feed(*loop, items, tap(overlay_key_right));
  EXPECT_EQ(loop->path, (MenuPath{3}));
  const MenuStep chosen = feed(*loop, items, tap(overlay_key_return));
  EXPECT_EQ(chosen.kind, MenuStep::Kind::close);
  EXPECT_EQ(chosen.chosen, quit_id);
}

TEST(MenuNavigationTest, ChoosingAndGoingBack) {
  const std::vector<MenuItem> items = game_menu();
  struct Case {
    const char* what;
    std::vector<sdl3::Event> events;
    MenuStep::Kind kind;
    std::optional<u32> chosen;
    MenuPath path;
  };
  const auto pad = [](u8 b) {
    return std::vector<sdl3::Event>{testing::pad_button_event(true, b), testing::pad_button_event(false, b)};
  };
  const auto join = [](std::vector<sdl3::Event> a, const std::vector<sdl3::Event>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
  };
  const std::vector<Case> cases = {
      {"Return", tap(overlay_key_return), MenuStep::Kind::close, 10u, {0, 0}},
      {"Space", tap(overlay_key_space), MenuStep::Kind::close, 10u, {0, 0}},
      {"keypad Enter", tap(overlay_key_keypad_enter), MenuStep::Kind::close, 10u, {0, 0}},
      {"South", pad(pad_south), MenuStep::Kind::close, 10u, {0, 0}},
      {"Escape at depth 2", tap(overlay_key_escape), MenuStep::Kind::close, std::nullopt, {0, 0}},
      {"East", pad(pad_east), MenuStep::Kind::close, std::nullopt, {0, 0}},
      {"Start", pad(pad_start), MenuStep::Kind::close, std::nullopt, {0, 0}},
      {"right button", {testing::button_event(true, 3, 300, 300), testing::button_event(false, 3, 300, 300)},
       MenuStep::Kind::close, std::nullopt, {0, 0}},
      {"Escape at depth 3", join(join(pad(pad_dpad_up), pad(pad_dpad_up)), join(pad(pad_dpad_right), tap(overlay_key_escape))),
       MenuStep::Kind::go_on, std::nullopt, {0, 3}},
      {"Return on a submenu opens it", join(pad(pad_dpad_down), tap(overlay_key_return)), MenuStep::Kind::go_on,
       std::nullopt, {0, 3, 0}},
      {"d-pad left", pad(pad_dpad_left), MenuStep::Kind::go_on, std::nullopt, {3}},
      {"key up without its press", {key(false, overlay_key_return)}, MenuStep::Kind::defer, std::nullopt, {0, 0}},
      {"button up without its press", {testing::button_event(false, 1, 5, 5)}, MenuStep::Kind::defer, std::nullopt,
       {0, 0}},
      {"pad up without its press", {testing::pad_button_event(false, pad_south)}, MenuStep::Kind::defer,
       std::nullopt, {0, 0}},
      {"pad removed", {testing::pad_device_event(sdl3::event::gamepad_removed, 1)}, MenuStep::Kind::defer,
       std::nullopt, {0, 0}},
      {"quit", {testing::pad_device_event(sdl3::event::quit, 0)}, MenuStep::Kind::quit, std::nullopt, {0, 0}},
      {"hotkey", {key(true, 0x40000043)}, MenuStep::Kind::hotkey, std::nullopt, {0, 0}},
  };
  for (const Case& c : cases) {
    MenuLoop loop = *start_menu_loop(items);
    const MenuStep step = feed(loop, items, c.events);
    EXPECT_EQ(step.kind, c.kind) << c.what;
    EXPECT_EQ(step.chosen, c.chosen) << c.what;
    EXPECT_EQ(loop.path, c.path) << c.what;
  }
}

TEST(MenuNavigationTest, ThePointer) {
  const std::vector<MenuItem> items = game_menu();
  MenuLoop loop = *start_menu_loop(items);
  const auto entry_at = [&](std::size_t level, std::size_t index) {
    const MenuLayout l = layout_menu(items, loop.path);
    for (const MenuEntry& e : l.popups[level - 1].entries)
      if (e.item == index) return std::pair{e.rect.x + 4, e.rect.y + 4};
    ADD_FAILURE() << "no entry " << index;
    return std::pair{0.0f, 0.0f};
  };
  const auto move = [&](std::pair<float, float> at) {
    return menu_event(loop, items, testing::motion_event(0, 0, at.first, at.second));
  };
  const auto click = [&](std::pair<float, float> at) {
    menu_event(loop, items, testing::button_event(true, 1, at.first, at.second));
    return menu_event(loop, items, testing::button_event(false, 1, at.first, at.second));
  };

  move(entry_at(1, 3));  // "Recent": its submenu opens
  EXPECT_EQ(loop.path, (MenuPath{0, 3, 0}));
  move(entry_at(2, 1));
  EXPECT_EQ(loop.path, (MenuPath{0, 3, 1}));
  // Over the greyed "Load": the submenu closes, the popup stays open and
  // nothing in it is highlighted; Return does nothing there, Down goes to
  // the first entry that can be chosen.
  move(entry_at(1, 2));
  EXPECT_EQ(loop.path, (MenuPath{0, menu_no_entry}));
  EXPECT_EQ(layout_menu(items, loop.path).popups.size(), 1u);
  EXPECT_EQ(feed(loop, items, tap(overlay_key_return)).kind, MenuStep::Kind::go_on);
  move(entry_at(1, 1));  // the separator, likewise
  EXPECT_EQ(loop.path, (MenuPath{0, menu_no_entry}));
  feed(loop, items, tap(overlay_key_down));
  EXPECT_EQ(loop.path, (MenuPath{0, 0}));
  move(entry_at(1, 1));
  feed(loop, items, tap(overlay_key_up));
  EXPECT_EQ(loop.path, (MenuPath{0, 4}));

  // Pressed on one entry and released on another: nothing.
  move(entry_at(1, 0));
  const auto news = entry_at(1, 0), options = entry_at(1, 4);
  menu_event(loop, items, testing::button_event(true, 1, news.first, news.second));
  EXPECT_EQ(menu_event(loop, items, testing::button_event(false, 1, options.first, options.second)).kind,
            MenuStep::Kind::go_on);
  const MenuStep chosen = click(options);
  EXPECT_EQ(chosen.kind, MenuStep::Kind::close);
  EXPECT_EQ(chosen.chosen, 12u);

  // A bar item whose children can't be chosen is highlighted under the
  // pointer but is no command; "Quit" is one.
  loop = *start_menu_loop(items);
  const MenuLayout l = layout_menu(items, loop.path);
  const std::pair edit{l.bar[1].rect.x + 2, 5.0f}, quit{l.bar[2].rect.x + 2, 5.0f};
  move(edit);
  EXPECT_EQ(loop.path, (MenuPath{1}));
  EXPECT_EQ(click(edit).kind, MenuStep::Kind::go_on);
  move(quit);
  const MenuStep quit_step = click(quit);
  EXPECT_EQ(quit_step.kind, MenuStep::Kind::close);
  EXPECT_EQ(quit_step.chosen, quit_id);

  // A greyed bar item is highlighted but can't be chosen.
  const std::vector<MenuItem> greyed = {leaf("On", 4), leaf("Off", 5, true)};
  loop = *start_menu_loop(greyed);
  const MenuRect off = layout_menu(greyed, loop.path).bar[1].rect;
  EXPECT_EQ(menu_event(loop, greyed, testing::motion_event(0, 0, off.x + 2, 5)).kind, MenuStep::Kind::go_on);
  EXPECT_EQ(loop.path, (MenuPath{1}));
  menu_event(loop, greyed, testing::button_event(true, 1, off.x + 2, 5));
  EXPECT_EQ(menu_event(loop, greyed, testing::button_event(false, 1, off.x + 2, 5)).kind, MenuStep::Kind::go_on);

  // A click on the bar past its entries does nothing; one below it closes.
  loop = *start_menu_loop(items);
  EXPECT_EQ(click({620, 8}).kind, MenuStep::Kind::go_on);
  const MenuStep outside = click({620, 300});
  EXPECT_EQ(outside.kind, MenuStep::Kind::close);
  EXPECT_FALSE(outside.chosen);
}

TEST(MenuItemsTest, OnlySelectableItemsOpen) {
  EXPECT_FALSE(start_menu_loop({}));
  EXPECT_FALSE(start_menu_loop({separator(), leaf("Off", 1, true), leaf("", 2)}));
  // The first selectable bar item opens with its first selectable child.
  const std::optional<MenuLoop> loop =
      start_menu_loop({leaf("Off", 1, true), popup("On", {separator(), leaf("Off", 2, true), leaf("Go", 3)})});
  ASSERT_TRUE(loop);
  EXPECT_EQ(loop->path, (MenuPath{1, 2}));
}

TEST(OverlayFontTest, GlyphTableAndWidths) {
  for (std::size_t i = 0; i < overlay_glyph_count; ++i) {
    const OverlayGlyph& g = overlay_glyphs[i];
    EXPECT_EQ(g.code, i < 95 ? 32 + i : 160 + (i - 95));
    EXPECT_LE(g.atlas_x + g.width, overlay_atlas_width);
    EXPECT_GT(g.advance, 0u);
  }
  EXPECT_EQ(overlay_atlas().size(), std::size_t{overlay_atlas_width} * overlay_atlas_height);
  // Characters outside the table are drawn, and measured, as "?".
  const float question = overlay_text_width("?");
  EXPECT_FLOAT_EQ(overlay_text_width("\x7f"), question);
  EXPECT_FLOAT_EQ(overlay_text_width("\xc4\x80"), question);  // U+0100
  EXPECT_FLOAT_EQ(overlay_text_width("\xff"), question);      // not UTF-8
  EXPECT_FLOAT_EQ(overlay_text_width("\xc3\xa9"), static_cast<float>(overlay_glyph(0xE9).advance) / 3);
  EXPECT_FLOAT_EQ(overlay_text_width("AV"),
                  static_cast<float>(overlay_glyph('A').advance + overlay_glyph('V').advance) / 3);
  EXPECT_THAT(decode_utf8("a\xe2\x82\xac\xe2\x82"), ElementsAre('a', 0x20AC, 0xFFFD, 0xFFFD));
}

// The loop on the stand-in, with the processor drawing the window.
struct MenuLoopTest : testing::OverlayWindowTest {
  std::vector<MenuItem> items = game_menu();
  using OverlayWindowTest::OverlayWindowTest;
};

TEST_F(MenuLoopTest, RunsUntilAChoiceAndGivesBackWhatBeganBefore) {
  ASSERT_TRUE(t.machine.video);
  t.machine.video->relative_mouse = true;
  // A key held since before the menu opened is released inside it; the game
  // gets the release once the menu has closed.
  push({key(false, 'a')});
  push(tap(overlay_key_down));
  frame_break();
  push(tap(overlay_key_down));
  frame_break();
  push(tap(overlay_key_return));
  const std::optional<u32> chosen = run_menu(t.c, items);
  EXPECT_EQ(chosen, 12u);  // "Options"

  ASSERT_TRUE(t.machine.video);  // back in the machine state
  const HostVideo& v = *t.machine.video;
  EXPECT_FALSE(v.relative_mouse);
  EXPECT_EQ(v.last_kind, shown_nothing_yet);
  EXPECT_TRUE(sdl.called("SDL_SetWindowRelativeMouseMode"));
  EXPECT_TRUE(sdl.called("SDL_ShowCursor"));
  EXPECT_TRUE(sdl.called("SDL_HideCursor"));
  int presents = 0;
  for (const std::string& line : sdl.calls()) presents += line == "SDL_RenderPresent";
  EXPECT_EQ(presents, 2);  // one drawing per pass that didn't close
  EXPECT_EQ(clock.sleeps.size(), v.vsync ? 0u : 2u);
  ASSERT_EQ(t.machine.window.message_queue.size(), 1u);
  EXPECT_EQ(t.machine.window.message_queue.front().message, 0x101u);  // WM_KEYUP
}

TEST_F(MenuLoopTest, NothingToChooseNeverOpens) {
  EXPECT_FALSE(run_menu(t.c, {separator(), leaf("Off", 1, true)}));
  EXPECT_TRUE(sdl.calls().empty());
}

TEST_F(MenuLoopTest, ThePictureOfAnOpenPopup) {
  push(tap(overlay_key_down));  // "Recent"
  frame_break();
  push(tap(overlay_key_escape));
  EXPECT_FALSE(run_menu(t.c, items));

  using namespace testing;
  constexpr u32 silver = overlay_silver, grey = overlay_grey, navy = overlay_navy, white = overlay_white,
                black = overlay_black;
  const MenuLayout l = layout_menu(items, {0, 3});
  const MenuRect p = l.popups[0].rect;
  const MenuRect recent = l.popups[0].entries[3].rect;
  struct Case {
    const char* what;
    float x, y;
    u32 colour;
  };
  const std::vector<Case> cases = {
      {"the bar", 600, 5, silver},
      {"the bar's lower line", 600, 17, grey},
      {"the open bar item", 5, 2, navy},
      {"the next bar item", l.bar[1].rect.x + 1, 2, silver},
      {"the popup's face", p.x + 4, p.y + 4, silver},
      {"its light edge", p.x + 1, p.y + 5, white},
      {"its dark edge", p.x + 5, p.y + p.h - 1, black},
      {"its shadow", p.x + 5, p.y + p.h - 2, grey},
      {"the highlighted entry", recent.x + 1, recent.y + 1, navy},
      {"the separator", p.x + 8, l.popups[0].entries[1].rect.y + 3, grey},
      {"under it", p.x + 8, l.popups[0].entries[1].rect.y + 4, white},
      {"the game's frame", 320, 400, black},
  };
  for (const Case& c : cases) EXPECT_EQ(shown_at(c.x, c.y), c.colour) << c.what;
}

TEST_F(MenuLoopTest, NoPictureIsSavedWithProcessorDrawing) {
  const std::filesystem::path folder = output_folder("menu_processor");
  CaptureStdout();
  dump_menu_picture(t.machine, items);
  EXPECT_EQ(GetCapturedStdout(), "");
  EXPECT_FALSE(std::filesystem::exists(folder / "menu.png"));
  EXPECT_TRUE(sdl.called("SDL_RenderPresent"));
}

struct GlMenuLoopTest : MenuLoopTest {
  GlMenuLoopTest() : MenuLoopTest("gpu") {}
};

TEST_F(GlMenuLoopTest, ScriptedRunsSaveThePicture) {
  if (!drawn_with_opengl()) GTEST_SKIP() << "no OpenGL context can be made here (Mesa's EGL is needed)";
  const std::filesystem::path folder = output_folder("menu_gl");
  CaptureStdout();
  dump_menu_picture(t.machine, items);
  EXPECT_EQ(GetCapturedStdout(), "menu saved as menu.png\n");
  ASSERT_TRUE(std::filesystem::exists(folder / "menu.png"));
  EXPECT_GT(std::filesystem::file_size(folder / "menu.png"), 1000u);
  EXPECT_TRUE(sdl.called("SDL_GL_SwapWindow"));
  EXPECT_EQ(t.machine.video->last_kind, shown_nothing_yet);

  // What was saved: the bar and the open popup over the (black) frame.
  EXPECT_EQ(saved_at(600, 8), 0xC0C0C0u);  // the bar
  EXPECT_EQ(saved_at(5, 3), 0x000080u);    // the open bar item
  EXPECT_EQ(saved_at(10, 24), 0x000080u);  // the first entry, highlighted
  EXPECT_EQ(saved_at(10, 85), 0xC0C0C0u);  // the popup's face
  EXPECT_EQ(saved_at(320, 400), 0u);       // the frame below
}

}  // namespace
}  // namespace recomp
