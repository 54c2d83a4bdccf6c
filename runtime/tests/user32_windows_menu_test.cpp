/*
 * Runs the menu and accelerator handlers on resources built in memory and checks the machine state
 * they leave behind. MenuFixture puts the resources into an executable, loads it and stubs the
 * window procedure. LoadMenuA then turns a template into a tree of MenuItem stored under a new
 * handle in `machine.menu.menus`, which the later calls look up and change. `describe` prints such
 * a tree as text, so a whole menu compares as one string. The last tests open the menu overlay,
 * with the player's choice set beforehand in `menu_choice`.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "child_process.h"
#include "host/user32/windows/menus.h"
#include "host/user32/windows/message_queue.h"
#include "host/user32/windows/resources.h"
#include "resource_writer.h"
#include "host/machine_state.h"
#include "user32_windows_test_support.h"

namespace recomp {
namespace {

using testing::call_user32;
using testing::load_resource_executable;
using testing::MenuTemplateItem;
using testing::ResourceSpec;
using testing::WindowHarness;
using testing::write_accelerator_table;
using testing::write_menu_template;
namespace wm = window_message;

constexpr u32 main_menu_name = 101;
// Guest address at which the fixture installs its stub; no guest code needs to be there.
constexpr u32 window_procedure = 0x00401000u;
constexpr u32 scratch = 0x00300000u;

// A menu as text: one line per item, indented by level, with its id and
// marks; compact enough to compare whole menus.
void describe(const std::vector<MenuItem>& items, int level, std::string& out) {
  // Walks depth first, a pop-up's own line before its items. A pop-up has no id of its own and
  // prints as "#0".
  for (const MenuItem& item : items) {
    out += std::string(2 * level, ' ');
    if (item.separator) {
      out += "----";
    } else {
      out += item.label;
      if (!item.shortcut_text.empty()) out += " [" + item.shortcut_text + "]";
      out += " #" + std::to_string(item.command_id);
    }
    // Marks are printed for separators too, so a stray flag on one would show up in the
    // comparison.
    if (item.greyed) out += " grey";
    if (item.ticked) out += " tick";
    out += "\n";
    describe(item.sub_items, level + 1, out);
  }
}

std::string describe(const std::vector<MenuItem>& items) {
  std::string out;
  describe(items, 0, out);
  return out;
}

// The game's main menu: two pop-ups, one nested, a separator, greyed and
// ticked items.
std::vector<MenuTemplateItem> main_menu_template() {
  // Flag 0x01 or 0x02 comes out as greyed and 0x08 as ticked. An entry with neither text nor id
  // stands for a separator. "&Options" is both a pop-up and the label of item 220, so a lookup by
  // id can't be confused with one by label.
  return {
      {.text = u"&Game",
       .sub_items = {{.text = u"&New\tCtrl+N", .id = 100},
                     {.text = u"&Open", .id = 101, .flags = 0x01},
                     {},  // a separator
                     {.text = u"E&xit", .id = 102}}},
      {.text = u"&Options",
       .sub_items = {{.text = u"&Sound", .id = 200, .flags = 0x08},
                     {.text = u"Speed",
                      .sub_items = {{.text = u"Slow", .id = 210},
                                    {.text = u"Normal", .id = 211, .flags = 0x08},
                                    {.text = u"Fast", .id = 212, .flags = 0x02}}},
                     {.text = u"&Options\tF2", .id = 220}}},
  };
}

// What `describe` must give for the template above: ampersands are gone, and the part after the
// tab stands in brackets.
constexpr const char* main_menu_text =
    "Game #0\n"
    "  New [Ctrl+N] #100\n"
    "  Open #101 grey\n"
    "  ----\n"
    "  Exit #102\n"
    "Options #0\n"
    "  Sound #200 tick\n"
    "  Speed #0\n"
    "    Slow #210\n"
    "    Normal #211 tick\n"
    "    Fast #212 grey\n"
    "  Options [F2] #220\n";

// A loaded machine with a main window, a title and the main menu as a resource. The stub captures
// `this`, so a fixture must stay at the address where it was built and must not be copied.
struct MenuFixture : WindowHarness {
  std::vector<u32> commands;  // wParam of every WM_COMMAND the window procedure got

  // `extra` comes after the main menu, so a test can add resources under other names or types and
  // still call load_main_menu.
  explicit MenuFixture(std::vector<ResourceSpec> extra = {}) {
    std::vector<ResourceSpec> resources = {
        {.type = 4u, .name = main_menu_name, .data = write_menu_template(main_menu_template())}};
    resources.insert(resources.end(), extra.begin(), extra.end());
    load_resource_executable(*this, resources);
    stub(window_procedure, {.body =
                                [this](CpuState& c) {
                                  // On entry ESP points at the return address, so the window is at
                                  // ESP + 4, the message at ESP + 8 and wParam at ESP + 12. The
                                  // four arguments make the 16 bytes popped.
                                  if (rd32(c, c.esp + 8) == wm::command) commands.push_back(rd32(c, c.esp + 12));
                                  // A value unlike the handlers' own answers: if the procedure's
                                  // result leaked through TranslateAcceleratorA, which must give
                                  // 1, it would show.
                                  c.eax = 0x99;
                                },
                            .popped_bytes = 16});
    machine.window.window_procedure = window_procedure;
    machine.window.main_window = 0x104;
    machine.title = "Kolv";
  }

  u32 load_main_menu() { return call_user32(*this, "LoadMenuA", {0x400000, main_menu_name}); }
  // `at` throws for a handle without an entry, so a menu that wasn't loaded fails the test instead
  // of printing as empty.
  std::string menu_text(u32 menu) { return describe(machine.menu.menus.at(menu)); }
};

TEST(MenuText, SplitsAtTheFirstTabAndDropsAmpersands) {
  struct Case {
    std::string_view text, label, shortcut;
  };
  // Only the label loses its ampersands, a doubled one included, which is why "Save && Quit" keeps
  // two spaces. The shortcut is taken as it stands, with later tabs and ampersands: "a\tb\tc&"
  // splits into "a" and "b\tc&".
  const Case cases[] = {
      {"&Options\tF2", "Options", "F2"},
      {"Save && Quit", "Save  Quit", ""},
      {"a\tb\tc&", "a", "b\tc&"},
      {"\t&x", "", "&x"},
      {"&&&", "", ""},
      {"", "", ""},
      {"\xC3\xA9t\xC3\xA9", "\xC3\xA9t\xC3\xA9", ""},
  };
  for (const Case& test : cases) {
    const auto [label, shortcut] = split_menu_text(test.text);
    EXPECT_EQ(label, test.label) << test.text;
    EXPECT_EQ(shortcut, test.shortcut) << test.text;
  }
}

TEST(LoadMenu, ReadsTheTemplateIntoTheMenuMap) {
  MenuFixture t;
  // Menus take their handles from the same counter as kernel32 objects. It moves on by 4 before it
  // is used, hence `before + 4`.
  const u32 before = t.machine.kernel32.next_handle;
  const u32 menu = t.load_main_menu();
  EXPECT_EQ(menu, before + 4);
  EXPECT_EQ(t.menu_text(menu), main_menu_text);
  const MenuItem& separator = t.machine.menu.menus.at(menu)[0].sub_items[2];
  EXPECT_TRUE(separator.separator);
  EXPECT_TRUE(separator.label.empty() && separator.shortcut_text.empty());
  // Each load is a menu of its own.
  const u32 second = t.load_main_menu();
  EXPECT_EQ(second, menu + 4);
  EXPECT_TRUE(find_menu_item(t.machine.menu, second, 100));
  // Compares addresses, not contents: greying an item in one copy must not touch the other.
  EXPECT_NE(find_menu_item(t.machine.menu, second, 100), find_menu_item(t.machine.menu, menu, 100));
}

TEST(LoadMenu, MissingResourceGivesAnEmptyHandleThatOpensNothing) {
  MenuFixture t;
  const u32 menu = call_user32(t, "LoadMenuA", {0x400000, 999});
  // The game gets a handle that looks valid, though nothing is stored under it. The calls below
  // must therefore cope with a handle that has no entry.
  EXPECT_NE(menu, 0u);
  EXPECT_FALSE(t.machine.menu.menus.contains(menu));
  EXPECT_EQ(call_user32(t, "SetMenu", {0x104, menu}), 1u);
  // Without a display state the overlay would stay closed anyway and the test would prove nothing,
  // so one is set before the menu is requested.
  t.machine.video = VideoState{};
  t.machine.directdraw.video_frame.emplace();
  t.machine.window.menu_request_flag = true;
  EXPECT_EQ(check_messages(t.c, scratch, 1), 0u);
  EXPECT_TRUE(t.menus_shown.empty());
  EXPECT_FALSE(t.machine.window.menu_pending_flag);  // cleared by the attempt
  EXPECT_EQ(call_user32(t, "EnableMenuItem", {menu, 100, 1}), 0u);
  EXPECT_EQ(call_user32(t, "CheckMenuRadioItem", {menu, 1, 5, 2, 0}), 1u);
}

TEST(LoadMenu, TemplatesThatEndEarlyKeepTheirWholeItems) {
  const std::vector<u8> full = write_menu_template(main_menu_template());
  // Where "&Options" (the second pop-up) begins: after the header and the
  // whole first pop-up.
  const std::vector<u8> first_popup = write_menu_template({main_menu_template()[0]});
  // Only the length is used. Alone in its template, this pop-up may carry other flags than it does
  // in the full one, but it takes the same number of bytes.
  const std::size_t options_at = first_popup.size();
  struct Case {
    std::size_t size;
    const char* text;
  };
  // The header takes 4 bytes, so size 7 leaves two bytes of flags and one of text. A pop-up has
  // flags and text but no id: "&Options" is 2 bytes of flags and 18 of UTF-16 text with its zero,
  // so a cut at `options_at + 20` falls just before its first item, and one at `options_at + 6`
  // after two characters.
  const Case cases[] = {
      {0, nullptr},
      {4, ""},
      {7, ""},  // the first item's flags and part of its text
      // Cut inside "E&xit": the pop-up keeps the items before it.
      {options_at - 4, "Game #0\n  New [Ctrl+N] #100\n  Open #101 grey\n  ----\n"},
      // Cut inside the second pop-up's text: the first pop-up is whole.
      {options_at + 6, "Game #0\n  New [Ctrl+N] #100\n  Open #101 grey\n  ----\n  Exit #102\n"},
      // A pop-up whose items are all cut comes back empty.
      {options_at + 2 + 18, "Game #0\n  New [Ctrl+N] #100\n  Open #101 grey\n  ----\n  Exit #102\nOptions #0\n"},
  };
  for (const Case& test : cases) {
    std::vector<u8> data(full.begin(), full.begin() + test.size);
    MenuFixture t({{.type = 4u, .name = 7u, .data = data}});
    // The bytes after the cut are a valid continuation, so reading past the
    // end would show.
    const std::optional<FoundResource> found = find_resource(t.c, resource_type_menu, 7);
    ASSERT_TRUE(found);
    std::memcpy(t.c.memory + found->address, full.data(), full.size());
    const u32 menu = call_user32(t, "LoadMenuA", {0x400000, 7});
    // The null text marks the size 0 case.
    if (!test.text) {
      // An empty resource still gives an entry, with no items.
      EXPECT_TRUE(t.machine.menu.menus.at(menu).empty());
      continue;
    }
    EXPECT_EQ(t.menu_text(menu), test.text) << test.size;
  }
}

TEST(LoadMenu, ItemsAfterTheLastOfALevelAreNotRead) {
  std::vector<u8> data = write_menu_template({{.text = u"A", .id = 1}, {.text = u"B", .id = 2}});
  const std::vector<u8> more = write_menu_template({{.text = u"C", .id = 3}});
  // Skips the second template's 4-byte header, so that "C" follows "B" directly as one more item.
  // "B" is already marked as the last of its level, and reading has to stop there although bytes
  // remain.
  data.insert(data.end(), more.begin() + 4, more.end());
  MenuFixture t({{.type = 4u, .name = 7u, .data = data}});
  EXPECT_EQ(t.menu_text(call_user32(t, "LoadMenuA", {0, 7})), "A #1\nB #2\n");
}

TEST(LoadMenu, PopupsNestedTooDeeplyEndTheTemplate) {
  // A chain of pop-ups one level deeper than allowed; each level has a plain
  // item before its pop-up.
  MenuTemplateItem chain{.text = u"leaf", .id = 1};
  // The leaf alone would be at level 1 and each round pushes it one level down, so it ends at
  // `max_menu_depth + 1`. With a limit of 2, the levels would be [P], [item, P] and [item, leaf],
  // of which the third is too deep.
  for (unsigned level = 0; level < max_menu_depth; ++level)
    chain = MenuTemplateItem{.text = u"P", .sub_items = {{.text = u"item", .id = 2}, chain}};
  MenuFixture t({{.type = 4u, .name = 7u, .data = write_menu_template({chain})}});
  const u32 menu = call_user32(t, "LoadMenuA", {0, 7});
  // The deepest level keeps its plain item; the pop-up that would open one
  // level more is dropped with everything after it.
  const std::vector<MenuItem>* level = &t.machine.menu.menus.at(menu);
  unsigned depth = 1;
  // Follows the last item of each level, since that is where the chain puts its pop-up. A level
  // whose last item has no items of its own is the deepest one kept.
  while (!level->back().sub_items.empty()) {
    level = &level->back().sub_items;
    ++depth;
  }
  EXPECT_EQ(depth, max_menu_depth);
  ASSERT_EQ(level->size(), 1u);
  EXPECT_EQ(level->front().label, "item");

  // One level less is read whole.
  MenuTemplateItem shallower{.text = u"leaf", .id = 1};
  // One round fewer, which puts the leaf exactly at the limit. Writing `level + 1 <` avoids
  // subtracting from an unsigned limit.
  for (unsigned level = 0; level + 1 < max_menu_depth; ++level)
    shallower = MenuTemplateItem{.text = u"P", .sub_items = {shallower}};
  MenuFixture whole({{.type = 4u, .name = 8u, .data = write_menu_template({shallower})}});
  // Id 1 belongs to the leaf alone, so finding it shows that the deepest level was read.
  EXPECT_TRUE(find_menu_item(whole.machine.menu, call_user32(whole, "LoadMenuA", {0, 8}), 1));
}

TEST(LoadMenu, TemplatesWithTooManyItemsAreMissing) {
  // Six zero bytes make one separator: a large zero-filled resource would
  // make millions of them.
  struct Case {
    std::size_t items;
    bool loaded;
  };
  // The limit itself still loads and one more does not. The last case is 174,762 separators, which
  // with the header fill exactly 1 MiB.
  const Case cases[] = {{max_menu_items, true}, {max_menu_items + 1, false}, {(std::size_t{1} << 20) / 6, false}};
  for (const Case& test : cases) {
    // A zero item isn't marked as the last of its level, so the reader goes on until the data ends
    // or the limit stops it.
    MenuFixture t({{.type = 4u, .name = 7u, .data = std::vector<u8>(4 + 6 * test.items, 0)}});
    const u32 menu = call_user32(t, "LoadMenuA", {0x400000, 7});
    EXPECT_NE(menu, 0u);
    // Too many items drop the whole menu, unlike a template cut short, which keeps what was read.
    // The handle is still not 0.
    ASSERT_EQ(t.machine.menu.menus.contains(menu), test.loaded) << test.items;
    if (test.loaded) {
      EXPECT_EQ(t.machine.menu.menus.at(menu).size(), test.items);
    }
  }

  // Pop-ups' items count too.
  MenuTemplateItem popup{.text = u"P"};
  // The pop-up holds exactly `max_menu_items` items and counts as one itself, which takes the
  // total one over the limit.
  for (std::size_t i = 0; i < max_menu_items; ++i) popup.sub_items.push_back({.text = u"x", .id = 1});
  MenuFixture t({{.type = 4u, .name = 8u, .data = write_menu_template({popup})}});
  EXPECT_FALSE(t.machine.menu.menus.contains(call_user32(t, "LoadMenuA", {0x400000, 8})));
}

TEST(FindMenuItem, FindsPlainItemsDepthFirstButNoSeparatorsOrPopups) {
  MenuFixture t;
  const u32 menu = t.load_main_menu();
  MenuState& state = t.machine.menu;
  ASSERT_TRUE(find_menu_item(state, menu, 211));
  EXPECT_EQ(find_menu_item(state, menu, 211)->label, "Normal");
  EXPECT_EQ(find_menu_item(state, menu, 220)->label, "Options");
  EXPECT_EQ(find_menu_item(state, menu, 0), nullptr);  // separators and pop-ups have id 0
  EXPECT_EQ(find_menu_item(state, menu, 999), nullptr);
  // The next handle, not given out yet, so it has no entry to search.
  EXPECT_EQ(find_menu_item(state, menu + 4, 100), nullptr);
  // Two items with one id: the first, depth first.
  state.menus[0x900] = {{.label = "P", .sub_items = {{.label = "inner", .command_id = 5}}},
                        {.label = "outer", .command_id = 5}};
  // "inner" is inside the first pop-up and comes before "outer", although "outer" is nearer the
  // top.
  EXPECT_EQ(find_menu_item(state, 0x900, 5)->label, "inner");
}

TEST(MenuCalls, SetGetAndDestroy) {
  MenuFixture t;
  const u32 menu = t.load_main_menu();
  EXPECT_EQ(call_user32(t, "SetMenu", {0x104, menu}), 1u);
  // Setting a menu marks it as waiting to be shown; setting 0 takes the mark back.
  EXPECT_TRUE(t.machine.window.menu_pending_flag);
  EXPECT_EQ(call_user32(t, "GetMenu", {0x104}), menu);
  EXPECT_EQ(call_user32(t, "SetMenu", {0x104, 0}), 1u);
  EXPECT_FALSE(t.machine.window.menu_pending_flag);
  EXPECT_EQ(call_user32(t, "GetMenu", {0}), 0u);
  call_user32(t, "SetMenu", {0x104, menu});
  EXPECT_EQ(call_user32(t, "DestroyMenu", {menu}), 1u);
  // Destroying removes the items but leaves the window's handle as it is, so GetMenu goes on
  // giving it. A second destroy finds nothing and still answers 1.
  EXPECT_FALSE(t.machine.menu.menus.contains(menu));
  EXPECT_EQ(call_user32(t, "GetMenu", {0x104}), menu);
  EXPECT_EQ(call_user32(t, "DestroyMenu", {menu}), 1u);
}

TEST(MenuCalls, EnableMenuItemByCommandOnly) {
  MenuFixture t;
  const u32 menu = t.load_main_menu();
  // 0x400 in the flags asks for a position instead of an id. The answer is 0 in this and the calls
  // below, whatever the item's earlier state.
  EXPECT_EQ(call_user32(t, "EnableMenuItem", {menu, 210, 0x401}), 0u);  // by position: nothing
  EXPECT_FALSE(find_menu_item(t.machine.menu, menu, 210)->greyed);
  EXPECT_EQ(call_user32(t, "EnableMenuItem", {menu, 210, 0x01}), 0u);  // MF_GRAYED, two levels down
  EXPECT_TRUE(find_menu_item(t.machine.menu, menu, 210)->greyed);
  // Item 212 starts greyed by its template, so this call has something to undo.
  EXPECT_EQ(call_user32(t, "EnableMenuItem", {menu, 212, 0x00}), 0u);  // MF_ENABLED
  EXPECT_FALSE(find_menu_item(t.machine.menu, menu, 212)->greyed);
  EXPECT_EQ(call_user32(t, "EnableMenuItem", {menu, 100, 0x02}), 0u);  // MF_DISABLED
  EXPECT_TRUE(find_menu_item(t.machine.menu, menu, 100)->greyed);
}

TEST(MenuCalls, CheckMenuRadioItemTicksOneOfTheRange) {
  MenuFixture t;
  const u32 menu = t.load_main_menu();
  t.machine.menu.menus[menu][0].sub_items[0].ticked = true;  // 100, outside the range
  // The arguments after the menu are first id, last id and the id to tick. 211 loses the tick it
  // had from the template, 212 gains one and stays greyed, and 100 and 200 lie outside the range.
  EXPECT_EQ(call_user32(t, "CheckMenuRadioItem", {menu, 210, 212, 212, 0}), 1u);
  EXPECT_EQ(t.menu_text(menu),
            "Game #0\n  New [Ctrl+N] #100 tick\n  Open #101 grey\n  ----\n  Exit #102\nOptions #0\n"
            "  Sound #200 tick\n  Speed #0\n    Slow #210\n    Normal #211\n    Fast #212 grey tick\n"
            "  Options [F2] #220\n");
  // Last below first: nothing.
  EXPECT_EQ(call_user32(t, "CheckMenuRadioItem", {menu, 212, 210, 210, 0}), 1u);
  EXPECT_FALSE(find_menu_item(t.machine.menu, menu, 210)->ticked);
  // At most 65,536 ids from the first; near the top of the range the last
  // is the limit.
  t.machine.menu.menus[0x900] = {{.label = "a", .command_id = 0x10000}, {.label = "b", .command_id = 0x10001, .ticked = true},
                                 {.label = "c", .command_id = 0xFFFFFFFFu, .ticked = true}};
  // From 1, the 65,536 ids end at 0x10000, which is the one ticked. 0x10001 is the first id beyond
  // them and keeps its tick.
  EXPECT_EQ(call_user32(t, "CheckMenuRadioItem", {0x900, 1, 0xFFFFFFFFu, 0x10000, 0}), 1u);
  EXPECT_TRUE(t.machine.menu.menus[0x900][0].ticked);
  EXPECT_TRUE(t.machine.menu.menus[0x900][1].ticked);  // past first + 0xFFFF
  // First + 0xFFFF would overflow here, so the range ends at 0xFFFFFFFF, and the call has to
  // finish without wrapping to 0. The chosen id 0 isn't in the range, so the tick is only removed.
  EXPECT_EQ(call_user32(t, "CheckMenuRadioItem", {0x900, 0xFFFFFFF0u, 0xFFFFFFFFu, 0, 0}), 1u);
  EXPECT_FALSE(t.machine.menu.menus[0x900][2].ticked);
  // Two items with one id: only the first found changes.
  t.machine.menu.menus[0x904] = {{.label = "a", .command_id = 5}, {.label = "b", .command_id = 5}};
  call_user32(t, "CheckMenuRadioItem", {0x904, 5, 5, 5, 0});
  EXPECT_TRUE(t.machine.menu.menus[0x904][0].ticked);
  EXPECT_FALSE(t.machine.menu.menus[0x904][1].ticked);
}

TEST(MenuCalls, SetMenuItemInfoChangesTextAndState) {
  MenuFixture t;
  const u32 menu = t.load_main_menu();
  constexpr u32 info = 0x00320000u, text = 0x00321000u;
  // Fills in just the fields that matter here: mask at 4, state at 12 and text pointer at 36.
  // Whichever item a call names, the result describes item 200, so a call that should change
  // nothing is seen to leave it alone.
  const auto set = [&](u32 mask, u32 state, u32 type_data, u32 item = 200, u32 by_position = 0) {
    wr32(t.c, info + 4, mask);
    wr32(t.c, info + 12, state);
    wr32(t.c, info + 36, type_data);
    EXPECT_EQ(call_user32(t, "SetMenuItemInfoA", {menu, item, by_position, info}), 1u);
    const MenuItem* found = find_menu_item(t.machine.menu, menu, 200);
    std::string out = found->label + "|" + found->shortcut_text;
    if (found->greyed) out += " grey";
    if (found->ticked) out += " tick";
    return out;
  };
  const char new_text[] = "M&usic \xE9t\xE9\tAlt+M";
  std::memcpy(t.c.memory + text, new_text, sizeof new_text);
  // The rows build on each other and must stay in this order. The state replaces both marks at
  // once: 0x03 greys the item and also takes away the tick from the template.
  EXPECT_EQ(set(0x01, 0x03, text), "Sound| grey");           // MIIM_STATE only: the text stays
  EXPECT_EQ(set(0x10, 0x08, 0), "Sound| grey");              // MIIM_TYPE without text: the text stays
  EXPECT_EQ(set(0x10, 0x00, text), "Music \xC3\xA9t\xC3\xA9|Alt+M grey");  // Latin-1 text
  // Mask 0x11 changes text and state in one call; 0x08 ticks the item and ungreys it.
  EXPECT_EQ(set(0x11, 0x08, text), "Music \xC3\xA9t\xC3\xA9|Alt+M tick");
  EXPECT_EQ(set(0x101, 0x103, 0), "Music \xC3\xA9t\xC3\xA9|Alt+M grey");  // only the low bytes count
  EXPECT_EQ(set(0x11, 0x00, 0, 200, 1), "Music \xC3\xA9t\xC3\xA9|Alt+M grey");  // by position: nothing
  EXPECT_EQ(set(0x11, 0x00, 0, 999), "Music \xC3\xA9t\xC3\xA9|Alt+M grey");     // unknown id
}

TEST(Accelerators, OnlyPlainVirtualKeysAreTranslated) {
  MenuFixture t({{.type = 9u, .name = 3u,
                  .data = write_accelerator_table({{.flags = 0x09, .key = 'S', .command = 40},    // Ctrl+S
                                                   {.flags = 0x00, .key = 'a', .command = 41},    // the character a
                                                   {.flags = 0x01, .key = 0x70, .command = 42},   // F1
                                                   {.flags = 0x05, .key = 0x71, .command = 43},   // Shift+F2
                                                   {.flags = 0x01, .key = 0x70, .command = 44},   // F1 again
                                                   {.flags = 0x03, .key = 0x72, .command = 45}})}});  // F3, NOINVERT
  // Accelerator tables have one fixed handle, 68, and a single table in the machine state, unlike
  // menus, which get a new handle per load.
  EXPECT_EQ(call_user32(t, "LoadAcceleratorsA", {0x400000, 3}), 68u);
  ASSERT_EQ(t.machine.menu.accelerator_table.size(), 6u);
  struct Case {
    u32 message, w_param, eax;
    std::vector<u32> commands;
  };
  // The command arrives with 1 in the high word of wParam, which marks it as coming from an
  // accelerator: F1 gives 0x10000 + 42. Its second entry, 44, is never reached. wParam is compared
  // whole, so 0x10070 does not pass for 0x70.
  const Case cases[] = {
      {wm::key_down, 0x70, 1, {0x10000 + 42}},
      {wm::sys_key_down, 0x70, 1, {0x10000 + 42}},
      {wm::key_down, 0x72, 1, {0x10000 + 45}},
      {wm::key_down, 'S', 0, {}},
      {wm::key_down, 'a', 0, {}},
      {wm::key_down, 0x71, 0, {}},
      {wm::key_down, 0x10070, 0, {}},
      {wm::key_up, 0x70, 0, {}},
      {wm::character, 0x70, 0, {}},
  };
  for (const Case& test : cases) {
    // The cases share one fixture, so the commands of the case before have to go.
    t.commands.clear();
    // The message record has the message number at offset 4 and wParam at offset 8.
    wr32(t.c, scratch + 4, test.message);
    wr32(t.c, scratch + 8, test.w_param);
    EXPECT_EQ(call_user32(t, "TranslateAcceleratorA", {0x104, 68, scratch}), test.eax) << test.message << " " << test.w_param;
    // The command is there as soon as the call returns: it goes straight to the window procedure,
    // not through the queue as a menu choice does.
    EXPECT_EQ(t.commands, test.commands) << test.w_param;
  }
}

TEST(Accelerators, MissingResourceKeepsTheTableAndOddSizesRoundDown) {
  std::vector<u8> table = write_accelerator_table({{.flags = 0x01, .key = 0x70, .command = 1}});
  // An entry takes 8 bytes, so 15 bytes hold one whole entry and 7 bytes of 0xFF that must not
  // become a second.
  table.resize(15, 0xFF);
  MenuFixture t({{.type = 9u, .name = 3u, .data = table}});
  EXPECT_EQ(call_user32(t, "LoadAcceleratorsA", {0, 3}), 68u);
  EXPECT_EQ(t.machine.menu.accelerator_table.size(), 1u);
  // There is no table named 4. The answer is the same 68, and the table loaded before stays in
  // use.
  EXPECT_EQ(call_user32(t, "LoadAcceleratorsA", {0, 4}), 68u);
  EXPECT_EQ(t.machine.menu.accelerator_table.size(), 1u);
}

TEST(WindowMenu, OverlayGetsTheMenuWithSeparatorAndQuit) {
  MenuFixture t;
  const u32 menu = t.load_main_menu();
  // Sets the window's menu directly, without SetMenu and its pending flag, because
  // open_window_menu is called by hand here.
  t.machine.window.window_menu = menu;
  t.machine.video = VideoState{};
  t.menu_choice = 211;
  open_window_menu(t.c);
  ASSERT_EQ(t.menus_shown.size(), 1u);
  EXPECT_EQ(t.menu_titles, (std::vector<std::string>{"Kolv"}));
  // The overlay gets a copy with two more entries. Quit has the id 0xFFFFFFFF, printed as
  // 4294967295.
  EXPECT_EQ(describe(t.menus_shown[0]), std::string(main_menu_text) + "----\nQuit #4294967295\n");
  EXPECT_TRUE(t.machine.window.menu_command_flag);
  EXPECT_EQ(t.machine.window.message_queue.size(), 1u);
  // The choice is queued as a WM_COMMAND with the item's id in wParam, for the game to fetch with
  // its other messages.
  EXPECT_EQ(t.machine.window.message_queue.front(), (QueuedMessage{wm::command, 211, 0}));
  EXPECT_EQ(describe(t.machine.menu.menus.at(menu)), main_menu_text);  // the menu itself is unchanged

  // Closing the overlay chooses nothing.
  t.menu_choice = std::nullopt;
  // Reset by hand, so that the check below tells whether the second opening set it again. The one
  // message in the queue is still that of the first.
  t.machine.window.menu_command_flag = false;
  open_window_menu(t.c);
  EXPECT_FALSE(t.machine.window.menu_command_flag);
  EXPECT_EQ(t.machine.window.message_queue.size(), 1u);
}

TEST(WindowMenu, HeadlessShowsNothingAndScriptedRunsSaveAPicture) {
  MenuFixture t;
  t.machine.window.window_menu = t.load_main_menu();
  // A choice is ready in both halves of the test, so an empty queue at the end means that it was
  // never asked for, not that nothing was chosen.
  t.menu_choice = 100;
  open_window_menu(t.c);  // no display state
  EXPECT_TRUE(t.events.empty());

  t.machine.video = VideoState{};
  // Marks the run as scripted: the menu is saved as a picture and no choice is taken, so the run
  // doesn't wait for a player.
  t.machine.script.stall_armed = true;
  open_window_menu(t.c);
  EXPECT_EQ(t.events, (std::vector<std::string>{"menu picture"}));
  EXPECT_EQ(t.menus_shown.at(0).back().label, "Quit");
  EXPECT_FALSE(t.machine.window.menu_command_flag);
  EXPECT_TRUE(t.machine.window.message_queue.empty());
}

TEST(WindowMenu, QuitEndsTheProcessWithoutTellingTheGame) {
  testing::TempFolder folder;
  // Quit ends the whole process, which would take the test runner with it, so this runs in a
  // child.
  const testing::ChildResult result = testing::run_in_child(folder.path, [] {
    MenuFixture t;
    t.machine.window.window_menu = t.load_main_menu();
    t.machine.video = VideoState{};
    t.menu_choice = 0xFFFFFFFFu;
    // Makes check_messages open the menu, the way a running game reaches it, instead of calling
    // open_window_menu directly.
    t.machine.window.menu_request_flag = true;
    check_messages(t.c, scratch, 1);
    return 7;  // not reached
  });
  // Exit code 0 instead of 7 shows that the process ended inside check_messages.
  EXPECT_EQ(result.exit_code, 0);
  EXPECT_EQ(result.out, "the player quit from the menu\n");
}

}  // namespace
}  // namespace recomp
