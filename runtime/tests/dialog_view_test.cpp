// The dialog view: the box's layout, the rows under the pointer, key,
// pointer and game-pad input turned into panel events, and the drawn box on
// the SDL3 stand-in, in passes and as a scripted run's picture.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "dialog_test_support.h"
#include "host/dialog_box/modal_dialog.h"
#include "host/machine_state.h"
#include "host/overlay/dialog_view.h"
#include "host/overlay/overlay_font.h"
#include "host/overlay/overlay_input.h"
#include "host/video/host_video.h"
#include "overlay_test_support.h"
#include "video_test_support.h"

namespace recomp {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;
using ::testing::internal::CaptureStdout;
using ::testing::internal::GetCapturedStdout;

DialogRow row(std::string text, PanelItemKind kind, bool enabled = true) {
  return {.text = std::move(text), .enabled = enabled, .kind = std::move(kind)};
}

// An options dialog: every kind of row once, and a greyed button.
DialogView options_view() {
  DialogView view;
  view.title = "Options";
  // The order fixes the indexes used below: 0 the label, 1 the check box, 2 the choice, 3 the
  // slider, 4 the list line, 5 the greyed button, 6 OK. Rows 0 and 5 never take the focus, so they
  // show both starting past a row and stepping over one.
  view.items = {
      row("Sound", LabelItem{}, false),
      row("Music", ToggleItem{.checked = true}),
      row("Speed", ChoiceItem{.options = {"Slow", "Fast"}, .selected = std::nullopt}),
      row("Volume", SliderItem{.min = 0, .max = 100, .pos = 40}),
      row("Map one", ListLineItem{.selected = true}),
      row("Help", ButtonItem{}, false),
      row("OK", ButtonItem{}),
  };
  // One target per row, left at its default, since these tests look at the view's output and not
  // at the controls behind it.
  view.targets.resize(view.items.size());
  return view;
}

DialogView rows_of(std::size_t n) {
  DialogView view;
  view.title = "Rows";
  for (std::size_t i = 0; i < n; ++i) view.items.push_back(row("Row", ButtonItem{}));
  return view;
}

sdl3::Event key(bool down, u32 code) { return testing::key_event(down, code, 0); }

TEST(DialogLayoutTest, RowHeightsWidthsAndCentring) {
  struct Case {
    std::size_t rows;
    float row_height, height;
  };
  // Row height stays between 10 and 18, and the box adds 46 around its rows. At 18 each, 24 rows
  // would need 478 of the picture's 480, so they shrink to 17 and the box is 454 high. 50 rows
  // stop at 10 and make a box of 546, taller than the picture. An empty dialog still gets the
  // height of one row.
  for (const Case& c : std::vector<Case>{{24, 17, 24 * 17 + 46}, {50, 10, 50 * 10 + 46}, {2, 18, 2 * 18 + 46},
                                         {0, 18, 18 + 46}, {100, 10, 100 * 10 + 46}}) {
    const DialogLayout l = layout_dialog(rows_of(c.rows));
    EXPECT_EQ(l.row_height, c.row_height) << c.rows;
    EXPECT_EQ(l.height, c.height) << c.rows;
    EXPECT_EQ(l.row_count, c.rows);
  }
  // Narrow content: 260 wide, centred.
  DialogLayout l = layout_dialog(rows_of(2));
  EXPECT_EQ(l.width, 260);
  // The picture is 640 wide, so (640 - 260) / 2 = 190. Two rows make the box 2 * 18 + 46 = 82
  // high, which puts its top at 199.
  EXPECT_EQ(l.x, 190);
  EXPECT_EQ(l.y, std::floor((480 - l.height) / 2));
  // A long title widens the box up to 624; a box taller than the picture
  // stays 4 below its top.
  DialogView view = rows_of(100);
  view.title = std::string(200, 'W');
  l = layout_dialog(view);
  // 624 leaves 8 on either side of the 640, which is the x checked next.
  EXPECT_EQ(l.width, 624);
  EXPECT_EQ(l.x, 8);
  EXPECT_EQ(l.y, 4);
  // This title has to measure between 220 and 584, because outside that range the least or the
  // greatest width would hide the sum being checked.
  view.title = "Wide enough title for more than the least width";
  EXPECT_EQ(layout_dialog(view).width, overlay_text_width(view.title) + 16 + 24);

  // Rows and the choice's options.
  l = layout_dialog(options_view());
  const DialogRowRect r = dialog_row_rect(l, 2);
  EXPECT_EQ(r.x, l.x + 6);
  // Rows start 34 below the box's top and are inset by 6 at each side. With seven rows the box is
  // 172 high and starts at 154, so row 2 starts at 154 + 34 + 36 = 224.
  EXPECT_EQ(r.y, l.y + 34 + 2 * 18);
  EXPECT_EQ(r.w, l.width - 12);
  const std::vector<OptionPosition> options = option_positions(l, {"Slow", "Fast"});
  ASSERT_EQ(options.size(), 2u);
  // Options are laid out from the right: the last one ends 6 short of the row's right edge, and
  // the one before it ends where the next begins. Each is its text's width plus 16.
  EXPECT_FLOAT_EQ(options[1].x + options[1].width, r.x + r.w - 6);
  EXPECT_FLOAT_EQ(options[0].x + options[0].width, options[1].x);
  EXPECT_FLOAT_EQ(options[0].width, overlay_text_width("Slow") + 16);

  // The rows' band.
  EXPECT_EQ(dialog_row_at(l, r.x, r.y), 2u);
  // The band is half-open: a row owns its left and top edges but not its right edge, and 17.5
  // still falls in an 18-high row. The points at 33 and at 34 + 7 * 18 lie just above the first
  // row and just below the last.
  EXPECT_EQ(dialog_row_at(l, r.x + r.w - 0.5f, r.y + 17.5f), 2u);
  EXPECT_FALSE(dialog_row_at(l, r.x - 0.5f, r.y));
  EXPECT_FALSE(dialog_row_at(l, r.x + r.w, r.y));
  EXPECT_FALSE(dialog_row_at(l, r.x, l.y + 33));
  EXPECT_FALSE(dialog_row_at(l, r.x, l.y + 34 + 7 * 18));
}

// Feeds the events to a state whose focus is settled; the events made.
std::vector<PanelEvent> feed(DialogInputState& state, const DialogView& view, const std::vector<sdl3::Event>& events,
                             std::vector<DialogInput>* results = nullptr) {
  // Settling keeps a focus that is still valid, so a test may call this repeatedly on one state
  // and go on from the row it had reached.
  settle_dialog_focus(state, view);
  std::vector<PanelEvent> out;
  for (const sdl3::Event& e : events) {
    // The two outputs are separate: panel events are appended to `out`, while the return value
    // says what becomes of the input event itself, such as being deferred to the game.
    const DialogInput result = dialog_event(state, view, e, out);
    if (results) results->push_back(result);
  }
  return out;
}

// Both halves are needed, because a key such as Return acts on its release and only if its press
// was seen first.
std::vector<sdl3::Event> tap(u32 code) { return {key(true, code), key(false, code)}; }
std::vector<sdl3::Event> pad(u8 button) {
  return {testing::pad_button_event(true, button), testing::pad_button_event(false, button)};
}
std::vector<sdl3::Event> join(std::vector<std::vector<sdl3::Event>> parts) {
  std::vector<sdl3::Event> all;
  for (const auto& part : parts) all.insert(all.end(), part.begin(), part.end());
  return all;
}

TEST(DialogInputTest, KeysAndPadMoveTheFocusAndAct) {
  const DialogView view = options_view();
  using K = PanelEventKind;
  struct Case {
    const char* what;
    std::vector<sdl3::Event> events;
    std::size_t focus;
    std::vector<PanelEvent> out;
  };
  // The fields of an expected event are its kind, the step or value, the row and the option.
  // {K::Step, -1, 3, 0} is thus one step back on row 3. Cancel belongs to no row and leaves them
  // all zero, even with the focus on row 1. In the d-pad case the focus goes 1, 2, steps the
  // choice there, returns to 1, and then wraps round to 6.
  const std::vector<Case> cases = {
      {"first focusable row", {}, 1, {}},
      {"Return", tap(overlay_key_return), 1, {{K::Activate, 0, 1, 0}}},
      {"keypad Enter and Space", join({tap(overlay_key_keypad_enter), tap(overlay_key_space)}), 1,
       {{K::Activate, 0, 1, 0}, {K::Activate, 0, 1, 0}}},
      {"Right on a check box", tap(overlay_key_right), 1, {}},
      {"Down to the choice, Right", join({tap(overlay_key_down), tap(overlay_key_right)}), 2, {{K::Step, 1, 2, 0}}},
      {"Left on the slider", join({tap(overlay_key_down), tap(overlay_key_down), tap(overlay_key_left)}), 3,
       {{K::Step, -1, 3, 0}}},
      {"Down past the greyed button",
       join({tap(overlay_key_down), tap(overlay_key_down), tap(overlay_key_down), tap(overlay_key_down)}), 6, {}},
      {"Down from the last round to the first",
       join({tap(overlay_key_up), tap(overlay_key_down)}), 1, {}},
      {"Up from the first round to the last", tap(overlay_key_up), 6, {}},
      {"Left or Right on a button", join({tap(overlay_key_up), tap(overlay_key_left), tap(overlay_key_right)}), 6, {}},
      {"Escape", tap(overlay_key_escape), 1, {{K::Cancel, 0, 0, 0}}},
      {"d-pad", join({pad(pad_dpad_down), pad(pad_dpad_right), pad(pad_dpad_up), pad(pad_dpad_up)}), 6,
       {{K::Step, 1, 2, 0}}},
      {"d-pad left", join({pad(pad_dpad_down), pad(pad_dpad_left)}), 2, {{K::Step, -1, 2, 0}}},
      {"South", pad(pad_south), 1, {{K::Activate, 0, 1, 0}}},
      {"East and Start", join({pad(pad_east), pad(pad_start)}), 1, {{K::Cancel, 0, 0, 0}, {K::Cancel, 0, 0, 0}}},
  };
  for (const Case& c : cases) {
    DialogInputState state;
    EXPECT_EQ(feed(state, view, c.events), c.out) << c.what;
    EXPECT_EQ(state.focus, c.focus) << c.what;
    // Each release must take its key out again; one left behind would make a later stray release
    // look like the end of a press.
    EXPECT_THAT(state.keys_down, IsEmpty()) << c.what;
  }
}

TEST(DialogInputTest, ReleasesWithoutTheirPressAreLeftForTheGame) {
  const DialogView view = options_view();
  DialogInputState state;
  std::vector<DialogInput> results;
  // The first three are releases whose press this state never saw. The game saw those presses, so
  // it must get the releases too, or it would think the key or button still held. The verdicts are
  // compared in event order, one for each event.
  const std::vector<PanelEvent> out =
      feed(state, view,
           {key(false, overlay_key_escape), testing::button_event(false, 1, 320, 240),
            testing::pad_button_event(false, pad_south),
            testing::pad_device_event(sdl3::event::gamepad_removed, 3), key(true, 0x40000044),
            testing::pad_device_event(sdl3::event::quit, 0)},
           &results);
  EXPECT_THAT(out, IsEmpty());
  EXPECT_THAT(results, ElementsAre(DialogInput::defer, DialogInput::defer, DialogInput::defer, DialogInput::defer,
                                   DialogInput::hotkey, DialogInput::quit));
  // A key pressed in one pass and released in a later one counts.
  feed(state, view, {key(true, overlay_key_escape)});
  // The press is remembered in the state's keys_down between the two calls, so this works only
  // because both use the same state.
  EXPECT_THAT(feed(state, view, {key(false, overlay_key_escape)}),
              ElementsAre(PanelEvent{.kind = PanelEventKind::Cancel}));
}

TEST(DialogInputTest, ThePointer) {
  DialogView view = options_view();
  // A range that starts below zero and spans 200 makes a slip in the offset or the scale show up
  // in the expected values.
  std::get<SliderItem>(view.items[3].kind) = {.min = -50, .max = 150, .pos = 0};
  view.items.push_back(row("Fixed", SliderItem{.min = 7, .max = 7, .pos = 7}));
  // Taken after the eighth row is added, because the row count sets the box's height and so its
  // centred top: 145 here instead of 154. A layout from before the push would put the clicks in
  // the wrong places.
  const DialogLayout l = layout_dialog(view);
  // A negative x stands for 10 in from the row's left edge. Real positions are never negative, as
  // the box lies at least 8 inside the picture.
  const auto centre = [&](std::size_t i, float x = -1) {
    const DialogRowRect r = dialog_row_rect(l, i);
    return std::pair{x < 0 ? r.x + 10 : x, r.y + r.h / 2};
  };
  const auto click = [](std::pair<float, float> down, std::pair<float, float> up) {
    return std::vector<sdl3::Event>{testing::button_event(true, 1, down.first, down.second),
                                    testing::button_event(false, 1, up.first, up.second)};
  };
  const std::vector<OptionPosition> options = option_positions(l, {"Slow", "Fast"});
  // The slider's range is drawn from 206 left of the row's right edge, and 160 of it counts as
  // travel. Pressing 80 along gives -50 + 200 * 80 / 160 = 50, and 40.2 along gives 0.25, which
  // rounds to 0. Positions beyond either end are held to the range's limits.
  const float groove = dialog_row_rect(l, 3).x + dialog_row_rect(l, 3).w - 206;
  using K = PanelEventKind;
  struct Case {
    const char* what;
    std::vector<sdl3::Event> events;
    std::vector<PanelEvent> out;
  };
  // A click counts only when the press and the release fall on the same row and that row can be
  // used. The right button cancels wherever it is; (1, 1) lies outside the box.
  const std::vector<Case> cases = {
      {"a check box", click(centre(1), centre(1)), {{K::Activate, 0, 1, 0}}},
      {"a list line", click(centre(4), centre(4)), {{K::Activate, 0, 4, 0}}},
      {"pressed on one row, released on another", click(centre(1), centre(6)), {}},
      {"the greyed button", click(centre(5), centre(5)), {}},
      {"the label", click(centre(0), centre(0)), {}},
      {"the second option", click(centre(2, options[1].x + 1), centre(2, options[1].x + 1)), {{K::Pick, 0, 2, 1}}},
      {"left of the options", click(centre(2, options[0].x - 1), centre(2, options[0].x - 1)), {}},
      {"the slider's middle", click(centre(3, groove + 80), centre(3, groove + 80)), {{K::SetValue, 50, 3, 0}}},
      {"a quarter, to the nearest", click(centre(3, groove + 40.2f), centre(3, groove + 40.2f)),
       {{K::SetValue, 0, 3, 0}}},
      {"past its right end", click(centre(3, groove + 170), centre(3, groove + 170)), {{K::SetValue, 150, 3, 0}}},
      {"left of it", click(centre(3), centre(3)), {{K::SetValue, -50, 3, 0}}},
      {"a slider whose ends meet", click(centre(7, groove + 100), centre(7, groove + 100)), {{K::SetValue, 7, 7, 0}}},
      {"the right button", {testing::button_event(true, 3, 1, 1), testing::button_event(false, 3, 1, 1)},
       {{K::Cancel, 0, 0, 0}}},
  };
  for (const Case& c : cases) {
    DialogInputState state;
    EXPECT_EQ(feed(state, view, c.events), c.out) << c.what;
    // Checked for the clicks that make no event as well: a press left over would pair with the
    // next release.
    EXPECT_FALSE(state.pressed_item) << c.what;
    EXPECT_EQ(state.mouse_buttons_down, 0u) << c.what;
  }

  // The pointer moves the focus onto rows that take it, inside the band only.
  DialogInputState state;
  const auto [x, y] = centre(4);
  feed(state, view, {testing::motion_event(0, 0, x, y)});
  EXPECT_EQ(state.focus, 4u);
  feed(state, view, {testing::motion_event(0, 0, centre(5).first, centre(5).second)});
  EXPECT_EQ(state.focus, 4u);
  // This point is level with the OK row, but rows begin 6 in from the box's edge, so at 2 it hits
  // none and the focus stays on the list line.
  feed(state, view, {testing::motion_event(0, 0, l.x + 2, centre(6).second)});
  EXPECT_EQ(state.focus, 4u);
}

TEST(DialogInputTest, FocusSettlesOnARowThatTakesIt) {
  DialogView view = options_view();
  DialogInputState state;
  // The focus goes to the first usable row, not to the nearest one: from 5 it lands on 1, although
  // 6 is usable too.
  state.focus = 5;  // greyed
  settle_dialog_focus(state, view);
  EXPECT_EQ(state.focus, 1u);
  // An index past the last row must be handled without reading the row it names.
  state.focus = 40;
  settle_dialog_focus(state, view);
  EXPECT_EQ(state.focus, 1u);
  for (DialogRow& r : view.items) r.enabled = false;
  settle_dialog_focus(state, view);
  // Row 0 is the fallback even though it is disabled here, so a settled focus doesn't by itself
  // mean that the row can be acted on.
  EXPECT_EQ(state.focus, 0u);
  // With nothing focusable the focus stays and nothing is stepped.
  EXPECT_THAT(feed(state, view, join({tap(overlay_key_down), tap(overlay_key_right)})), IsEmpty());
  EXPECT_EQ(state.focus, 0u);
}

// Passes on the stand-in, with the processor drawing the window.
struct DialogPassTest : testing::OverlayWindowTest {
  using OverlayWindowTest::OverlayWindowTest;
};

TEST_F(DialogPassTest, OnePassAllInputThenOneDrawing) {
  const DialogView view = options_view();
  DialogInputState state;
  sdl.push(key(false, 'a'));  // begun before the dialog
  sdl.push(key(true, overlay_key_return));
  // Splits the queue, so that the press of Return is read in the first pass and its release in the
  // second.
  frame_break();
  sdl.push(key(false, overlay_key_return));
  EXPECT_THAT(run_dialog_input(t.c, view, state), IsEmpty());
  EXPECT_THAT(state.keys_down, ElementsAre(overlay_key_return));
  ASSERT_TRUE(t.machine.video);
  // With vsync, presenting already paces the loop; without it the pass has to sleep once, or the
  // dialog would spin.
  EXPECT_EQ(clock.sleeps.size(), t.machine.video->vsync ? 0u : 1u);
  EXPECT_TRUE(sdl.called("SDL_RenderPresent"));
  EXPECT_THAT(run_dialog_input(t.c, view, state), ElementsAre(PanelEvent{.kind = PanelEventKind::Activate, .item = 1}));
  // Only the release of 'a' is held. The release of Return matched a press made in the dialog and
  // was used up there.
  ASSERT_EQ(state.held_events.size(), 1u);

  // After the dialog the game gets the release it missed.
  begin_dialog_overlay(t.machine);
  end_dialog_overlay(t.c, state);
  EXPECT_THAT(state.held_events, IsEmpty());
  ASSERT_EQ(t.machine.window.message_queue.size(), 1u);
  // 0x101 is WM_KEYUP, the message for the held release of 'a'.
  EXPECT_EQ(t.machine.window.message_queue.front().message, 0x101u);
  // The record of what was last shown is reset too, since the window's last picture was the
  // dialog's and not the game's.
  EXPECT_EQ(t.machine.video->last_kind, shown_nothing_yet);
  EXPECT_TRUE(sdl.called("SDL_ShowCursor"));
  EXPECT_TRUE(sdl.called("SDL_HideCursor"));
}

TEST_F(DialogPassTest, ActionsOnRowsThatCantTakeThemAreDropped) {
  DialogView view = options_view();
  for (DialogRow& r : view.items) r.enabled = false;
  DialogInputState state;
  for (const sdl3::Event& e : tap(overlay_key_return)) sdl.push(e);
  for (const sdl3::Event& e : tap(overlay_key_escape)) sdl.push(e);
  // With every row disabled the focus rests on row 0, so Return has no row to activate. Cancel
  // names no row and still comes through.
  EXPECT_THAT(run_dialog_input(t.c, view, state), ElementsAre(PanelEvent{.kind = PanelEventKind::Cancel}));
}

TEST_F(DialogPassTest, WithoutAWindowNothingHappens) {
  t.machine.video.reset();
  DialogInputState state;
  EXPECT_THAT(run_dialog_input(t.c, options_view(), state), IsEmpty());
  dump_dialog_picture(t.machine, options_view(), "dialog-1");
  // Both calls have to return before they reach SDL; a single recorded call fails the test.
  EXPECT_TRUE(sdl.calls().empty());
}

TEST_F(DialogPassTest, TheDrawnBox) {
  const DialogView view = options_view();
  DialogInputState state;
  state.focus = 6;  // "OK"
  // No input is queued. A pass draws the box all the same, and the samples below read that
  // drawing.
  run_dialog_input(t.c, view, state);

  using namespace testing;
  constexpr u32 silver = overlay_silver, grey = overlay_grey, navy = overlay_navy, white = overlay_white,
                black = overlay_black;
  const DialogLayout l = layout_dialog(view);
  const auto at = [&](std::size_t i) { return dialog_row_rect(l, i); };
  struct Case {
    const char* what;
    float x, y;
    u32 colour;
  };
  // The points next to the edges tell the border's layers apart: along the bottom the outermost
  // line is black and the one above it grey. Row samples keep close to a row's edges or inside its
  // control, where the text doesn't cover the colour.
  const std::vector<Case> cases = {
      {"outside the box", l.x - 2, l.y + 40, black},
      {"the face", l.x + 2, l.y + 30, silver},
      {"the light edge", l.x + 1, l.y + 30, white},
      {"the dark edge", l.x + 30, l.y + l.height - 1, black},
      {"the shadow", l.x + 30, l.y + l.height - 2, grey},
      {"the title bar", l.x + 4, l.y + 4, navy},
      {"the check box", at(1).x + 2 + 9, at(1).y + 3 + 9, white},
      {"its sunken edge", at(1).x + 2, at(1).y + 3, grey},
      {"the list line, selected", at(4).x + at(4).w - 3, at(4).y + 3, navy},
      {"the greyed button's face", at(5).x + 3, at(5).y + 3, silver},
      {"the focused button's frame", at(6).x, at(6).y + 5, black},
      {"its navy bar", at(6).x + 5, at(6).y + 18 - 5, navy},
      {"the slider's groove", at(3).x + at(3).w - 206 + 100, std::floor(9 + at(3).y) - 2, grey},
  };
  for (const Case& c : cases) EXPECT_EQ(shown_at(c.x, c.y), c.colour) << c.what;
}

// A dialog of the program's resources shown on the stand-in and worked with
// the keys: the check box ticked with Space, OK pressed with Return.
TEST(ShownDialogTest, KeysWorkTheRealControls) {
  testing::FakeDisplayClock clock;
  testing::StandinSdl sdl;
  testing::ScopedEnvironment environment;
  environment.set("RECOMP_GLIDE", "cpu");
  testing::DialogHarness t;
  // The harness's constructor installs its recording player, so the real services must be put back
  // after it is built. Otherwise the dialog would end with out_of_turns and never read the keys.
  dialog_host_services = real_dialog_host_services();
  CaptureStdout();
  t.machine.video = create_game_window_on(sdl.library, "Kolv", {});
  GetCapturedStdout();
  ASSERT_TRUE(t.machine.video);
  t.machine.kernel32.next_handle = 0x200;
  // A dialog that the keys fail to end is ended after a few turns.
  int turns = 0;
  // The audio hook serves as a counter inside the dialog's loop. On its eleventh call it marks the
  // innermost dialog as ended, so a failure shows up in the check on `turns` instead of hanging
  // the test.
  window_host_services.push_audio = [&](CpuState&) {
    if (++turns > 10 && !t.machine.open_dialogs.empty()) t.machine.open_dialogs.back().ended = true;
  };
  constexpr u32 ok_id = 1, sound_id = 5;
  t.load({{0x65, testing::dialog_spec(u"Options",
                                      {testing::item(testing::button_class, u"&Sound", sound_id,
                                                     testing::style::auto_check, 10),
                                       testing::item(testing::button_class, u"OK", ok_id,
                                                     testing::style::default_push, 30)})}});
  // Plays the game's part: only OK's command ends the dialog, so the check box's command, with id
  // 5, leaves it open for the remaining keys.
  t.on_message = [](testing::DialogHarness& h, const testing::ProcedureCall& call) {
    if (call.message == testing::wm_command && call.w_param == 1) h.end_dialog(call.window, 1);
  };
  // Queued before the dialog opens, because open_dialog returns only once the dialog has ended.
  // Space ticks the check box, Down moves to OK and Return presses it.
  for (const sdl3::Event& e : join({tap(overlay_key_space), tap(overlay_key_down), tap(overlay_key_return)}))
    sdl.push(e);
  CaptureStdout();
  // The value returned is the one the procedure passed to EndDialog, here 1, the same as OK's id.
  EXPECT_EQ(t.open_dialog(0x65), ok_id);
  GetCapturedStdout();
  EXPECT_LT(turns, 10);
  const std::vector<testing::ProcedureCall> commands = t.calls_of(testing::wm_command);
  ASSERT_EQ(commands.size(), 2u);
  // A click's notification code is 0 in the high word of w_param, so the whole word equals the
  // control's id.
  EXPECT_EQ(commands[0].w_param, sound_id);
  EXPECT_EQ(commands[1].w_param, ok_id);
  EXPECT_TRUE(sdl.called("SDL_RenderPresent"));
  EXPECT_TRUE(sdl.called("SDL_HideCursor"));
}

struct GlDialogPassTest : DialogPassTest {
  GlDialogPassTest() : DialogPassTest("gpu") {}
};

TEST_F(GlDialogPassTest, ScriptedRunsSaveThePicture) {
  // The drawing needs a real OpenGL context, so a machine that can't make one skips the test
  // instead of failing it.
  if (!drawn_with_opengl()) GTEST_SKIP() << "no OpenGL context can be made here (Mesa's EGL is needed)";
  const std::filesystem::path folder = output_folder("dialog_gl");
  CaptureStdout();
  dump_dialog_picture(t.machine, options_view(), "dialog-7");
  EXPECT_EQ(GetCapturedStdout(), "dialog saved as dialog-7.png\n");
  ASSERT_TRUE(std::filesystem::exists(folder / "dialog-7.png"));
  EXPECT_TRUE(sdl.called("SDL_GL_SwapWindow"));
  EXPECT_EQ(t.machine.video->last_kind, shown_nothing_yet);

  const DialogLayout l = layout_dialog(options_view());
  // Saved pixels are compared as 0xRRGGBB. The sample at 30 down lies below the title bar and
  // above the first row at 34, where only the face is drawn.
  EXPECT_EQ(saved_at(l.x + 4, l.y + 30), 0xC0C0C0u);  // the face
  EXPECT_EQ(saved_at(l.x + 4, l.y + 5), 0x000080u);   // the title bar
  EXPECT_EQ(saved_at(l.x - 4, l.y + 30), 0u);         // the frame beside it
}

}  // namespace
}  // namespace recomp
