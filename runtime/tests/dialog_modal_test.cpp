/*
 * Runs whole modal dialogs, from the template in the program's resources to the value that
 * DialogBoxParamA returns. The harness plays the other parts: on_message acts as the dialog
 * procedure, player_turns lists the events of each turn, and on_turn can move the clock. A panel
 * is recorded before a turn's events are applied, so panel n shows the result of turns 0 to n - 1,
 * and a dialog nobody ends closes with out_of_turns after one panel more than there are turns.
 * Template, callbacks and turns must be set before open_dialog, which returns once the dialog has
 * closed.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <string>
#include <vector>

#include "dialog_test_support.h"
#include "host/dialog_box/modal_dialog.h"
#include "host/user32/windows/open_dialogs.h"

namespace recomp {
namespace {

using testing::button_class;
using testing::dialog_spec;
using testing::DialogHarness;
using testing::item;
using testing::list_class;
using testing::ProcedureCall;
using testing::static_class;
using testing::wm_command;
using testing::wm_hscroll;
using testing::wm_initdialog;
using testing::wm_timer;
using ::testing::internal::CaptureStdout;
using ::testing::internal::GetCapturedStdout;
namespace style = testing::style;

constexpr u32 options_id = 0x65;
constexpr u32 ok_id = 1;
// Differs from 2, the IDCANCEL that Escape sends first, so a press of the Cancel button can be
// told from that command.
constexpr u32 cancel_id = 0x10;

PanelEvent cancel() { return {.kind = PanelEventKind::Cancel}; }
// The item is a position in the panel, which needn't match a control: a list box gives one item
// per line, and a radio group is one item in all.
PanelEvent activate(std::size_t item) { return {.kind = PanelEventKind::Activate, .item = item}; }
PanelEvent step(std::size_t item, i32 value) { return {.kind = PanelEventKind::Step, .value = value, .item = item}; }

// Dialogs of the program's resources, opened through DialogBoxParamA and
// shown in a game window whose player is the test.
struct ModalTest : ::testing::Test {
  DialogHarness t;
  ModalTest() {
    // A dialog opened without video answers Cancel straight away, so the tests need this to reach
    // the loop.
    t.machine.video = VideoState{};
    // This holds the last handle given out, so the first dialog gets 0x204 and its controls follow
    // from 0x208.
    t.machine.kernel32.next_handle = 0x200;
  }
};

TEST_F(ModalTest, AMissingTemplateIsReported) {
  t.load({{options_id, dialog_spec(u"Options", {})}});
  CaptureStdout();
  EXPECT_EQ(t.open_dialog(0x66), 0xFFFFFFFFu);
  EXPECT_EQ(GetCapturedStdout(), "dialog 0x66 isn't in the program's resources\n");
  // A template that isn't found must use up no handle, and the procedure must not hear of it.
  EXPECT_EQ(t.machine.kernel32.next_handle, 0x200u);
  EXPECT_TRUE(t.calls_seen.empty());
  EXPECT_TRUE(t.machine.open_dialogs.empty());
}

TEST_F(ModalTest, EndDialogDuringInitDialogEndsBeforeAnythingIsShown) {
  t.load({{options_id, dialog_spec(u"Options", {item(button_class, u"OK", ok_id, style::push),
                                                item(button_class, u"Cancel", cancel_id, style::push),
                                                item(static_class, u"Hi", 0xFFFF, style::child)})}});
  // Raised beforehand so that the check at the end can see the dialog lower it.
  t.machine.window.menu_command_flag = true;
  std::vector<OpenDialog> seen_open;
  t.on_message = [&](DialogHarness& h, const ProcedureCall& call) {
    if (call.message != wm_initdialog) return;
    // A copy is kept because the dialog is gone from the list by the time open_dialog returns.
    seen_open = h.machine.open_dialogs;
    // EndDialog answers 1 while the dialog is open. The same call after it has closed answers 0,
    // as the last line shows.
    EXPECT_EQ(h.end_dialog(call.window, 7), 1u);
  };
  CaptureStdout();
  EXPECT_EQ(t.open_dialog(options_id, 0xBEEF), 7u);
  EXPECT_EQ(GetCapturedStdout(), "dialog 0x65 closed with 7\n");

  // The dialog took the next handle, then one per control in order.
  EXPECT_EQ(t.calls_seen, (std::vector<ProcedureCall>{{0x204, wm_initdialog, 0x208, 0xBEEF}}));
  // Needed before the entries are read: if WM_INITDIALOG never came, the list would be empty.
  ASSERT_EQ(seen_open.size(), 1u);
  EXPECT_EQ(seen_open[0].title, "Options");
  EXPECT_EQ(seen_open[0].handle, 0x204u);
  EXPECT_EQ(seen_open[0].procedure, DialogHarness::procedure);
  ASSERT_EQ(seen_open[0].controls.size(), 3u);
  // The dialog is 0x204 and its controls 0x208, 0x20C and 0x210, so the third control also has the
  // last handle given out.
  EXPECT_EQ(seen_open[0].controls[2].handle, 0x210u);
  EXPECT_EQ(t.machine.kernel32.next_handle, 0x210u);

  EXPECT_FALSE(t.machine.window.menu_command_flag);
  // The overlay is still begun and ended as a pair although no panel was shown.
  EXPECT_TRUE(t.panels_shown.empty());
  EXPECT_EQ(t.overlay, (std::vector<std::string>{"begin", "end"}));
  EXPECT_TRUE(t.machine.open_dialogs.empty());
  EXPECT_EQ(t.end_dialog(0x204, 1), 0u);  // gone: unknown now
}

TEST_F(ModalTest, ADialogWithoutControlsGetsWParam0) {
  t.load({{options_id, dialog_spec(u"Empty", {})}});
  t.on_message = [](DialogHarness& h, const ProcedureCall& call) { h.end_dialog(call.window, 0xFFFFFFFE); };
  CaptureStdout();
  // The result is passed on as it is and printed without a sign: 0xFFFFFFFE is 4294967294, not -2.
  EXPECT_EQ(t.open_dialog(options_id, 3), 0xFFFFFFFEu);
  EXPECT_EQ(GetCapturedStdout(), "dialog 0x65 closed with 4294967294\n");
  // WParam normally holds the first control's handle; with no controls it is 0. LParam is the
  // value given to open_dialog.
  EXPECT_EQ(t.calls_seen, (std::vector<ProcedureCall>{{0x204, wm_initdialog, 0, 3}}));
}

TEST_F(ModalTest, WithoutAWindowOrAScriptTheDialogAnswersCancel) {
  t.load({{options_id, dialog_spec(u"Options", {item(button_class, u"OK", ok_id, style::push)})}});
  t.machine.video.reset();
  CaptureStdout();
  // 2 is IDCANCEL. The procedure has still had its WM_INITDIALOG by then, but the overlay is never
  // begun.
  EXPECT_EQ(t.open_dialog(options_id), 2u);
  EXPECT_EQ(GetCapturedStdout(),
            "dialog 0x65 can't be shown without a window, and answers Cancel\n"
            "dialog 0x65 closed with 2\n");
  EXPECT_EQ(t.calls_seen.size(), 1u);  // WM_INITDIALOG only
  EXPECT_TRUE(t.overlay.empty());
  EXPECT_TRUE(t.machine.open_dialogs.empty());
}

TEST_F(ModalTest, EveryTurnShowsThePanelAsTheControlsStandNow) {
  t.load({{options_id, dialog_spec(u"Options", {item(button_class, u"&Sound", 5, style::auto_check, 10),
                                                item(button_class, u"OK", ok_id, style::default_push, 30)})}});
  // Only OK ends the dialog. The click on the check box reaches the procedure too and is ignored.
  t.on_message = [](DialogHarness& h, const ProcedureCall& call) {
    if (call.message == wm_command && call.w_param == ok_id) h.end_dialog(call.window, ok_id);
  };
  // Tick the box, do nothing, press OK. The tick shows in the second panel, because the first was
  // recorded before the event.
  t.player_turns = {{activate(0)}, {}, {activate(1)}};
  // Empties the log, so the entries compared below come from this dialog alone.
  t.events.clear();
  CaptureStdout();
  EXPECT_EQ(t.open_dialog(options_id), ok_id);
  GetCapturedStdout();

  ASSERT_EQ(t.panels_shown.size(), 3u);
  EXPECT_EQ(t.panels_shown[0].title, "Options");
  // The ampersand that marks the access key in the template is not part of the shown text.
  EXPECT_EQ(t.panels_shown[0].items[0].text, "Sound");
  EXPECT_EQ(std::get<ToggleItem>(t.panels_shown[0].items[0].kind).checked, false);
  EXPECT_EQ(std::get<ToggleItem>(t.panels_shown[1].items[0].kind).checked, true);
  // The sound output is fed once a turn; the script is never stepped.
  EXPECT_EQ(t.events, (std::vector<std::string>{"audio", "audio", "audio"}));
  EXPECT_EQ(t.calls_of(wm_command),
            (std::vector<ProcedureCall>{{0x204, wm_command, 5, 0x208}, {0x204, wm_command, ok_id, 0x20C}}));
}

TEST_F(ModalTest, ThePanelIsLaidOutAgainOnlyWhenTheDialogChanges) {
  t.load({{options_id, dialog_spec(u"Options", {item(button_class, u"&Sound", 5, style::auto_check, 10)})}});
  // Ticking the box changes the dialog; the turns after it change nothing.
  t.player_turns = {{activate(0)}, {}, {}};
  CaptureStdout();
  t.open_dialog(options_id);
  GetCapturedStdout();
  ASSERT_EQ(t.panels_shown.size(), 4u);
  // Gives the address of the text, not its contents, so equal results mean shared storage. All the
  // panels are kept in panels_shown, so a rebuilt one can't happen to reuse the address of an
  // older one.
  const auto text_of = [&](std::size_t turn) { return t.panels_shown[turn].items[0].text.str().data(); };
  EXPECT_NE(text_of(0), text_of(1));
  EXPECT_EQ(text_of(1), text_of(2));  // the same panel, not one built again
  EXPECT_EQ(text_of(2), text_of(3));
}

// Escape: IDCANCEL first; when the procedure ignores it, the push button that
// stands for Cancel, if one does.
TEST_F(ModalTest, CancelPressesTheButtonThatStandsForIt) {
  struct Case {
    const char* name;
    std::vector<testing::DialogItemSpec> items;
    u32 pressed;  // 0: none
  };
  // The cases give an order of choice among enabled, visible buttons: the only plain push button,
  // else the one that reads OK whatever its case or ampersand, else the only default button. If
  // none fits, nothing is pressed. The style 0x40000000 is WS_CHILD without WS_VISIBLE, which
  // makes Help hidden.
  const Case cases[] = {
      {"OK by default and Cancel: the only plain button",
       {item(button_class, u"OK", ok_id, style::default_push), item(button_class, u"Cancel", cancel_id, style::push)},
       cancel_id},
      {"only a default button", {item(button_class, u"Done", 0x20, style::default_push)}, 0x20},
      {"two plain buttons, one of them OK",
       {item(button_class, u"Back", 0x21, style::push), item(button_class, u"&OK", 0x22, style::push)},
       0x22},
      {"two plain buttons, neither OK",
       {item(button_class, u"Back", 0x21, style::push), item(button_class, u"Next", 0x22, style::push)},
       0},
      {"a disabled OK is not pressed",
       {item(button_class, u"Back", 0x21, style::push), item(button_class, u"Next", 0x22, style::push),
        item(button_class, u"ok", 0x23, style::push | style::disabled)},
       0},
      {"disabled and hidden buttons don't count",
       {item(button_class, u"Back", 0x21, style::push | style::disabled), item(button_class, u"Help", 0x24, 0x40000000),
        item(button_class, u"Close", 0x25, style::push)},
       0x25},
      {"two default buttons",
       {item(button_class, u"A", 0x26, style::default_push), item(button_class, u"B", 0x27, style::default_push)},
       0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A new harness for each case starts the handles and the recorded calls afresh. The fixture's
    // constructor prepares only its own harness, so the same setup is repeated here.
    DialogHarness h;
    h.machine.video = VideoState{};
    h.machine.kernel32.next_handle = 0x200;
    h.load({{options_id, dialog_spec(u"Question", c.items)}});
    h.on_message = [](DialogHarness& d, const ProcedureCall& call) {
      // The IDCANCEL command carries no control handle, so lParam is 0 and this procedure ignores
      // it. A pressed button sends its handle, and the dialog then ends with the button's id.
      if (call.message == wm_command && call.l_param != 0) d.end_dialog(call.window, call.w_param);
    };
    h.player_turns = {{cancel()}};
    CaptureStdout();
    const u32 result = h.open_dialog(options_id);
    GetCapturedStdout();
    const std::vector<ProcedureCall> commands = h.calls_of(wm_command);
    ASSERT_GE(commands.size(), 1u);
    // IDCANCEL must come first in each case, before a button is chosen.
    EXPECT_EQ(commands[0], (ProcedureCall{0x204, wm_command, 2, 0}));
    if (c.pressed) {
      ASSERT_EQ(commands.size(), 2u);
      EXPECT_EQ(commands[1].w_param, c.pressed);
      EXPECT_EQ(result, c.pressed);
    } else {
      EXPECT_EQ(commands.size(), 1u);
      // With no button to press the dialog stays open until the turns run out.
      EXPECT_EQ(result, static_cast<u32>(DialogHarness::out_of_turns));
    }
  }
}

TEST_F(ModalTest, AProcedureThatEndsOnIdCancelGetsNoButtonPress) {
  t.load({{options_id, dialog_spec(u"Q", {item(button_class, u"Cancel", cancel_id, style::push)})}});
  t.on_message = [](DialogHarness& h, const ProcedureCall& call) {
    if (call.message == wm_command && call.w_param == 2) h.end_dialog(call.window, 2);
  };
  t.player_turns = {{cancel(), activate(0)}};  // the later event goes to an ended dialog: nothing is sent
  CaptureStdout();
  EXPECT_EQ(t.open_dialog(options_id), 2u);
  GetCapturedStdout();
  // A single command shows that the Cancel button wasn't pressed on top of IDCANCEL, and that the
  // later activation sent nothing either.
  EXPECT_EQ(t.calls_of(wm_command), (std::vector<ProcedureCall>{{0x204, wm_command, 2, 0}}));
}

TEST_F(ModalTest, StepsAndValuesMoveSliders) {
  using testing::slider_class;
  t.load({{options_id, dialog_spec(u"Sliders", {item(slider_class, u"", 0x30, style::child, 10),
                                                item(slider_class, u"", 0x31, style::child, 30),
                                                item(slider_class, u"", 0x32, style::child | style::disabled, 50)})}});
  t.on_message = [](DialogHarness& h, const ProcedureCall& call) {
    if (call.message != wm_initdialog) return;
    // The high word is the maximum, so 15 << 16 sets 0 to 15. The position is set to 5 afterwards,
    // which leaves room to step both ways.
    h.call("SendDlgItemMessageA", {call.window, 0x31, 0x406, 0, 15 << 16});  // TBM_SETRANGE 0..15
    h.call("SendDlgItemMessageA", {call.window, 0x31, 0x405, 1, 5});
  };
  // The first slider goes 0 to 10, then to 77, then to 67. The second goes 5, 6, 5, 4 within the
  // first turn. Events for the disabled slider, and for item 99, which doesn't exist, must do
  // nothing.
  t.player_turns = {{step(0, 1), step(1, 1), step(1, -1), step(1, -1), step(2, 1)},
                    {{.kind = PanelEventKind::SetValue, .value = 77, .item = 0}},
                    {step(0, -1), {.kind = PanelEventKind::SetValue, .value = 3, .item = 2}, step(99, 1)}};
  CaptureStdout();
  t.open_dialog(options_id);
  GetCapturedStdout();

  // 0..100 moves by 10, 0..15 by 1; the disabled slider doesn't move.
  const u32 first = 0x208, second = 0x20C;
  // Six moves give twelve calls, a line code and an end code for each. Setting the range and
  // position during WM_INITDIALOG adds none.
  EXPECT_EQ(t.calls_of(wm_hscroll), (std::vector<ProcedureCall>{
                                        {0x204, wm_hscroll, 1, first},
                                        {0x204, wm_hscroll, 8, first},
                                        {0x204, wm_hscroll, 1, second},
                                        {0x204, wm_hscroll, 8, second},
                                        {0x204, wm_hscroll, 0, second},
                                        {0x204, wm_hscroll, 8, second},
                                        {0x204, wm_hscroll, 0, second},
                                        {0x204, wm_hscroll, 8, second},
                                        {0x204, wm_hscroll, 1, first},
                                        {0x204, wm_hscroll, 8, first},
                                        {0x204, wm_hscroll, 0, first},
                                        {0x204, wm_hscroll, 8, first},
                                    }));
  ASSERT_EQ(t.panels_shown.size(), 4u);
  const auto position = [&](std::size_t turn, std::size_t item) {
    return std::get<SliderItem>(t.panels_shown[turn].items[item].kind).pos;
  };
  EXPECT_EQ(position(1, 0), 10);
  EXPECT_EQ(position(1, 1), 4);
  // A value set directly is taken exactly and not rounded to the step of 10; the next step down
  // starts from it, 77 - 10 = 67.
  EXPECT_EQ(position(2, 0), 77);
  EXPECT_EQ(position(3, 0), 67);
  EXPECT_EQ(position(3, 2), 0);
}

TEST_F(ModalTest, ActivatingListLinesSelectsThem) {
  // LBS_NOTIFY, the style that makes a list box report a change of selection to its dialog.
  constexpr u32 lbs_notify = 1;
  t.load({{options_id, dialog_spec(u"Lists", {item(list_class, u"", 0x40, style::child, 10),
                                              item(list_class, u"", 0x41, style::child | lbs_notify, 40)})}});
  t.on_message = [](DialogHarness& h, const ProcedureCall& call) {
    if (call.message != wm_initdialog) return;
    const u32 text = 0x00300000;
    // Five bytes, so that the closing zero is copied too.
    std::memcpy(h.c.memory + text, "line", 5);
    for (u32 id : {0x40u, 0x41u})
      for (int i = 0; i < 2; ++i) h.call("SendDlgItemMessageA", {call.window, id, 0x180, 0, text});
  };
  // Items: the two lines of each list box in turn.
  t.player_turns = {{activate(1)}, {activate(2), activate(3)}};
  // Items 0 and 1 are the lines of the first list box, 2 and 3 those of the second. Two
  // notifications are expected, both from the second: in 0x10041 the high word 1 is LBN_SELCHANGE
  // and the low word is the id.
  CaptureStdout();
  t.open_dialog(options_id);
  GetCapturedStdout();
  // Only the list box with LBS_NOTIFY tells the procedure.
  EXPECT_EQ(t.calls_of(wm_command),
            (std::vector<ProcedureCall>{{0x204, wm_command, 0x10041, 0x20C}, {0x204, wm_command, 0x10041, 0x20C}}));
  ASSERT_EQ(t.panels_shown.size(), 3u);
  const auto selected = [&](std::size_t turn, std::size_t item) {
    return std::get<ListLineItem>(t.panels_shown[turn].items[item].kind).selected;
  };
  EXPECT_FALSE(selected(0, 1));
  EXPECT_TRUE(selected(1, 1));
  // Both lines of the second list box were activated in one turn. Each activation was reported,
  // but one line at a time is selected, so the later one wins.
  EXPECT_FALSE(selected(2, 2));
  EXPECT_TRUE(selected(2, 3));
}

TEST_F(ModalTest, RadioGroupsWrapWhenActivatedAndStopWhenStepped) {
  // The label and the three radio buttons become a single choice in the panel, with the label as
  // its text.
  t.load(
      {{options_id, dialog_spec(u"Speed", {item(static_class, u"Speed:", 0xFFFF, style::child, 10, 0),
                                           item(button_class, u"Slow", 0x51, style::auto_radio | style::group, 10, 50),
                                           item(button_class, u"Fast", 0x52, style::auto_radio, 10, 100),
                                           item(button_class, u"Turbo", 0x53, style::auto_radio, 10, 150)})}});
  const auto pick = [](std::size_t option) {
    return PanelEvent{.kind = PanelEventKind::Pick, .item = 0, .option = option};
  };
  // From no choice, activating goes to 0 and then 1, the pick sets 2, stepping gives 1 and 2, and
  // a further step stays at 2. Activating there wraps round to 0, and a pick of option 3 is
  // ignored because there are only 0 to 2.
  t.player_turns = {{activate(0)}, {activate(0)}, {pick(2)},     {step(0, -1)},
                    {step(0, 1)},  {step(0, 1)},  {activate(0)}, {pick(3)}};
  CaptureStdout();
  t.open_dialog(options_id);
  GetCapturedStdout();
  std::vector<std::optional<std::size_t>> selections;
  for (const DialogPanel& panel : t.panels_shown) {
    // The radio buttons must not show up as items of their own, and the next lines read item 0.
    ASSERT_EQ(panel.items.size(), 1u);
    EXPECT_EQ(panel.items[0].text, "Speed:");
    selections.push_back(std::get<ChoiceItem>(panel.items[0].kind).selected);
  }
  using O = std::optional<std::size_t>;
  EXPECT_EQ(selections, (std::vector<O>{std::nullopt, 0, 1, 2, 1, 2, 2, 0, 0}));
  // Eight events but six clicks: the step past the end and the pick out of range send nothing.
  EXPECT_EQ(t.calls_of(wm_command).size(), 6u);  // a click for every move; none at the ends
}

TEST_F(ModalTest, DialogTimersFireInTheLoopAtMostEvery10Ms) {
  // Below 0x200, so it can't be one of the handles given to the dialog or its button.
  constexpr u32 main_window = 0x1FC;
  t.machine.window.main_window = main_window;
  t.load({{options_id, dialog_spec(u"Timers", {item(button_class, u"OK", ok_id, style::push)})}});
  t.on_message = [&](DialogHarness& h, const ProcedureCall& call) {
    if (call.message != wm_initdialog) return;
    EXPECT_EQ(h.call("SetTimer", {call.window, 7, 1, 0}), 7u);
    // A timer with a procedure calls it directly, so it shows up in timer_calls and not among the
    // WM_TIMER messages sent to the dialog.
    EXPECT_EQ(h.call("SetTimer", {call.window, 8, 25, DialogHarness::timer_procedure}), 8u);
    EXPECT_EQ(h.call("SetTimer", {main_window, 3, 10, 0}), 3u);
  };
  t.on_turn = [](DialogHarness& h) { h.advance(std::chrono::milliseconds(4)); };
  // Nine turns of 4 ms reach 36 ms. The 1 ms period counts as 10, and the next time is taken from
  // the last firing: due at 10, fires at 12; due at 22, fires at 24; due at 34, fires at 36. The
  // 25 ms timer fires at 28 and isn't due again before the end.
  t.player_turns.assign(9, {});
  CaptureStdout();
  t.open_dialog(options_id);
  GetCapturedStdout();

  // Turns come every 4 ms: the 1 ms timer fires at 12, 24 and 36 ms.
  EXPECT_EQ(t.calls_of(wm_timer),
            (std::vector<ProcedureCall>{{0x204, wm_timer, 7, 0}, {0x204, wm_timer, 7, 0}, {0x204, wm_timer, 7, 0}}));
  // The timer procedure gets the milliseconds since the start.
  EXPECT_EQ(t.timer_calls, (std::vector<ProcedureCall>{{0x204, wm_timer, 8, 28}}));
  // The main window's timer waits for the message check and outlives the dialog.
  EXPECT_TRUE(t.machine.window.message_queue.empty());
  // The dialog's two timers went away with it, though nothing here stopped them.
  ASSERT_EQ(t.machine.window.window_timers.size(), 1u);
  EXPECT_EQ(t.machine.window.window_timers[0].window, main_window);
}

TEST_F(ModalTest, ANestedDialogRunsInsideItsParentsProcedure) {
  constexpr u32 setup_id = 0x40;
  constexpr u32 inner_id = 0x66;
  // The outer dialog takes 0x204 and its buttons 0x208 and 0x20C, so the inner one opens as 0x210.
  t.load({{options_id, dialog_spec(u"Outer", {item(button_class, u"Setup", setup_id, style::push, 10),
                                              item(button_class, u"OK", ok_id, style::push, 30)})},
          {inner_id, dialog_spec(u"Inner", {item(button_class, u"OK", ok_id, style::push)})}});
  std::vector<u32> open_while_inner;
  u32 inner_result = 0;
  t.on_message = [&](DialogHarness& h, const ProcedureCall& call) {
    // Both dialogs use this one procedure, so the window tells them apart: timer 2 belongs to the
    // outer dialog and timer 1 to the inner one.
    if (call.message == wm_initdialog) h.call("SetTimer", {call.window, call.window == 0x204 ? 2u : 1u, 10, 0});
    if (call.message != wm_command) return;
    if (call.w_param == setup_id) {
      // This returns only after the inner dialog has closed, so the outer dialog's click is still
      // being handled all that time.
      inner_result = h.open_dialog(inner_id);
    } else if (call.w_param == ok_id && call.window != 0x204) {
      // Read before EndDialog, while both dialogs are still open; the parent comes first.
      for (const OpenDialog& d : h.machine.open_dialogs) open_while_inner.push_back(d.handle);
      h.end_dialog(call.window, 0x11);
    }
  };
  t.on_turn = [](DialogHarness& h) { h.advance(std::chrono::milliseconds(10)); };
  // Both dialogs draw on the same list of turns. The outer one takes the first and opens Setup,
  // the inner one takes the next two and presses OK, and the outer one takes the last and then
  // runs out.
  t.player_turns = {{activate(0)}, {}, {activate(0)}, {}};
  CaptureStdout();
  EXPECT_EQ(t.open_dialog(options_id), static_cast<u32>(DialogHarness::out_of_turns));
  // The inner dialog closes first, with 0x11, which is 17; the outer one closes with out_of_turns,
  // printed as 3597.
  EXPECT_EQ(GetCapturedStdout(), "dialog 0x66 closed with 17\ndialog 0x65 closed with 3597\n");

  EXPECT_EQ(inner_result, 0x11u);
  EXPECT_EQ(open_while_inner, (std::vector<u32>{0x204, 0x210}));
  // While the inner dialog runs, the outer one gets no timers.
  EXPECT_EQ(t.calls_of(wm_timer),
            (std::vector<ProcedureCall>{{0x210, wm_timer, 1, 0}, {0x204, wm_timer, 2, 0}, {0x204, wm_timer, 2, 0}}));
  // One panel for each of the four turns and one more when they run out: Outer, Inner, Inner,
  // Outer, Outer.
  ASSERT_EQ(t.panels_shown.size(), 5u);
  EXPECT_EQ(t.panels_shown[1].title, "Inner");
  EXPECT_EQ(t.panels_shown[3].title, "Outer");
  // The inner dialog begins and ends its overlay inside the outer one's, so the calls must pair up
  // like brackets.
  EXPECT_EQ(t.overlay, (std::vector<std::string>{"begin", "begin", "end", "end"}));
  EXPECT_TRUE(t.machine.open_dialogs.empty());
  EXPECT_TRUE(t.machine.window.window_timers.empty());
}

}  // namespace
}  // namespace recomp
