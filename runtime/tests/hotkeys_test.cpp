/*
 * Exercises the stored hotkey bindings, a list with one keycode per action: stats first,
 * fullscreen second, 0 for no key. The list is global, so the fixture stores an empty one around
 * each test, which brings back the defaults F10 and F11. Changes arrive either directly by action
 * index or as a settings key and value, and both ways follow the same swap rule. Formatting goes
 * the other way, from keycodes to settings text that parsing must accept again.
 */
#include "host/hotkeys/hotkeys.h"

#include <gtest/gtest.h>

#include <vector>

#include "base/panic.h"

namespace recomp {
namespace {

constexpr u32 f5 = 0x4000003E;
constexpr u32 f10 = 0x40000043;
constexpr u32 f11 = 0x40000044;
constexpr u32 f12 = 0x40000045;

class Hotkeys : public ::testing::Test {
 protected:
  // An empty list has the wrong length for two actions, so it stands for "nothing stored" and the
  // defaults apply.
  void SetUp() override { store_hotkeys({}); }
  void TearDown() override { store_hotkeys({}); }
};

TEST_F(Hotkeys, DefaultsApplyUntilAListOfTheRightLengthIsStored) {
  EXPECT_EQ(get_hotkeys(), (HotkeyBindings{f10, f11}));
  const std::vector<u32> three{1, 2, 3};
  // A list of the wrong length counts for nothing as a whole; its first two values aren't used.
  store_hotkeys(three);
  EXPECT_EQ(get_hotkeys(), (HotkeyBindings{f10, f11}));
  const std::vector<u32> two{'a', 0};
  store_hotkeys(two);
  EXPECT_EQ(get_hotkeys(), (HotkeyBindings{'a', 0}));
}

TEST_F(Hotkeys, BindingAKeyAnotherActionHoldsSwapsTheTwo) {
  // F10 is the default of stats, so stats gets F11 in exchange and no key serves two actions.
  set_hotkey(hotkey_fullscreen, f10);
  EXPECT_EQ(get_hotkeys(), (HotkeyBindings{f11, f10}));
  set_hotkey(hotkey_fullscreen, f10);  // already its own key: nothing moves
  EXPECT_EQ(get_hotkeys(), (HotkeyBindings{f11, f10}));
  set_hotkey(hotkey_stats, 'q');
  EXPECT_EQ(get_hotkeys(), (HotkeyBindings{'q', f10}));
}

TEST_F(Hotkeys, ClearingAnActionLeavesTheOtherAlone) {
  set_hotkey(hotkey_stats, 0);
  EXPECT_EQ(get_hotkeys(), (HotkeyBindings{0, f11}));
  set_hotkey(hotkey_fullscreen, 0);  // two cleared actions share 0 without swapping
  EXPECT_EQ(get_hotkeys(), (HotkeyBindings{0, 0}));
}

TEST_F(Hotkeys, AnActionPastTheTableIsAFault) {
  // Index 2 is the first one past the two actions. The fault comes before anything is stored, so
  // the bindings stay as they were.
  EXPECT_THROW(set_hotkey(2, f5), Panic);
  EXPECT_EQ(get_hotkeys(), (HotkeyBindings{f10, f11}));
}

TEST_F(Hotkeys, SettingLines) {
  struct Case {
    const char* key;
    const char* value;
    // Tells whether the line belongs to the hotkeys, which the exact lower-case prefix "hotkey."
    // decides. It stays true for an unknown action or an unusable value, so only `after` shows
    // whether a binding changed.
    bool taken;
    HotkeyBindings after;
  };
  // Function keys run from F1 to F12 with a decimal number, so "F01" is F1, 0x4000003A.
  // Hexadecimal needs a lower-case "0x" and a value from 1 to 0xFFFFFFFF; leading zeros don't
  // count against it. Blank text clears like "none". Giving fullscreen F10 swaps, leaving stats
  // with F11.
  const Case cases[] = {
      {"hotkey.stats", "f5", true, {f5, f11}},
      {"hotkey.stats", "F+12", true, {f12, f11}},
      {"hotkey.stats", "F01", true, {0x4000003A, f11}},
      {"hotkey.stats", " q ", true, {'q', f11}},
      {"hotkey.stats", "Q", true, {'q', f11}},
      {"hotkey.stats", "7", true, {'7', f11}},
      {"hotkey.stats", "F", true, {'f', f11}},  // a single letter, not a function key
      {"hotkey.stats", "0x4000004a", true, {0x4000004a, f11}},
      {"hotkey.stats", "0x+4000004A", true, {0x4000004a, f11}},
      {"hotkey.stats", "0x000000004000004a", true, {0x4000004a, f11}},
      {"hotkey.stats", "none", true, {0, f11}},
      {"hotkey.stats", "NoNe", true, {0, f11}},
      {"hotkey.stats", "  ", true, {0, f11}},
      {"hotkey.stats", "\t", true, {0, f11}},
      {"hotkey.fullscreen", "F10", true, {f11, f10}},
      // Understood as hotkey lines, but they change nothing.
      {"hotkey.stats", "0x0", true, {f10, f11}},
      {"hotkey.stats", "0x100000000", true, {f10, f11}},
      {"hotkey.stats", "0xg", true, {f10, f11}},
      {"hotkey.stats", "0x", true, {f10, f11}},
      {"hotkey.stats", "0X41", true, {f10, f11}},
      {"hotkey.stats", "F13", true, {f10, f11}},
      {"hotkey.stats", "F0", true, {f10, f11}},
      {"hotkey.stats", "F-1", true, {f10, f11}},
      {"hotkey.stats", "Tab", true, {f10, f11}},
      {"hotkey.stats", "-", true, {f10, f11}},
      {"hotkey.stats", "\xC3\xA9", true, {f10, f11}},
      {"hotkey.zoom", "F5", true, {f10, f11}},
      {"hotkey.", "F5", true, {f10, f11}},
      // Not hotkey lines at all.
      {"Hotkey.stats", "F5", false, {f10, f11}},
      {"HOTKEY.stats", "F5", false, {f10, f11}},
      {"scale", "3", false, {f10, f11}},
  };
  for (const Case& c : cases) {
    // Starting again from the defaults keeps one case's swap or clearing out of the next.
    store_hotkeys({});
    EXPECT_EQ(parse_hotkey_setting(c.key, c.value), c.taken) << c.key << "=" << c.value;
    EXPECT_EQ(get_hotkeys(), c.after) << c.key << "=" << c.value;
  }
}

TEST_F(Hotkeys, FormattedKeys) {
  // 0x40000039 and 0x40000046 lie just outside F1 to F12 and come out in hexadecimal, as does
  // whatever else is not a digit or a lower-case letter's code.
  const std::pair<u32, const char*> cases[] = {
      {0, "none"},           {0x4000003A, "F1"}, {f10, "F10"},     {f12, "F12"},
      {0x40000039, "0x40000039"}, {0x40000046, "0x40000046"}, {'a', "A"}, {'z', "Z"},
      {'0', "0"},            {'9', "9"},         {0x4000004a, "0x4000004a"},
      {0x20, "0x20"},        {0xFFFFFFFF, "0xffffffff"},
      {'A', "0x41"},  // no key has a capital letter's code; "A" would read back as 'a'
  };
  for (const auto& [keycode, text] : cases) EXPECT_EQ(format_hotkey_key(keycode), text) << std::hex << keycode;
}

TEST_F(Hotkeys, EveryFormattedKeyReadsBackToItself) {
  // F11, the default of fullscreen, is left out on purpose: with it, a line that was ignored would
  // still look as if it had been read back.
  const u32 keys[] = {0, 0x4000003A, f5, f12, 'a', 'q', 'z', '0', '9', 'A', 'Z', 0x20, 0x7F, 0x4000004a, 0xFFFFFFFF};
  for (u32 keycode : keys) {
    store_hotkeys({});
    EXPECT_TRUE(parse_hotkey_setting("hotkey.fullscreen", format_hotkey_key(keycode)));
    EXPECT_EQ(get_hotkeys()[hotkey_fullscreen], keycode) << format_hotkey_key(keycode);
  }
}

TEST_F(Hotkeys, SettingsLinesInTableOrder) {
  std::string text = "scale=3\n";
  // Lines are appended, so the "scale" setting already in the text has to survive.
  write_hotkey_lines(get_hotkeys(), text);
  EXPECT_EQ(text, "scale=3\nhotkey.stats=F10\nhotkey.fullscreen=F11\n");
  text.clear();
  write_hotkey_lines(HotkeyBindings{0, 'k'}, text);
  EXPECT_EQ(text, "hotkey.stats=none\nhotkey.fullscreen=K\n");
}

}  // namespace
}  // namespace recomp
