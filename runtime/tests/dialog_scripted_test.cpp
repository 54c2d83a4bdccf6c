/*
 * Runs dialogs with a script in place of a user: the dialog's state goes to standard output as
 * text, and actions queued by the script answer it. ScriptedTest joins the two sides through
 * callbacks on DialogHarness: on_script queues the next entry of the plan at a script step, and
 * on_message plays the program's dialog procedure. open_dialog returns when the dialog has closed,
 * so the templates, the plan and the callbacks must be in place before it is called. The tests
 * then compare the captured text, the pictures taken and the messages the procedure received.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "dialog_test_support.h"
#include "host/dialog_box/scripted_dialogs.h"
#include "host/user32/windows/open_dialogs.h"

namespace recomp {
namespace {

using testing::button_class;
using testing::dialog_spec;
using testing::DialogHarness;
using testing::item;
using testing::list_class;
using testing::ProcedureCall;
using testing::slider_class;
using testing::wm_command;
using testing::wm_hscroll;
using testing::wm_initdialog;
using ::testing::internal::CaptureStdout;
using ::testing::internal::GetCapturedStdout;
namespace style = testing::style;

constexpr u32 options_id = 0x65;
constexpr u32 sound_id = 0x10;
constexpr u32 ok_id = 1;

DialogAction press(u32 id) { return {dialog_action_press, id, 0}; }

PanelItem panel_item(std::string text, bool enabled, PanelItemKind kind) { return {std::move(text), enabled, kind}; }

TEST(DialogDump, EveryKindOfItemPrintsItsState) {
  DialogPanel panel;
  panel.title = "Say \"hi\"";
  panel.items = {
      panel_item("Speed", false, LabelItem{}),
      panel_item("OK", true, ButtonItem{}),
      panel_item("Help", false, ButtonItem{}),
      panel_item("Sound", true, ToggleItem{true}),
      panel_item("Music", false, ToggleItem{false}),
      panel_item("Level", true, ChoiceItem{{"A", "B", "C"}, 1}),
      panel_item("", true, ChoiceItem{{"On", "Off"}, std::nullopt}),
      panel_item("Volume", true, SliderItem{0, 100, 50}),
      panel_item("Balance", false, SliderItem{-10, 10, -3}),
      panel_item("Map one", true, ListLineItem{true}),
      panel_item("Map two", true, ListLineItem{false}),
  };
  // A disabled item gets " greyed" at the end of its line, but a label doesn't: Speed is disabled
  // and prints plain. The choice with index 1 puts brackets round B, and the one with no index has
  // none. An empty text still leaves its colon.
  EXPECT_EQ(describe_dialog_panel(panel),
            "dialog \"Say \\\"hi\\\"\":\n"
            "  Speed\n"
            "  OK (button)\n"
            "  Help (button) greyed\n"
            "  Sound [x]\n"
            "  Music [ ] greyed\n"
            "  Level: A [B] C\n"
            "  : On Off\n"
            "  Volume: 50 of 0 to 100\n"
            "  Balance: -3 of -10 to 10 greyed\n"
            "  Map one (selected)\n"
            "  Map two\n");
  // The number is written in lower-case hex without leading zeros.
  EXPECT_EQ(dialog_picture_name(0x1A5), "dialog-1a5");
  EXPECT_EQ(dialog_picture_name(0xFFFFFFFF), "dialog-ffffffff");
}

TEST(DialogDump, ActionsGoToTheInnermostDialog) {
  MachineState m;
  // With no dialog open there is nothing to queue on, and the caller learns it from the result.
  EXPECT_FALSE(queue_dialog_action(m, press(1)));
  m.open_dialogs.push_back({.handle = 0x204});
  m.open_dialogs.push_back({.handle = 0x210});
  EXPECT_TRUE(queue_dialog_action(m, press(1)));
  EXPECT_TRUE(queue_dialog_action(m, {dialog_action_slide, 2, 0xFFFFFFFF}));
  // The last entry of open_dialogs is the innermost, so the first one's queue stays empty.
  EXPECT_TRUE(m.open_dialogs[0].pending_actions.empty());
  EXPECT_EQ(m.open_dialogs[1].pending_actions,
            (std::vector<DialogAction>{press(1), {dialog_action_slide, 2, 0xFFFFFFFF}}));
}

// A scripted run: the script has steps, and each step of the script player
// runs the next entry of `plan`, queuing its actions; when the plan is used
// up the script's steps are gone.
struct ScriptedTest : ::testing::Test {
  DialogHarness t;
  std::vector<std::vector<DialogAction>> plan;
  std::size_t steps_run = 0;

  ScriptedTest() {
    // The first handle given out is then 0x204, the dialog's, and its controls follow from 0x208
    // in steps of 4. The expected messages below rely on these numbers.
    t.machine.kernel32.next_handle = 0x200;
    t.machine.script.stall_armed = true;
    // One entry is enough to keep the script from counting as ended, because the callback below
    // decides when the steps go.
    t.machine.script.steps = {"step"};
    t.on_script = [this](DialogHarness& h) {
      if (steps_run < plan.size()) {
        // Actions land on the innermost dialog open at this moment, so an entry of the plan can
        // reach a different dialog from the entry before it.
        for (const DialogAction& action : plan[steps_run]) EXPECT_TRUE(queue_dialog_action(h.machine, action));
        ++steps_run;
      }
      // Tested after the increment, so the steps go in the same call that queues the last entry.
      // Those actions still run before the dialog finds the script ended and answers Cancel. An
      // empty plan ends the script at the first step.
      if (steps_run == plan.size()) h.machine.script.steps.clear();
    };
    // The comparison takes the whole w_param, so it holds when the notification code in the high
    // half is 0, as for a click. Tests that need another procedure replace this one.
    t.on_message = [](DialogHarness& h, const ProcedureCall& call) {
      if (call.message == wm_command && call.w_param == ok_id) h.end_dialog(call.window, ok_id);
    };
  }
  void load_options() {
    t.load({{options_id, dialog_spec(u"Options", {item(button_class, u"&Sound", sound_id, style::auto_check, 10),
                                                  item(button_class, u"OK", ok_id, style::default_push, 30)})}});
  }
};

TEST_F(ScriptedTest, TheDialogIsPrintedWhenItChangesAndAnsweredByTheScript) {
  load_options();
  // Four entries make four turns. The first and third change nothing and print nothing new, so the
  // dialog appears twice: as opened and with Sound ticked.
  plan = {{}, {press(sound_id)}, {}, {press(ok_id)}};
  t.machine.script.steps = {"a", "b"};
  // Drops whatever was recorded before the dialog opened, leaving the events of its own turns.
  t.events.clear();
  CaptureStdout();
  EXPECT_EQ(t.open_dialog(options_id), ok_id);
  EXPECT_EQ(GetCapturedStdout(),
            "dialog \"Options\":\n"
            "  Sound [ ]\n"
            "  OK (button)\n"
            "dialog \"Options\":\n"
            "  Sound [x]\n"
            "  OK (button)\n"
            "dialog 0x65 closed with 1\n");
  EXPECT_EQ(t.pictures, (std::vector<std::string>{"dialog-65", "dialog-65"}));
  // Each turn feeds the sound, steps the script, and waits 5 ms as idle time.
  EXPECT_EQ(t.events, (std::vector<std::string>{"audio", "script", "sleep", "audio", "script", "sleep", "audio",
                                                "script", "sleep", "audio", "script", "sleep"}));
  // Four turns of 5 ms make 0.02 seconds.
  EXPECT_DOUBLE_EQ(t.machine.idle_seconds, 0.02);
  EXPECT_TRUE(t.panels_shown.empty());
  EXPECT_TRUE(t.overlay.empty());
}

TEST_F(ScriptedTest, ADialogOpenedWithNoStepsLeftIsCancelledAtOnce) {
  load_options();
  t.machine.video = VideoState{};  // a window doesn't matter in a scripted run
  t.machine.script.steps.clear();
  CaptureStdout();
  EXPECT_EQ(t.open_dialog(options_id), 2u);
  EXPECT_EQ(GetCapturedStdout(),
            "dialog \"Options\":\n"
            "  Sound [ ]\n"
            "  OK (button)\n"
            "the script ended with dialog 0x65 open, which answers Cancel\n"
            "dialog 0x65 closed with 2\n");
  EXPECT_EQ(t.calls_seen.size(), 1u);  // WM_INITDIALOG; nothing is sent for the Cancel
  EXPECT_TRUE(t.overlay.empty());
}

TEST_F(ScriptedTest, AnUnknownControlIsReportedAndTheOtherActionsStillRun) {
  load_options();
  // Both actions are in the last entry, so they run in one turn: the first is reported, the second
  // ticks Sound, and the dialog is then cancelled for want of steps.
  plan = {{press(0x99), press(sound_id)}};
  CaptureStdout();
  EXPECT_EQ(t.open_dialog(options_id), 2u);
  EXPECT_EQ(GetCapturedStdout(),
            "dialog \"Options\":\n"
            "  Sound [ ]\n"
            "  OK (button)\n"
            "the dialog has no control 0x99\n"
            "dialog \"Options\":\n"
            "  Sound [x]\n"
            "  OK (button)\n"
            "the script ended with dialog 0x65 open, which answers Cancel\n"
            "dialog 0x65 closed with 2\n");
}

TEST_F(ScriptedTest, SlidesAndLinesActOnlyOnEnabledControlsOfTheirKind) {
  constexpr u32 lbs_notify = 1;
  t.load({{options_id, dialog_spec(u"Setup", {item(slider_class, u"", 0x30, style::child, 10),
                                              item(slider_class, u"", 0x31, style::child | style::disabled, 30),
                                              item(list_class, u"", 0x40, style::child, 50),
                                              item(list_class, u"", 0x41, style::child | lbs_notify, 80),
                                              item(button_class, u"OK", ok_id, style::push, 110)})}});
  t.on_message = [](DialogHarness& h, const ProcedureCall& call) {
    if (call.message != wm_initdialog) return;
    // Four bytes take in the terminating zero.
    std::memcpy(h.c.memory + 0x300000, "map", 4);
    // Each list gets the same line twice, so 0 and 1 are the valid indexes and 2 is the first one
    // past the end.
    for (u32 id : {0x40u, 0x41u})
      for (int i = 0; i < 2; ++i) h.call("SendDlgItemMessageA", {call.window, id, 0x180, 0, 0x300000});
  };
  plan = {{{dialog_action_slide, 0x30, 0xFFFFFFFF0000002Au},  // the low 32 bits: 42
           {dialog_action_slide, 0x31, 20},                   // disabled
           {dialog_action_slide, 0x40, 20},                   // not a slider
           {dialog_action_line, 0x40, 1},                     // no LBS_NOTIFY: no message
           {dialog_action_line, 0x41, 2},                     // past the last line
           {dialog_action_line, 0x41, 0x100000000u},          // far past it
           {dialog_action_line, 0x30, 0},                     // not a list box
           {dialog_action_line, 0x41, 1},
           press(0x40),    // a list box takes no clicks
           {7, 0x30, 3}},  // no such kind
          {}};
  CaptureStdout();
  t.open_dialog(options_id);
  EXPECT_EQ(GetCapturedStdout(),
            "dialog \"Setup\":\n"
            "  : 0 of 0 to 100\n"
            "  : 0 of 0 to 100 greyed\n"
            "  map\n"
            "  map\n"
            "  map\n"
            "  map\n"
            "  OK (button)\n"
            "dialog \"Setup\":\n"
            "  : 42 of 0 to 100\n"
            "  : 0 of 0 to 100 greyed\n"
            "  map\n"
            "  map (selected)\n"
            "  map\n"
            "  map (selected)\n"
            "  OK (button)\n"
            "the script ended with dialog 0x65 open, which answers Cancel\n"
            "dialog 0x65 closed with 2\n");
  // The slide sends two scroll messages carrying the slider's handle, 0x208. In 0x10041 the low
  // half is the control id 0x41 and the high half the notification code 1; 0x214 is the fourth
  // control, 0x208 + 3 * 4. List 0x40 changed its selection without a message.
  EXPECT_EQ(t.calls_seen, (std::vector<ProcedureCall>{{0x204, wm_initdialog, 0x208, 0},
                                                      {0x204, wm_hscroll, 1, 0x208},
                                                      {0x204, wm_hscroll, 8, 0x208},
                                                      {0x204, wm_command, 0x10041, 0x214}}));
}

TEST_F(ScriptedTest, ANestedDialogTakesTheActionsWhileItIsOpen) {
  constexpr u32 setup_id = 0x40;
  constexpr u32 inner_id = 0x66;
  t.load({{options_id, dialog_spec(u"Outer", {item(button_class, u"Setup", setup_id, style::push)})},
          {inner_id, dialog_spec(u"Inner", {item(button_class, u"OK", ok_id, style::push)})}});
  u32 inner_result = 0;
  t.on_message = [&](DialogHarness& h, const ProcedureCall& call) {
    if (call.message != wm_command) return;
    // The inner dialog runs its own turns inside the outer one's message handler, so the plan's
    // second entry is queued while Inner is the innermost.
    if (call.w_param == setup_id) inner_result = h.open_dialog(inner_id);
    if (call.w_param == ok_id) h.end_dialog(call.window, 0x33);
  };
  // The second entry is used up by the inner dialog and ends the script. When control returns to
  // Outer no steps are left, so it answers Cancel, 2, while Inner has already returned its own
  // result.
  plan = {{press(setup_id)}, {press(ok_id)}};
  CaptureStdout();
  EXPECT_EQ(t.open_dialog(options_id), 2u);
  EXPECT_EQ(GetCapturedStdout(),
            "dialog \"Outer\":\n"
            "  Setup (button)\n"
            "dialog \"Inner\":\n"
            "  OK (button)\n"
            "dialog 0x66 closed with 51\n"
            "the script ended with dialog 0x65 open, which answers Cancel\n"
            "dialog 0x65 closed with 2\n");
  EXPECT_EQ(inner_result, 0x33u);
  // Outer is pictured once, as nothing in it changed while Inner was open.
  EXPECT_EQ(t.pictures, (std::vector<std::string>{"dialog-65", "dialog-66"}));
}

}  // namespace
}  // namespace recomp
