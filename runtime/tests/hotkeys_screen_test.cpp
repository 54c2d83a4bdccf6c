// The launcher's hotkeys screen driven by scripted events of the SDL3
// stand-in: rebinding with the swap rule, clearing, resetting, wrapping,
// capture and leaving; the names shown and the settings lines.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host/hotkeys/hotkeys.h"
#include "host/launcher/hotkeys_screen.h"
#include "host/launcher/launcher_keys.h"
#include "launcher_test_support.h"

namespace recomp {
namespace {

using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::IsEmpty;
using ::testing::Not;
using testing::key_press;
using testing::pad_button_event;

// SDL gives a key without a character the keycode 0x40000000 plus its scancode: F5 is scancode
// 0x3E, hence 0x4000003E.
constexpr u32 f5 = 0x4000003E, f10 = 0x40000043, f11 = 0x40000044, pause_key = 0x40000048;

// The bindings are global state, so the fixture stores the defaults before the window opens and
// again after it closes; otherwise one test's bindings would leak into the next. Selection begins
// on the stats row, with fullscreen, reset and "Back" below it.
struct HotkeysScreen : testing::LauncherOnStandin {
  std::vector<std::string> log;
  LauncherWindow window;

  HotkeysScreen() {
    store_hotkeys(default_hotkeys());
    window = open();
  }
  ~HotkeysScreen() override {
    close_launcher_window(window);
    store_hotkeys(default_hotkeys());
  }

  // Queues the events, runs the screen until it is left, and tells whether
  // every event was taken.
  bool run(const std::vector<sdl3::Event>& events) {
    // The whole script is queued first because run_hotkeys_screen returns only once the screen is
    // left. An event that comes after the leaving one stays in the queue, so the poll finds it and
    // the result is false.
    for (const sdl3::Event& e : events) sdl.push(e);
    // The log isn't emptied here: a test that runs the screen twice sees the lines of both runs
    // unless it clears the log between them.
    run_hotkeys_screen(window, description, [&](std::string_view line) { log.emplace_back(line); });
    sdl3::Event rest{};
    return !window.f.poll_event(&rest);
  }
  // Cuts the call's name off and keeps position and text: "SDL_RenderDebugText 272 91 None"
  // becomes "272 91 None".
  std::vector<std::string> texts() const {
    std::vector<std::string> out;
    for (const std::string& line : calls_starting("SDL_RenderDebugText "))
      out.push_back(line.substr(std::string("SDL_RenderDebugText ").size()));
    return out;
  }
};

TEST_F(HotkeysScreen, BindingAKeyAnotherActionHoldsSwapsThem) {
  EXPECT_TRUE(run({key_press(key_down), key_press(key_return), key_press(f10), key_press(key_escape)}));
  // Bindings are listed as stats, then fullscreen. F10 belonged to stats, so stats receives F11,
  // the key that fullscreen gave up; only the action the user changed is logged.
  EXPECT_EQ(get_hotkeys(), (HotkeyBindings{f11, f10}));
  EXPECT_THAT(log, ElementsAre("launcher: hotkey fullscreen set to F10"));
}

TEST_F(HotkeysScreen, ClearingShowsNoneAndWritesNone) {
  // A frame is drawn after the key, then Escape leaves.
  EXPECT_TRUE(run({key_press(key_delete), testing::frame_break(), key_press(key_escape)}));
  EXPECT_EQ(get_hotkeys(), (HotkeyBindings{0, f11}));
  EXPECT_THAT(log, ElementsAre("launcher: hotkey stats turned off"));
  // Key names end at the same right edge. With SDL's debug font of 8 pixels a character, "None"
  // covers 272 to 304 and "F11" covers 280 to 304.
  EXPECT_THAT(texts(), Contains("272 91 None"));
  EXPECT_THAT(texts(), Contains("280 111 F11"));
  EXPECT_EQ(hotkey_settings_lines(get_hotkeys()), "hotkey.stats=none\nhotkey.fullscreen=F11\n");

  log.clear();
  // The second run starts from the bindings the first one left, {0, F11}, so clearing fullscreen
  // leaves both at 0.
  run({pad_button_event(true, pad_down), pad_button_event(true, pad_west), pad_button_event(true, pad_east)});
  EXPECT_EQ(get_hotkeys(), (HotkeyBindings{0, 0}));
  EXPECT_THAT(log, ElementsAre("launcher: hotkey fullscreen turned off"));
}

TEST_F(HotkeysScreen, EscapeWhileCapturingCancelsAndASecondLeaves) {
  // The first Escape ends only the capture; had it left the screen, the second would remain queued
  // and run would return false.
  EXPECT_TRUE(run({key_press(key_return), key_press(key_escape), key_press(key_escape)}));
  EXPECT_EQ(get_hotkeys(), default_hotkeys());
  EXPECT_THAT(log, IsEmpty());

  // Capturing, the screen shows it; closing the window leaves it.
  sdl.clear_calls();
  EXPECT_TRUE(run({key_press(key_space), testing::frame_break(), testing::quit_event()}));
  EXPECT_THAT(texts(), Contains("216 91 Press a key"));
  EXPECT_THAT(texts(), Contains("32 220 Press the new key, Esc to cancel"));
  EXPECT_EQ(get_hotkeys(), default_hotkeys());

  // Left alone, the screen waits; the stand-in closes the window once it idles.
  EXPECT_TRUE(run({}));
  EXPECT_TRUE(sdl.called("idle: quit queued"));
}

TEST_F(HotkeysScreen, CapturingIgnoresPointerAndOtherButtonsButTakesB) {
  // The click at y 155 falls on the "Back" row, and Start leaves when nothing is being captured.
  // Either one taken during the capture would strand the later events. B ends the capture, then
  // Escape leaves.
  EXPECT_TRUE(run({pad_button_event(true, pad_south), testing::button_event(true, 1, 150, 155),
                   pad_button_event(true, pad_start), pad_button_event(true, pad_east), key_press(key_escape)}));
  EXPECT_EQ(get_hotkeys(), default_hotkeys());
  EXPECT_THAT(log, IsEmpty());
}

TEST_F(HotkeysScreen, DeleteOnResetOrBackDoesNothing) {
  // Two steps down reach reset, where Backspace is tried as the other clearing key; a third
  // reaches "Back" for Delete.
  EXPECT_TRUE(run({key_press(key_down), key_press(key_down), key_press(key_backspace), key_press(key_down),
                   key_press(key_delete), key_press(key_escape)}));
  EXPECT_EQ(get_hotkeys(), default_hotkeys());
  EXPECT_THAT(log, IsEmpty());
}

TEST_F(HotkeysScreen, TheSelectionWrapsAtBothEnds) {
  // Up from the first action is "Back".
  EXPECT_TRUE(run({key_press(key_up), key_press(key_return)}));
  EXPECT_THAT(log, IsEmpty());
  // Down from "Back" is the first action again.
  EXPECT_TRUE(run({pad_button_event(true, pad_up), pad_button_event(true, pad_down), key_press(key_return),
                   key_press(f5), key_press(key_escape)}));
  EXPECT_EQ(get_hotkeys(), (HotkeyBindings{f5, f11}));
}

TEST_F(HotkeysScreen, ResetStaysOnItsRow) {
  // Bindings unlike the defaults make the reset visible. The second Return resets again, which
  // shows the selection hadn't moved on, and it is logged although nothing changes.
  store_hotkeys(HotkeyBindings{0, 'q'});
  EXPECT_TRUE(run({key_press(key_down), key_press(key_down), key_press(key_return), key_press(key_return),
                   key_press(key_escape)}));
  EXPECT_EQ(get_hotkeys(), default_hotkeys());
  EXPECT_THAT(log, ElementsAre("launcher: hotkeys reset", "launcher: hotkeys reset"));
}

TEST_F(HotkeysScreen, ThePointerSelectsAndClickActivates) {
  // Over the second action, then a click on it captures; a click on "Back" leaves.
  EXPECT_TRUE(run({testing::motion_event(0, 0, 100, 110), key_press(key_delete),
                   testing::button_event(true, 1, 100, 92), key_press(pause_key),
                   testing::button_event(true, 1, 11, 150), testing::button_event(true, 1, 100, 150)}));
  EXPECT_EQ(get_hotkeys(), (HotkeyBindings{pause_key, 0}));
  EXPECT_THAT(log, ElementsAre("launcher: hotkey fullscreen turned off", "launcher: hotkey stats set to Pause"));
}

TEST_F(HotkeysScreen, TheGamepadsBAndStartLeave) {
  for (const std::uint8_t button : {pad_east, pad_start}) {
    EXPECT_TRUE(run({pad_button_event(true, button)})) << int{button};
    // An unanswered button would also end the run, through the quit queued on idling, so its
    // absence proves that the button itself left.
    EXPECT_FALSE(sdl.called("idle: quit queued"));
  }
}

TEST_F(HotkeysScreen, KeysWithoutAShortNameShowSdlsName) {
  const std::optional<Sdl3Library> standin = sdl.library;
  EXPECT_EQ(hotkey_key_display_name(0, standin), "None");
  EXPECT_EQ(hotkey_key_display_name(f10, standin), "F10");
  EXPECT_EQ(hotkey_key_display_name('a', standin), "A");
  EXPECT_EQ(hotkey_key_display_name(pause_key, standin), "Pause");
  EXPECT_EQ(hotkey_key_display_name(0x40000059, standin), "Keypad 1");
  EXPECT_EQ(hotkey_key_display_name(0x40000099, standin), "0x40000099");  // SDL gives no name
  EXPECT_EQ(hotkey_key_display_name(pause_key, std::nullopt), "0x40000048");
  // Settings keep the hexadecimal code where the screen shows "Pause", so reading them back
  // doesn't depend on SDL's names.
  EXPECT_EQ(hotkey_settings_lines(std::vector<u32>{pause_key, 'q'}), "hotkey.stats=0x40000048\nhotkey.fullscreen=Q\n");
  // F10 has a short name of its own, so SDL is never asked for it.
  EXPECT_THAT(calls_starting("SDL_GetKeyName"), Not(Contains("SDL_GetKeyName 0x40000043")));
}

}  // namespace
}  // namespace recomp
