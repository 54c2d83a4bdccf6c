/*
 * Checks how the controls of an open dialog answer window messages, user32 calls, and the player's
 * clicks and slider moves. The fixture puts a dialog straight into the machine's list of open
 * dialogs, so no template is read and no WM_INITDIALOG is sent. The tests then act through a
 * control's handle, id or index and look at the returned value, the control's own fields and the
 * calls recorded from the dialog procedure. Steps inside a test depend on their order, because
 * later ones work on the state that earlier ones left.
 */
#include "host/dialog_box/dialog_controls.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "dialog_test_support.h"
#include "host/user32/windows/open_dialogs.h"

namespace recomp {
namespace {

using testing::DialogHarness;
using testing::ProcedureCall;
using testing::wm_command;
using testing::wm_hscroll;
using ::testing::internal::CaptureStdout;
using ::testing::internal::GetCapturedStdout;

constexpr u32 dialog_handle = 0x300;
// Guest address where put() writes unless told otherwise. The list box test reads its output at
// 0x310000, well clear of the input string.
constexpr u32 text_area = 0x00300000;

const ControlKind push = button_kind(ButtonKind::Push);
const ControlKind auto_check = button_kind(ButtonKind::Check, true);
// With false, a click is reported but the check mark is left to the dialog procedure; with true,
// the button changes its own mark.
const ControlKind plain_check = button_kind(ButtonKind::Check, false);
const ControlKind auto_radio = button_kind(ButtonKind::Radio, true);
const ControlKind frame = button_kind(ButtonKind::Frame);

// The handle isn't set here; open() numbers the controls once it has the whole list.
DialogControl control(ControlKind kind, u32 id, std::string text = "", u32 style = testing::style::child) {
  DialogControl c;
  c.kind = kind;
  c.id = id;
  c.text = std::move(text);
  c.style = style;
  return c;
}
// Works on its own copy, so a control passed in by name stays as it was.
DialogControl disabled(DialogControl c) {
  c.disabled = true;
  return c;
}

// A dialog already open with these controls, handles from 0x304 on, and the
// recording procedure.
struct ControlsTest : ::testing::Test {
  DialogHarness t;

  // The returned reference points into a vector, so opening another dialog or clearing the list
  // can leave it dangling.
  OpenDialog& open(std::vector<DialogControl> controls, u32 handle = dialog_handle) {
    u32 next = handle + 4;
    // Handles go up in steps of 4 from the dialog's own: for 0x300 the controls get 0x304, 0x308
    // and so on.
    for (DialogControl& c : controls) c.handle = next, next += 4;
    t.machine.open_dialogs.push_back(
        {.title = "Test", .controls = std::move(controls), .handle = handle, .procedure = DialogHarness::procedure});
    return t.machine.open_dialogs.back();
  }
  // Reads the first open dialog, whatever its handle. A test that opens dialogs in a loop must
  // clear the list first, or this would keep giving the first case's controls.
  DialogControl& nth(std::size_t index) { return t.machine.open_dialogs.front().controls[index]; }
  u32 send(std::size_t index, u32 message, u32 w_param = 0, u32 l_param = 0) {
    return handle_control_message(t.c, nth(index).handle, message, w_param, l_param);
  }
  // A string_view needn't end in a zero, so one is added for the guest. Calls without an address
  // overwrite each other's text, so the list box test also shows that lines keep their own copy.
  u32 put(std::string_view text, u32 at = text_area) {
    std::memcpy(t.c.memory + at, text.data(), text.size());
    t.c.memory[at + text.size()] = 0;
    return at;
  }
  std::vector<std::string> lines(std::size_t index) {
    std::vector<std::string> out;
    for (const ListItem& line : nth(index).lines) out.push_back(line.text);
    return out;
  }
};

TEST_F(ControlsTest, ListBoxMessages) {
  open({control(control_kind(ControlType::List), 7)});
  constexpr u32 err = 0xFFFFFFFF;
  EXPECT_EQ(send(0, 0x180, 0, put("b")), 0u);  // LB_ADDSTRING: no sorting
  EXPECT_EQ(send(0, 0x180, 0, put("a")), 1u);
  EXPECT_EQ(send(0, 0x181, 0, put("first")), 0u);  // LB_INSERTSTRING at 0
  EXPECT_EQ(send(0, 0x181, err, put("end")), 3u);  // -1 appends
  EXPECT_EQ(send(0, 0x181, 99, put("past")), 4u);  // past the end appends
  EXPECT_EQ(lines(0), (std::vector<std::string>{"first", "b", "a", "end", "past"}));
  EXPECT_EQ(send(0, 0x18B), 5u);  // LB_GETCOUNT

  // LB_GETTEXT writes 8-bit text; lengths count guest characters.
  EXPECT_EQ(send(0, 0x181, 1, put("Caf\xE9")), 1u);
  // LB_GETTEXTLEN counts the accented letter as one guest byte, giving 4. In UTF-8 the same word
  // would take 5 bytes.
  EXPECT_EQ(send(0, 0x18A, 1), 4u);
  // The filler shows where writing stops: four characters and a zero fill 0x310000 to 0x310004, so
  // the byte at 0x310005 must still be 0x55.
  std::memset(t.c.memory + 0x310000, 0x55, 8);
  EXPECT_EQ(send(0, 0x189, 1, 0x310000), 4u);
  // Both strings are built with an explicit length of 5, because otherwise they would stop at the
  // zero and leave the terminator unchecked.
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(t.c.memory + 0x310000), 5), std::string("Caf\xE9\0", 5));
  EXPECT_EQ(t.c.memory[0x310005], 0x55);
  // There are six lines by now, at 0 to 5, so 6 is the first index out of range.
  EXPECT_EQ(send(0, 0x189, 6, 0x310000), err);
  EXPECT_EQ(send(0, 0x18A, 6), err);

  // Selection.
  EXPECT_EQ(send(0, 0x188), err);  // none at first
  EXPECT_EQ(send(0, 0x186, 2), 2u);
  EXPECT_EQ(send(0, 0x188), 2u);
  // Clearing returns the same value as an error would, so the field has to be looked at to see
  // that it worked.
  EXPECT_EQ(send(0, 0x186, err), err);  // LB_SETCURSEL -1 clears
  EXPECT_EQ(nth(0).selection, std::nullopt);
  EXPECT_EQ(send(0, 0x186, 4), 4u);
  EXPECT_EQ(send(0, 0x182, 0), 5u);  // deleting another line still clears the selection
  EXPECT_EQ(nth(0).selection, std::nullopt);
  EXPECT_EQ(send(0, 0x186, 1), 1u);
  // Five lines remain, at 0 to 4, so index 5 must fail without touching the selection.
  EXPECT_EQ(send(0, 0x182, 5), err);  // out of range: nothing changes
  EXPECT_EQ(nth(0).selection, 1u);

  // Item data.
  EXPECT_EQ(send(0, 0x199, 1), 0u);
  // LB_SETITEMDATA takes the line in wParam and the value in lParam. A line that was given no data
  // reads back 0.
  EXPECT_EQ(send(0, 0x19A, 1, 0xCAFE), 0u);
  EXPECT_EQ(send(0, 0x199, 1), 0xCAFEu);
  EXPECT_EQ(send(0, 0x19A, 5, 1), err);
  EXPECT_EQ(send(0, 0x199, 5), err);

  EXPECT_EQ(send(0, 0x192, 3, 0), 1u);  // LB_SETTABSTOPS
  EXPECT_EQ(send(0, 0x184), 0u);        // LB_RESETCONTENT
  EXPECT_EQ(send(0, 0x18B), 0u);
  EXPECT_EQ(nth(0).selection, std::nullopt);
}

TEST_F(ControlsTest, ButtonMessagesAndTextForEveryKind) {
  open({control(auto_check, 1, "Sound"), control(control_kind(ControlType::Slider), 2)});
  EXPECT_EQ(send(0, 0xF1, 1), 0u);  // BM_SETCHECK
  EXPECT_EQ(send(0, 0xF0), 1u);
  EXPECT_EQ(send(0, 0xF2), 1u);
  // The state is the value's low two bits, and only 1 means checked: 2 gives 2, which clears,
  // while 5 & 3 = 1 checks.
  EXPECT_EQ(send(0, 0xF1, 2), 0u);  // BST_INDETERMINATE clears
  EXPECT_EQ(send(0, 0xF0), 0u);
  EXPECT_EQ(send(0, 0xF1, 5), 0u);  // only the low two bits count
  EXPECT_TRUE(nth(0).checked);
  // BM_SETSTATE and BM_SETSTYLE are answered with 0, and the check mark set above must survive
  // both.
  EXPECT_EQ(send(0, 0xF3, 1), 0u);
  EXPECT_EQ(send(0, 0xF4, 1), 0u);
  EXPECT_TRUE(nth(0).checked);

  EXPECT_EQ(send(1, 0x0C, 0, put("Volume")), 1u);  // WM_SETTEXT on any kind
  EXPECT_EQ(nth(1).text, "Volume");
  EXPECT_EQ(send(1, 0x30, 1, 1), 0u);  // WM_SETFONT
}

TEST_F(ControlsTest, SliderMessages) {
  open({control(control_kind(ControlType::Slider), 1)});
  // The low word is the minimum and the high word the maximum, both signed: 0xFFF6 is -10 and
  // 0x0064 is 100. Without sign extension the minimum would be 65526.
  EXPECT_EQ(send(0, 0x406, 0, 0x0064FFF6), 0u);  // TBM_SETRANGE: -10 to 100
  EXPECT_EQ(send(0, 0x401), static_cast<u32>(-10));
  EXPECT_EQ(send(0, 0x402), 100u);
  EXPECT_EQ(send(0, 0x405, 1, 200), 0u);  // TBM_SETPOS clamps
  EXPECT_EQ(send(0, 0x400), 100u);
  EXPECT_EQ(send(0, 0x405, 1, static_cast<u32>(-50)), 0u);
  EXPECT_EQ(send(0, 0x400), static_cast<u32>(-10));
  EXPECT_EQ(send(0, 0x405, 1, 40), 0u);
  // Changing one end doesn't pull the position in: it stays at 40 with a maximum of 20. Setting
  // both ends at once does, as the last range below shows.
  EXPECT_EQ(send(0, 0x408, 1, 20), 0u);  // TBM_SETRANGEMAX below the position leaves it
  EXPECT_EQ(send(0, 0x400), 40u);
  EXPECT_EQ(send(0, 0x407, 1, 50), 0u);  // TBM_SETRANGEMIN likewise
  EXPECT_EQ(nth(0).slider_min, 50);
  EXPECT_EQ(nth(0).slider_pos, 40);
  // A range set upside down holds the position at the minimum.
  EXPECT_EQ(send(0, 0x406, 0, 0x00050014), 0u);  // 20 to 5
  // The position was 40. Limiting it to the maximum first gives 5, and raising that to the minimum
  // gives 20, so the minimum has to be applied last. std::clamp can't be used with such a range,
  // since its bounds must be in order.
  EXPECT_EQ(nth(0).slider_pos, 20);
  // Other track-bar messages are taken silently.
  CaptureStdout();
  EXPECT_EQ(send(0, 0x410, 1, 1), 0u);
  EXPECT_EQ(GetCapturedStdout(), "");
}

TEST_F(ControlsTest, UnknownMessagesArePrintedAndAnswered0) {
  // One control for each form of the printed description: a push button, a kind that isn't a
  // button, and a check box that shows its own flag.
  open({control(push, 1, "OK"), control(control_kind(ControlType::Slider), 2), control(plain_check, 3)});
  CaptureStdout();
  EXPECT_EQ(send(0, 0x0D, 0x10, 0x300000), 0u);  // WM_GETTEXT
  EXPECT_EQ(send(0, 0x400), 0u);                 // a track-bar message to a button
  EXPECT_EQ(send(1, 0x180, 0, put("x")), 0u);    // a list message to a slider
  EXPECT_EQ(send(2, 0x421, 1, 2), 0u);
  // The dialog's own handle and unknown handles give 0 without a word.
  EXPECT_EQ(handle_control_message(t.c, dialog_handle, 0x0D, 0, 0), 0u);
  EXPECT_EQ(handle_control_message(t.c, 0x999, 0xF0, 0, 0), 0u);
  // The whole output is compared, so this checks the order of the lines and also that the two
  // calls with other handles printed nothing. The 0x300000 is the address put() returned.
  EXPECT_EQ(GetCapturedStdout(),
            "a Button(Push) control was sent message 0xd (0x10, 0x300000), which isn't known\n"
            "a Button(Push) control was sent message 0x400 (0x0, 0x0), which isn't known\n"
            "a Slider control was sent message 0x180 (0x0, 0x300000), which isn't known\n"
            "a Button(Check { own: false }) control was sent message 0x421 (0x1, 0x2), which isn't known\n");
  // The refused LB_ADDSTRING must not leave a line behind in the slider.
  EXPECT_TRUE(nth(1).lines.empty());
}

TEST_F(ControlsTest, DialogItemFunctions) {
  // Control text is kept as UTF-8, so the accented letter here is two bytes.
  open({control(control_kind(ControlType::Edit), 0x1234, "Hello"), control(push, 2, "Caf\xC3\xA9 au lait")});
  const u32 edit = nth(0).handle;
  EXPECT_EQ(t.call("GetDlgItem", {dialog_handle, 0x1234}), edit);
  EXPECT_EQ(t.call("GetDlgItem", {dialog_handle, 0xABCD1234}), edit);  // the low 16 bits count
  EXPECT_EQ(t.call("GetDlgItem", {dialog_handle, 0x99}), 0u);
  EXPECT_EQ(t.call("GetDlgItem", {0x999, 0x1234}), 0u);

  // GetDlgItemTextA: at most cchMax - 1 bytes and a zero; non-ASCII left out.
  std::memset(t.c.memory + text_area, 0x55, 16);
  // A size of 4 leaves room for three characters and the zero. The result counts the characters
  // alone, and the filler in the fifth byte must survive.
  EXPECT_EQ(t.call("GetDlgItemTextA", {dialog_handle, 0x1234, text_area, 4}), 3u);
  EXPECT_EQ(std::memcmp(t.c.memory + text_area, "Hel\0\x55", 5), 0);
  // Both bytes of the accented letter are dropped, which leaves 11 characters. LB_GETTEXT differs:
  // it writes the letter as one byte.
  EXPECT_EQ(t.call("GetDlgItemTextA", {dialog_handle, 2, text_area, 64}), 11u);
  EXPECT_STREQ(reinterpret_cast<const char*>(t.c.memory + text_area), "Caf au lait");
  // One look at the buffer covers the next two calls: a size of 0 has no room even for the closing
  // zero, and a missing control writes nothing.
  std::memset(t.c.memory + text_area, 0x55, 16);
  EXPECT_EQ(t.call("GetDlgItemTextA", {dialog_handle, 2, text_area, 0}), 0u);
  EXPECT_EQ(t.call("GetDlgItemTextA", {dialog_handle, 9, text_area, 16}), 0u);
  EXPECT_EQ(t.c.memory[text_area], 0x55);

  EXPECT_EQ(t.call("SetDlgItemTextA", {dialog_handle, 0x1234, put("42")}), 1u);
  EXPECT_EQ(nth(0).text, "42");
  EXPECT_EQ(t.call("SetDlgItemTextA", {dialog_handle, 9, put("x")}), 0u);
  EXPECT_EQ(t.call("SetDlgItemTextA", {0x999, 0x1234, put("x")}), 0u);
  // Neither a wrong id nor a wrong dialog may change the text set before.
  EXPECT_EQ(nth(0).text, "42");

  // SendDlgItemMessageA finds the control by id.
  EXPECT_EQ(t.call("SendDlgItemMessageA", {dialog_handle, 0x1234, 0x0C, 0, put("7")}), 1u);
  EXPECT_EQ(nth(0).text, "7");
  EXPECT_EQ(t.call("SendDlgItemMessageA", {dialog_handle, 9, 0x0C, 0, put("8")}), 0u);
}

TEST_F(ControlsTest, CheckRadioButtonSetsEveryControlInTheRange) {
  // Ids 10 to 12 are the range used below and 13 lies just past it. The button to be checked is a
  // push button, to show that the kind isn't looked at.
  open({control(auto_radio, 10), control(auto_radio, 11), control(push, 12), control(auto_radio, 13)});
  nth(0).checked = true;
  nth(3).checked = true;
  EXPECT_EQ(t.call("CheckRadioButton", {dialog_handle, 10, 12, 12}), 1u);
  EXPECT_FALSE(nth(0).checked);
  EXPECT_FALSE(nth(1).checked);
  EXPECT_TRUE(nth(2).checked);  // whatever its kind
  EXPECT_TRUE(nth(3).checked);  // outside the range
  // With a valid dialog this would move the mark to id 10, so the push button staying checked
  // shows that nothing was done.
  EXPECT_EQ(t.call("CheckRadioButton", {0x999, 10, 13, 10}), 0u);
  EXPECT_TRUE(nth(2).checked);
  // Unlike a click, this call changes the marks without telling the dialog procedure.
  EXPECT_TRUE(t.calls_seen.empty());
}

TEST_F(ControlsTest, ClickingControls) {
  struct Case {
    const char* name;
    DialogControl control;
    bool sends;
    bool checked_after;
  };
  DialogControl hidden = control(push, 5);
  hidden.hidden = true;
  // Each row expects 5 in wParam. The first has id 0x10005 because the low word of WM_COMMAND
  // holds the id and the high word the notification code, so the upper bits must be cut off.
  const Case cases[] = {
      {"push", control(push, 0x10005), true, false},
      {"auto check box", control(auto_check, 5), true, true},
      {"check box that the procedure sets", control(plain_check, 5), true, false},
      {"group box", control(frame, 5), true, false},
      {"other", control(control_kind(ControlType::Other), 5), true, false},
      {"disabled push", disabled(control(push, 5)), false, false},
      {"hidden push", hidden, false, false},
      {"static text", control(control_kind(ControlType::Words), 5), false, false},
      {"edit", control(control_kind(ControlType::Edit), 5), false, false},
      {"list", control(control_kind(ControlType::List), 5), false, false},
      {"slider", control(control_kind(ControlType::Slider), 5), false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Without this the dialogs of earlier cases would stay open under the same handle, and nth()
    // would read the first of them.
    t.machine.open_dialogs.clear();
    t.calls_seen.clear();
    open({c.control});
    click_dialog_control(t.c, dialog_handle, 0);
    std::vector<ProcedureCall> expected;
    if (c.sends) expected.push_back({dialog_handle, wm_command, 5, nth(0).handle});
    EXPECT_EQ(t.calls_seen, expected);
    EXPECT_EQ(nth(0).checked, c.checked_after);
  }
  // The last case, the slider, sends nothing, so calls_seen is still empty here. A case that
  // sends, if placed last, would make the check below fail.
  click_dialog_control(t.c, dialog_handle, 1);  // no such control
  click_dialog_control(t.c, 0x999, 0);
  EXPECT_TRUE(t.calls_seen.empty());
}

TEST_F(ControlsTest, AnAutomaticRadioButtonClearsItsGroupOnly) {
  using testing::style::group;
  // WS_GROUP starts a group that runs up to the next control with that style: here controls 0 to
  // 3, then 4 and 5.
  open({control(auto_radio, 1, "", testing::style::child | group), control(auto_radio, 2), control(auto_check, 3),
        control(auto_radio, 4), control(auto_radio, 5, "", testing::style::child | group), control(auto_radio, 6)});
  for (std::size_t i : {0u, 2u, 4u, 5u}) nth(i).checked = true;
  click_dialog_control(t.c, dialog_handle, 3);
  // One WM_COMMAND is expected, for the clicked button; clearing the other radio button in its
  // group sends nothing.
  EXPECT_EQ(t.calls_seen, (std::vector<ProcedureCall>{{dialog_handle, wm_command, 4, nth(3).handle}}));
  std::vector<bool> checked;
  for (const DialogControl& c : t.machine.open_dialogs[0].controls) checked.push_back(c.checked);
  // The check box in the group is left alone; the next group is untouched.
  EXPECT_EQ(checked, (std::vector<bool>{false, false, true, true, true, true}));

  // Without any WS_GROUP the group is the whole dialog.
  std::vector<DialogControl> plain = {control(auto_radio, 1), control(auto_radio, 2)};
  plain[0].checked = true;
  // Works on a bare list of controls, so no dialog has to be open and no message is sent.
  select_radio_in_group(plain, 1);
  EXPECT_FALSE(plain[0].checked);
  EXPECT_TRUE(plain[1].checked);
  select_radio_in_group(plain, 7);  // out of range: nothing
  EXPECT_TRUE(plain[1].checked);
}

TEST_F(ControlsTest, SteppingARadioChoice) {
  struct Case {
    const char* name;
    std::vector<int> checked;
    std::vector<int> disabled;
    i32 step;
    bool wrap;
    int clicked;  // -1: none
  };
  // The start is the checked button, and disabled ones are passed over: from 0 with 1 disabled, a
  // step forward lands on 2. With none checked, a step enters at the near end, 0 going forward or
  // 2 going back, even without wrapping. When the others are disabled, wrapping comes back round
  // to the same button and clicks it.
  const Case cases[] = {
      {"back from the first without wrapping", {0}, {}, -1, false, -1},
      {"forward", {0}, {}, 1, false, 1},
      {"forward past the end without wrapping", {2}, {}, 1, false, -1},
      {"forward past the end, wrapping", {2}, {}, 1, true, 0},
      {"back from the first, wrapping", {0}, {}, -1, true, 2},
      {"over a disabled button", {0}, {1}, 1, false, 2},
      {"none checked, forward", {}, {}, 1, false, 0},
      {"none checked, back", {}, {}, -1, false, 2},
      {"all others disabled, wrapping", {1}, {0, 2}, 1, true, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    t.machine.open_dialogs.clear();
    t.calls_seen.clear();
    open({control(auto_radio, 0x20), control(auto_radio, 0x21), control(auto_radio, 0x22)});
    for (int i : c.checked) nth(i).checked = true;
    for (int i : c.disabled) nth(i).disabled = true;
    // These are positions among the dialog's controls, not ids.
    const std::vector<std::size_t> group = {0, 1, 2};
    step_radio_choice(t.c, dialog_handle, group, c.step, c.wrap);
    if (c.clicked < 0) {
      EXPECT_TRUE(t.calls_seen.empty());
    } else {
      // Stops the test here if there was no call, because the next line reads the first one.
      ASSERT_EQ(t.calls_seen.size(), 1u);
      EXPECT_EQ(t.calls_seen[0].w_param, 0x20u + c.clicked);
      EXPECT_TRUE(nth(c.clicked).checked);
    }
  }
  // The last case left one call recorded, so the count is compared instead of expecting an empty
  // list.
  const std::size_t calls_before = t.calls_seen.size();
  step_radio_choice(t.c, dialog_handle, {}, 1, true);  // an empty group
  EXPECT_EQ(t.calls_seen.size(), calls_before);
}

TEST_F(ControlsTest, MovingASlider) {
  // TBS_VERT makes the slider report through WM_VSCROLL instead of WM_HSCROLL.
  DialogControl vertical = control(control_kind(ControlType::Slider), 9, "", testing::style::child | tbs_vert);
  open({control(control_kind(ControlType::Slider), 8), vertical});
  const u32 first = nth(0).handle, second = nth(1).handle;
  set_slider_position(t.c, dialog_handle, 0, 0);  // where it is: nothing
  EXPECT_TRUE(t.calls_seen.empty());
  set_slider_position(t.c, dialog_handle, 0, 30);
  set_slider_position(t.c, dialog_handle, 0, 500);  // held to 100
  // Set directly, so no call is recorded and the next move has somewhere to go down from.
  nth(1).slider_pos = 50;
  set_slider_position(t.c, dialog_handle, 1, -3);  // held to 0
  // A move sends one line code and then the end code, however far it went: 0 to 30 and 30 to 100
  // look alike. The code follows the direction, 1 for up and 0 for down, and lParam is the
  // slider's handle.
  EXPECT_EQ(t.calls_seen, (std::vector<ProcedureCall>{
                              {dialog_handle, wm_hscroll, 1, first},  // SB_LINEDOWN
                              {dialog_handle, wm_hscroll, 8, first},  // SB_ENDSCROLL
                              {dialog_handle, wm_hscroll, 1, first},
                              {dialog_handle, wm_hscroll, 8, first},
                              {dialog_handle, 0x115, 0, second},  // WM_VSCROLL, SB_LINEUP
                              {dialog_handle, 0x115, 8, second},
                          }));
  EXPECT_EQ(nth(0).slider_pos, 100);
  EXPECT_EQ(nth(1).slider_pos, 0);
}

TEST_F(ControlsTest, NothingIsSentToAnEndedDialog) {
  OpenDialog& dialog = open({control(auto_check, 5)});
  // The dialog is still in the list of open dialogs, so the click finds its control; the flag
  // alone holds back the message.
  dialog.ended = true;
  click_dialog_control(t.c, dialog_handle, 0);
  EXPECT_TRUE(nth(0).checked);  // the control still changes
  EXPECT_TRUE(t.calls_seen.empty());
}

}  // namespace
}  // namespace recomp
