// Host events into the game's input: SDL event records into window messages,
// the shared key and button state with its held-back releases, the Alt tap,
// the runtime's hotkeys, the mouse's press guard, the game pad's triggers and
// sticks, and pointer moves made by the game itself.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "guest_harness.h"
#include "host/hotkeys/hotkeys.h"
#include "host/machine_state.h"
#include "host/video/host_input.h"
#include "user32_windows_test_support.h"
#include "video_test_support.h"

namespace recomp {
namespace {

namespace wm = window_message;
using ::testing::ElementsAre;
using testing::button_event;
using testing::key_event;
using testing::motion_event;
using testing::pad_axis_event;
using testing::pad_button_event;
using testing::pad_device_event;
using Messages = std::vector<QueuedMessage>;

// SDL key and scan codes of the keys used here.
constexpr u32 scan = 1u << 30;
// SDL gives keys without a character of their own a key code made of the scan code with bit 30
// set, so key_f10 is 0x40000043.
constexpr u32 key_f10 = scan | 67, key_f11 = scan | 68, key_up = scan | 82, key_left_shift = scan | 225;
constexpr u32 key_left_alt = scan | 226, key_right_alt = scan | 230, key_insert = scan | 73;
constexpr u32 scancode_a = 4, scancode_1 = 30, scancode_up = 82, scancode_left_shift = 225, scancode_left_alt = 226;
constexpr u32 scancode_escape = 41, scancode_delete = 76, scancode_f10 = 67;

std::vector<std::string> sdl_calls;
bool relative_mode(sdl3::Window*, bool on) {
  sdl_calls.push_back(std::string("relative ") + (on ? "on" : "off"));
  return true;
}
bool fullscreen(sdl3::Window*, bool on) {
  sdl_calls.push_back(std::string("fullscreen ") + (on ? "on" : "off"));
  return true;
}
// Gives back null, so the tests see which id was asked for while the runtime goes on without an
// open pad.
sdl3::Gamepad* open_gamepad(u32 id) {
  sdl_calls.push_back("open gamepad " + std::to_string(id));
  return nullptr;
}

// Tests create this as a local object instead of using a gtest fixture, so a table can run each
// row on a new machine with an empty queue and the pointer at 320, 240.
struct InputTest : testing::GuestHarness {
  testing::FakeDisplayClock clock;

  // The hotkey table lives outside the machine, so a new InputTest doesn't reset it by itself.
  // Constructor and destructor both store the defaults, which keeps a rebinding in one test from
  // reaching the next.
  InputTest() {
    sdl_calls.clear();
    store_hotkeys(default_hotkeys());
  }
  ~InputTest() { store_hotkeys(default_hotkeys()); }

  HostVideo& with_window() {
    HostVideo& v = machine.video.emplace();
    v.sdl.set_window_relative_mouse_mode = relative_mode;
    v.sdl.set_window_fullscreen = fullscreen;
    v.sdl.open_gamepad = open_gamepad;
    return v;
  }
  void handle(const sdl3::Event& event) { handle_host_event(c, event); }
  // Empties the queue as it copies it, so a second call gives what arrived since the first.
  Messages taken() {
    Messages queue(machine.window.message_queue.begin(), machine.window.message_queue.end());
    machine.window.message_queue.clear();
    return queue;
  }
  std::pair<u32, u32> pointer() const { return {machine.window.pointer_x, machine.window.pointer_y}; }
};

TEST(HostKeys, EventsBecomeKeyAndCharacterMessages) {
  struct Case {
    const char* name;
    std::vector<sdl3::Event> events;
    Messages messages;
  };
  // A key message carries the virtual key, a character message the typed character: the letter a
  // gives 'A' in the one and 'a' in the other. Shift doesn't change the character, so shift and 1
  // still types '1'. Keys that type nothing, such as the arrows, give no character message.
  const Case cases[] = {
      {"a letter types its unshifted character",
       {key_event(true, 'a', scancode_a), key_event(false, 'a', scancode_a)},
       {{wm::key_down, 'A', 0}, {wm::character, 'a', 0}, {wm::key_up, 'A', 0}}},
      {"shift and 1",
       {key_event(true, key_left_shift, scancode_left_shift), key_event(true, '1', scancode_1)},
       {{wm::key_down, 16, 0}, {wm::key_down, '1', 0}, {wm::character, '1', 0}}},
      {"repeats type again", {key_event(true, 'a', scancode_a), key_event(true, 'a', scancode_a, true)},
       {{wm::key_down, 'A', 0}, {wm::character, 'a', 0}, {wm::key_down, 'A', 0}, {wm::character, 'a', 0}}},
      {"escape types", {key_event(true, 27, scancode_escape)}, {{wm::key_down, 27, 0}, {wm::character, 27, 0}}},
      {"arrows and delete don't", {key_event(true, key_up, scancode_up), key_event(true, 127, scancode_delete)},
       {{wm::key_down, 38, 0}, {wm::key_down, 46, 0}}},
      {"insert", {key_event(false, key_insert, 73)}, {{wm::key_up, 45, 0}}},
      {"F10 when it is no hotkey", {key_event(true, key_f10, scancode_f10)}, {{wm::key_down, 121, 0}}},
      {"keys the game doesn't get", {key_event(true, '[', 47), key_event(true, scan | 227, 227)}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    InputTest t;
    // F10 is a hotkey by default and would not reach the game. The new table must be stored after
    // t is built, because the constructor puts the defaults back.
    if (std::string(c.name).starts_with("F10")) store_hotkeys(std::vector<u32>{0, key_f11});
    for (const sdl3::Event& e : c.events) t.handle(e);
    EXPECT_EQ(t.taken(), c.messages);
  }
}

// A game that polls the key state could miss a quick tap. A release that comes before the press
// was read is therefore kept in release_pending, and release_unpressed_keys carries it out once
// the key's pressed mark has been cleared.
TEST(HostKeys, ScanCodesReachTheSharedStateWithHeldBackReleases) {
  InputTest t;
  InputState& input = t.machine.input;
  t.handle(key_event(true, 'a', scancode_a));
  t.handle(key_event(false, 'a', scancode_a));
  // Pressed and let go before any read: down for the first read.
  EXPECT_TRUE(input.down(0x1E));
  input.pressed[0x1E] = 0;  // a read saw it
  release_unpressed_keys(input);
  EXPECT_FALSE(input.down(0x1E));

  // A key still held when a read takes its press goes up at once later.
  t.handle(key_event(true, key_up, scancode_up));
  EXPECT_TRUE(input.down(0xC8));
  // Clearing the marks stands for a read that saw the press, so the release that follows takes
  // effect at once and nothing is left pending.
  input.pressed.fill(0);
  t.handle(key_event(false, key_up, scancode_up));
  EXPECT_FALSE(input.down(0xC8));
  EXPECT_TRUE(input.release_pending.empty());

  // A new press cancels a release still waiting.
  t.handle(key_event(true, 'a', scancode_a));
  t.handle(key_event(false, 'a', scancode_a));
  // Without the cancel, the old release would later let go of a key that is held again.
  t.handle(key_event(true, 'a', scancode_a));
  EXPECT_TRUE(input.release_pending.empty());

  for (const auto& [scancode, code] : std::vector<std::pair<u32, u32>>{
           {4, 0x1E}, {29, 0x2C}, {30, 0x02}, {39, 0x0B}, {50, 0x2B}, {58, 0x3B}, {68, 0x57}, {70, 0xB7},
           {88, 0x9C}, {99, 0x53}, {100, 0x56}, {224, 0x1D}, {227, 0xDB}, {230, 0xB8}, {231, 0xDC}})
    EXPECT_EQ(sdl_scancode_to_input_code(scancode), code) << scancode;
  // Codes without a counterpart give a result that tests false. Apart from 0, these lie just
  // outside 4 to 100 and 224 to 231, the lowest and highest codes in the list above.
  for (const u32 scancode : {0u, 3u, 101u, 223u, 232u}) EXPECT_FALSE(sdl_scancode_to_input_code(scancode)) << scancode;
}

TEST(HostKeys, TheDosReleaseGetsNoMessages) {
  InputTest t;
  t.machine.dos_release_running = true;
  // A repeat reaches the shared state but no scan code goes out.
  t.handle(key_event(true, 'a', scancode_a, true));
  EXPECT_TRUE(t.machine.input.down(0x1E));
  t.with_window();
  t.handle(motion_event(5, 6));
  // Motion still moves the pointer, from 320, 240 by 5 and 6, although no mouse message is queued.
  EXPECT_EQ(t.pointer(), (std::pair<u32, u32>{325, 246}));
  EXPECT_TRUE(t.taken().empty());
}

TEST(HostKeys, AnAltTapAsksForTheMenu) {
  struct Case {
    const char* name;
    std::vector<sdl3::Event> events;
    bool asked;
  };
  // The scan code stays that of the left Alt for both keys, so the right Alt case differs in its
  // key code alone.
  const auto alt = [](bool down, u32 key = key_left_alt, bool repeat = false) {
    return key_event(down, key, scancode_left_alt, repeat);
  };
  // Pressing Alt arms the tap, any other key or button press disarms it, and letting Alt go while
  // it is still armed sets menu_request_flag. No window is created here, so the click case also
  // shows that a button press disarms the tap without one.
  const Case cases[] = {
      {"left alt alone", {alt(true), alt(false)}, true},
      {"right alt alone", {alt(true, key_right_alt), alt(false, key_right_alt)}, true},
      {"alt with a key", {alt(true), key_event(true, 'a', scancode_a), alt(false)}, false},
      {"alt with a click", {alt(true), button_event(true, 1), alt(false)}, false},
      {"a key let go meanwhile doesn't count", {alt(true), key_event(false, 'a', scancode_a), alt(false)}, true},
      {"a repeat doesn't arm it again", {alt(true), key_event(true, 'a', scancode_a), alt(true, key_left_alt, true),
                                         alt(false)}, false},
      {"only once", {alt(false)}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    InputTest t;
    for (const sdl3::Event& e : c.events) t.handle(e);
    EXPECT_EQ(t.machine.window.menu_request_flag, c.asked);
  }
}

TEST(HostKeys, HotkeysAreTakenByTheRuntime) {
  InputTest t;
  HostVideo& v = t.with_window();
  t.handle(key_event(true, key_f10, scancode_f10));
  EXPECT_TRUE(v.stats_visible);
  // The release is taken as well but must not toggle a second time.
  t.handle(key_event(false, key_f10, scancode_f10));
  EXPECT_TRUE(v.stats_visible);
  t.handle(key_event(true, key_f11, 68));
  t.handle(key_event(false, key_f11, 68));
  t.handle(key_event(true, key_f11, 68));
  EXPECT_FALSE(v.fullscreen);
  // Two presses with a release between them give one switch on and one off, so the window ends up
  // not fullscreen.
  EXPECT_THAT(sdl_calls, ElementsAre("fullscreen on", "fullscreen off"));
  EXPECT_TRUE(t.taken().empty());
  EXPECT_FALSE(t.machine.input.down(0x44));  // F10's scan code never went down

  // Rebound keys follow the table; the old ones reach the game.
  set_hotkey(hotkey_stats, 's');
  t.handle(key_event(true, 's', 22));
  EXPECT_FALSE(v.stats_visible);
  t.handle(key_event(true, key_f10, scancode_f10));
  EXPECT_EQ(t.taken(), (Messages{{wm::key_down, 121, 0}}));

  // Without a window the key is still taken.
  t.machine.video.reset();
  t.handle(key_event(true, 's', 22));
  EXPECT_TRUE(t.taken().empty());
}

TEST(HostMouse, MotionMovesThePointerInWholePixels) {
  InputTest t;
  HostVideo& v = t.with_window();
  // Less than a pixel on both axes: the pointer stays and the fractions are kept, yet a mouse_move
  // with the old position is still queued.
  t.handle(motion_event(0.5f, -0.75f));
  EXPECT_TRUE(v.relative_mouse);
  EXPECT_THAT(sdl_calls, ElementsAre("relative on"));
  EXPECT_EQ(t.pointer(), (std::pair<u32, u32>{320, 240}));
  // The kept fractions are added first: 0.5 + 0.75 is 1.25, one pixel right with 0.25 left over;
  // -0.75 - 0.5 is -1.25, one pixel up with -0.25 left over. Rounding is toward zero on both
  // sides.
  t.handle(motion_event(0.75f, -0.5f));
  EXPECT_EQ(t.pointer(), (std::pair<u32, u32>{321, 239}));
  EXPECT_FLOAT_EQ(v.motion_remainder_x, 0.25f);
  EXPECT_FLOAT_EQ(v.motion_remainder_y, -0.25f);
  t.handle(motion_event(1000, 1000));
  // The pointer is held within 0 to 639 and 0 to 479, so the large moves stop at the edges. The
  // messages pack it as x + y * 65536.
  t.handle(motion_event(-5000, 3));
  EXPECT_EQ(t.pointer(), (std::pair<u32, u32>{0, 479}));
  EXPECT_EQ(t.taken(), (Messages{{wm::mouse_move, 0, 320 + 240 * 65536},
                                 {wm::mouse_move, 0, 321 + 239 * 65536},
                                 {wm::mouse_move, 0, 639 + 479 * 65536},
                                 {wm::mouse_move, 0, 479 * 65536}}));
  // The first motion switched relative mode on; later ones find it on and don't call SDL again.
  EXPECT_EQ(sdl_calls.size(), 1u);

  // Without a window motion is ignored.
  t.machine.video.reset();
  t.handle(motion_event(3, 3));
  EXPECT_TRUE(t.taken().empty());
}

TEST(HostMouse, AClickDoesntMoveThePointerUntilItMovesFourPixels) {
  InputTest t;
  HostVideo& v = t.with_window();
  v.relative_mouse = true;
  t.handle(button_event(true, 1));
  // The guard measures the distance from the press, not the path travelled. Sideways the steps
  // swing between -3 and 0 while y creeps up to 3; the farthest point, -3 across and 2.5 down, is
  // about 3.9 pixels away, just short of 4.
  for (int i = 0; i < 6; ++i) t.handle(motion_event(i % 2 ? 3.0f : -3.0f, 0.5f));
  EXPECT_EQ(t.pointer(), (std::pair<u32, u32>{320, 240}));
  t.handle(motion_event(0.0f, 1.0f));  // 4 pixels down in all: the whole distance at once
  EXPECT_EQ(t.pointer(), (std::pair<u32, u32>{320, 244}));
  EXPECT_FALSE(v.press_guard);
  t.handle(button_event(false, 1));
  EXPECT_EQ(t.taken(), (Messages{{wm::left_button_down, 1, 320 + 240 * 65536},
                                 {wm::mouse_move, 0, 320 + 244 * 65536},
                                 {wm::left_button_up, 0, 320 + 244 * 65536}}));
}

TEST(HostMouse, ButtonsAndTheirMessages) {
  InputTest t;
  HostVideo& v = t.with_window();
  t.handle(button_event(true, 3));
  t.handle(button_event(true, 2));  // the middle button: bookkeeping only
  // buttons_down has one bit per SDL button number, 2 for middle and 3 for right. The messages use
  // other bits, where the right button is 2.
  EXPECT_EQ(v.buttons_down, (1u << 3) | (1u << 2));
  EXPECT_TRUE(v.press_guard);
  t.handle(button_event(false, 2));
  t.handle(button_event(false, 3));
  EXPECT_EQ(v.buttons_down, 0u);
  const u32 at = 320 + 240 * 65536;
  EXPECT_EQ(t.taken(), (Messages{{wm::right_button_down, 2, at}, {wm::right_button_up, 0, at}}));
  EXPECT_TRUE(t.machine.input.down(right_button_code));  // its release waits for a read

  // Without a window buttons are ignored, but still end an Alt tap.
  t.machine.video.reset();
  // The tap is armed by hand, so the press below has something to end.
  t.machine.input.alt_alone = true;
  t.handle(button_event(true, 1));
  EXPECT_FALSE(t.machine.input.alt_alone);
  EXPECT_TRUE(t.taken().empty());
}

TEST(HostMouse, TheGamesOwnPointerMovesAreNoMotion) {
  InputTest t;
  DirectInputState& dinput = t.machine.directinput;
  warp_guest_pointer(t.machine, 100, 50);
  EXPECT_EQ(t.pointer(), (std::pair<u32, u32>{100, 50}));
  EXPECT_EQ(dinput.mouse_x, 0);  // no read yet: nothing to shift
  dinput.mouse_read = true;
  dinput.mouse_x = 90;
  dinput.mouse_y = 60;
  // Both values are limited as unsigned numbers before the move, so the pointer lands on 639, 479.
  // The DirectInput position shifts by the distance really moved, 539 and 429, not by the distance
  // asked for; otherwise the game's next read would show its own move as mouse motion.
  warp_guest_pointer(t.machine, 0xFFFFFFFBu, 1000);  // -5 as unsigned: the far edge
  EXPECT_EQ(t.pointer(), (std::pair<u32, u32>{639, 479}));
  EXPECT_EQ(dinput.mouse_x, 90 + 539);
  EXPECT_EQ(dinput.mouse_y, 60 + 429);

  // With a button held and relative mode off, it goes on.
  HostVideo& v = t.with_window();
  warp_guest_pointer(t.machine, 1, 1);
  EXPECT_FALSE(v.relative_mouse);
  // Bit 1 is the left button. With it held, the next warp switches relative mode on and drops the
  // kept fraction, while the warp before it, with no button down, left the mode off.
  v.buttons_down = 2;
  v.motion_remainder_x = 0.5f;
  warp_guest_pointer(t.machine, 2, 2);
  EXPECT_TRUE(v.relative_mouse);
  EXPECT_EQ(v.motion_remainder_x, 0.0f);
  EXPECT_THAT(sdl_calls, ElementsAre("relative on"));
  // Warps queue no mouse_move, with or without a window.
  EXPECT_TRUE(t.taken().empty());
}

TEST(GamePad, TriggersAndButtonsFromSdlEvents) {
  InputTest t;
  HostVideo& v = t.with_window();
  t.machine.window.pointer_x = 10;
  t.machine.window.pointer_y = 20;
  // The pad's button messages carry the pointer's place, so it is moved off its starting point to
  // make that visible.
  const u32 at = 10 + 20 * 65536;
  // A trigger needs a firmer pull to press than to stay pressed: the same 0.4 does nothing from
  // rest but keeps a pressed button down two lines later. This keeps a trigger near the limit from
  // clicking repeatedly.
  t.handle(pad_axis_event(5, 13107));   // 0.4 from rest: released
  t.handle(pad_axis_event(5, 32767));   // the left button
  t.handle(pad_axis_event(5, 13107));   // 0.4: held
  t.handle(pad_axis_event(4, 32767));   // the right button, both held
  // The second value of a button message is the set held after the change: 1 for left, 3 for both,
  // then 2 once left is let go.
  t.handle(pad_axis_event(5, 0));
  t.handle(pad_button_event(true, gamepad_button::dpad_up));
  t.handle(pad_button_event(false, gamepad_button::dpad_up));
  // The right shoulder acts as the stats key and sends the game no message.
  t.handle(pad_button_event(true, gamepad_button::right_shoulder));
  t.handle(pad_button_event(true, 7));  // no meaning
  EXPECT_EQ(t.taken(), (Messages{{wm::left_button_down, 1, at},
                                 {wm::right_button_down, 3, at},
                                 {wm::left_button_up, 2, at},
                                 {wm::key_down, 38, 0},
                                 {wm::key_up, 38, 0}}));
  EXPECT_TRUE(v.stats_visible);

  t.handle(pad_axis_event(0, -32767));
  EXPECT_FLOAT_EQ(t.machine.gamepad.axes[0], -1.0f);
  t.handle(pad_device_event(sdl3::event::gamepad_added, 7));
  // Removing the pad clears its axes, so a stick that was pushed at that moment doesn't keep
  // moving the pointer.
  t.handle(pad_device_event(sdl3::event::gamepad_removed, 7));
  EXPECT_EQ(t.machine.gamepad.axes[0], 0.0f);
  EXPECT_THAT(sdl_calls, ElementsAre("open gamepad 7"));
}

TEST(GamePad, SticksMoveThePointerOnACurve) {
  using namespace std::chrono_literals;
  struct Case {
    const char* name;
    float axes[4];
    std::chrono::milliseconds since;
    std::pair<u32, u32> pointer;
  };
  // Each axis works alone: what exceeds 0.18 is divided by 0.82 and squared. The left stick moves
  // 420 pixels a second at full tilt, 42 in a tenth, and the right stick about 9 in a tenth, so
  // both together give 51. At 0.59 the curve gives 0.5 squared, a quarter of 42, or 10.5, of which
  // 10 whole pixels are moved.
  const Case cases[] = {
      {"inside the dead zone", {0.18f, -0.18f, 0.1f, 0.0f}, 100ms, {320, 240}},
      {"full left stick for a tenth", {1.0f, 0.0f, 0.0f, 0.0f}, 100ms, {362, 240}},
      {"full right stick up for a tenth", {0.0f, 0.0f, 0.0f, -1.0f}, 100ms, {320, 231}},
      {"both, adding", {-1.0f, 0.0f, -1.0f, 0.0f}, 100ms, {269, 240}},
      {"a long pause counts as a tenth", {1.0f, 1.0f, 0.0f, 0.0f}, 5000ms, {362, 282}},
      {"half way along the curve", {0.59f, 0.0f, 0.0f, 0.0f}, 100ms, {330, 240}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    InputTest t;
    // Starting from the clock's present time makes the step exactly c.since. Steps over 100 ms are
    // cut to that, so the pointer doesn't leap after a pause.
    t.machine.gamepad.last_pointer_update = t.clock.now;
    std::copy(std::begin(c.axes), std::end(c.axes), t.machine.gamepad.axes);
    t.clock.now += c.since;
    update_gamepad_pointer(t.c);
    EXPECT_EQ(t.pointer(), c.pointer);
    const bool moved = c.pointer != std::pair<u32, u32>{320, 240};
    // An update that moves no whole pixel queues no message.
    EXPECT_EQ(t.taken().size(), moved ? 1u : 0u);
  }

  // Fractions of a pixel add up over the updates; the message carries the
  // buttons the pad holds.
  InputTest t;
  t.machine.gamepad.axes[0] = 0.3f;  // ((0.3 - 0.18) / 0.82)^2 x 420 = 9 pixels a second
  t.machine.gamepad.buttons = 1;
  t.machine.gamepad.last_pointer_update = t.clock.now;
  // Each update adds about 0.45 pixel, too little to move on its own. Ten of them make about 4.5,
  // so the pointer goes from 320 to 324; dropping the fraction each time would leave it at 320.
  for (int i = 0; i < 10; ++i) {
    t.clock.now += 50ms;
    update_gamepad_pointer(t.c);
  }
  EXPECT_EQ(t.pointer(), (std::pair<u32, u32>{324, 240}));
  const Messages moves = t.taken();
  ASSERT_FALSE(moves.empty());
  EXPECT_EQ(moves.back(), (QueuedMessage{wm::mouse_move, 1, 324 + 240 * 65536}));
}

TEST(HostEvents, QuitEndsTheProcess) {
  // gtest runs the block in a child process, so the exit doesn't end the test run. If the handler
  // returned instead of exiting, the block would reach its end and the test would fail.
  EXPECT_EXIT(
      {
        InputTest t;
        sdl3::Event quit{};
        quit.type = sdl3::event::quit;
        t.handle(quit);
      },
      ::testing::ExitedWithCode(0), "");
}

}  // namespace
}  // namespace recomp
