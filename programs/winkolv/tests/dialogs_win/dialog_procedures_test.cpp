// The dialog procedures driven with the messages a modal box sends them,
// against recording stand-ins of the dialog imports and a small model of the
// box's controls (slider positions, check marks, the list's lines).
#include "dialogs_win/dialog_procedures.h"

#include <map>
#include <vector>

#include "../shell/shell_fixture.h"
#include "panic_message.h"

namespace kolv::testing {
namespace {

// These handles only have to differ from one another and from the control handles, so that an
// assertion can tell which window or cursor a call was given.
constexpr u32 dialog = 0x6000, cursor = 0x5150, main_window_handle = 0x4440;
constexpr u32 set_cursor = 0x20, init_dialog = 0x110, command = 0x111, hscroll = 0x114;
constexpr u32 control_handle_base = 0x7000;
constexpr u32 gcl_hcursor = 0xFFFFFFF4u;

u32 handle_of(u32 id) { return control_handle_base + id; }

class DialogProcTest : public ShellTest {
 protected:
  // The number after each import name is its argument count, and a lambda supplies the answer
  // where a procedure or a test depends on one. An import without a lambda is merely recorded.
  DialogProcTest() {
    put(t.c, L::GameCursorHandle, cursor);
    put(t.c, L::MainWindowHandle, main_window_handle);
    stub_import(L::import_SetCursor, "SetCursor", 1);
    stub_import(L::import_GetDlgItem, "GetDlgItem", 2, [this](CpuState& c) { c.eax = handle_of(arg(1)); });
    stub_import(L::import_SetClassLongA, "SetClassLongA", 3);
    stub_import(L::import_EndDialog, "EndDialog", 2, [](CpuState& c) { c.eax = 1; });
    stub_import(L::import_SetDlgItemTextA, "SetDlgItemTextA", 3,
                [this](CpuState& c) { shown_text = recomp::read_guest_string(c, arg(2)); });
    // Each button from the first to the last id is rewritten, so a chosen id outside that range
    // leaves the whole group unchecked: 1100 to 1101 with 1105 clears both.
    stub_import(L::import_CheckRadioButton, "CheckRadioButton", 4, [this](CpuState&) {
      for (u32 id = arg(1); id <= arg(2); ++id) checks[id] = id == arg(3);
    });
    stub_import(L::import_ShowWindow, "ShowWindow", 2);
    // Index -12 asks GetWindowLongA for a control's id and SetClassLongA for the class cursor,
    // which is why the cursor constant serves here too. Any other index answers 0.
    stub_import(L::import_GetWindowLongA, "GetWindowLongA", 2,
                [this](CpuState& c) { c.eax = arg(1) == gcl_hcursor ? arg(0) - control_handle_base : 0; });
    // The low word, 8, is the horizontal base unit and the high word, 16, the vertical one.
    stub_import(L::import_GetDialogBaseUnits, "GetDialogBaseUnits", 0, [](CpuState& c) { c.eax = 0x100008; });
    // Messages not listed here, such as the 0x406 sent when a box opens, are recorded and answered
    // with 0 but change nothing in the model. A slider or box never set before reads as 0 or
    // unchecked, because the map creates the entry on lookup.
    stub_import(L::import_SendDlgItemMessageA, "SendDlgItemMessageA", 5, [this](CpuState& c) {
      const u32 id = arg(1), message = arg(2);
      c.eax = 0;
      if (message == 0x400) c.eax = sliders[id];
      if (message == 0x405) sliders[id] = arg(4);
      if (message == 0xF0 || message == 0xF2) c.eax = checks[id] ? 1 : 0;
      // Just the two lowest bits of wParam decide, and only the value 1 checks the box; 0 and 2
      // both leave it unchecked.
      if (message == 0xF1) checks[id] = (arg(3) & 3) == 1;
    });
    // The target window isn't looked at, so list messages and the repaint request arrive here
    // alike and the tests have to check the handle themselves.
    stub_import(L::import_SendMessageA, "SendMessageA", 4, [this](CpuState& c) {
      const u32 message = arg(1), w = arg(2);
      c.eax = 0;
      if (message == 0x182) {
        // An index past the end deletes nothing and answers 0xFFFFFFFF. With 20 lines, index 20
        // fails, while index 19 succeeds and answers 19, the number of lines left.
        c.eax = 0xFFFFFFFFu;
        if (w < lines.size()) {
          lines.erase(lines.begin() + w);
          c.eax = static_cast<u32>(lines.size());
        }
      }
      if (message == 0x188) c.eax = selection;
      if (message == 0x189) {
        // The text carries the index, so a test can tell from shown_text which entry was asked
        // for. The answer 7 is the length of "entry " plus one digit.
        recomp::write_guest_string(c, arg(3), "entry " + std::to_string(w));
        c.eax = 7;
      }
      if (message == 0x192) {
        // Four stops are read whatever count the caller passed in wParam; the opening test of the
        // list checks that count separately. The values are appended, so a second opening would
        // add four more.
        for (u32 i = 0; i < 4; ++i) tab_stops.push_back(rd32(c, arg(3) + 4 * i));
        c.eax = 1;
      }
    });
  }
  // Argument n (0 is the first) of the stub call being answered.
  u32 arg(unsigned n) const { return t.calls().back().arguments[n]; }

  // Sends one message as the box would and returns the procedure's answer. The calls are forgotten
  // first, so trace and calls_to afterwards describe this message alone; copy what you need before
  // sending the next one.
  u32 send(recomp::Routine procedure, u32 message, u32 w = 0, u32 l = 0) {
    t.forget_calls();
    // Under stdcall the callee must preserve ebx, esi, edi and ebp. Each gets its own marker
    // value, so a register that was lost or swapped with another shows up below.
    t.c.ebx = 0xB0B0;
    t.c.esi = 0x5151;
    t.c.edi = 0xD1D1;
    t.c.ebp = 0xBEBE;
    const u32 result = call_stdcall(procedure, {dialog, message, w, l});
    EXPECT_EQ(t.c.ebx, 0xB0B0u);
    EXPECT_EQ(t.c.esi, 0x5151u);
    EXPECT_EQ(t.c.edi, 0xD1D1u);
    EXPECT_EQ(t.c.ebp, 0xBEBEu);
    return result;
  }
  // The first four stack dwords of a stub's call (its arguments, as far as
  // it has them).
  std::vector<u32> args_of(const std::string& name, unsigned index = 0) const {
    const std::vector<StubCall> calls = calls_to(name);
    EXPECT_GT(calls.size(), index) << name;
    // The fatal ASSERT macros can't be used in a function that returns a value, so the failure is
    // recorded above and four zeros are returned, which keeps a caller's index from 0 to 3 within
    // range.
    if (calls.size() <= index) return std::vector<u32>(4);
    // SendDlgItemMessageA has a fifth argument that doesn't fit here; tests that need it read
    // arguments[4] from calls_to.
    return {calls[index].arguments, calls[index].arguments + 4};
  }
  // The repaint request and the EndDialog result of a closing box.
  void expect_closed_with(u32 result) {
    // A failing ASSERT leaves this helper but not the test that called it.
    ASSERT_EQ(calls_to("EndDialog").size(), 1u);
    EXPECT_EQ(calls_to("EndDialog")[0].arguments[0], dialog);
    EXPECT_EQ(calls_to("EndDialog")[0].arguments[1], result);
    // The repaint is taken to be the last SendMessageA of the message, so list traffic before it
    // doesn't disturb the check. Where it stands relative to EndDialog and the other calls is left
    // to the trace checks.
    const std::vector<StubCall> sends = calls_to("SendMessageA");
    ASSERT_FALSE(sends.empty());
    EXPECT_EQ(sends.back().arguments[0], main_window_handle);
    EXPECT_EQ(sends.back().arguments[1], 15u);
  }
  // A two-level case table: handler addresses, then the bytes of entry
  // numbers (every index `fallback` unless listed).
  void case_table(u32 handlers, unsigned handler_count, u32 bytes, unsigned byte_count, u8 fallback,
                  std::initializer_list<std::pair<u32, u8>> entries) {
    // The handler addresses are merely distinct, 0x10 apart: handler 2 gets 0x40e020.
    for (unsigned i = 0; i < handler_count; ++i) wr32(t.c, handlers + 4 * i, 0x40e000 + 0x10 * i);
    for (unsigned i = 0; i < byte_count; ++i) wr8(t.c, bytes + i, fallback);
    // The listed entries go in after the fallback fill, which would otherwise overwrite them. An
    // index counts from the lowest case value of the table, not from 0.
    for (const auto& [index, entry] : entries) wr8(t.c, bytes + index, entry);
  }

  std::map<u32, u32> sliders;
  std::map<u32, bool> checks;
  std::vector<std::string> lines;
  std::vector<u32> tab_stops;
  // The answer to message 0x188, the list's current index counted from 0. A test sets it to
  // 0xFFFFFFFF for a list with nothing selected.
  u32 selection = 0;
  std::string shown_text;
};

// ---- the notice dialog

TEST_F(DialogProcTest, NoticeAnswersItsFourCases) {
  EXPECT_EQ(send(L::notice_dialog_proc, set_cursor), 1u);
  EXPECT_EQ(trace(), (std::vector<std::string>{"SetCursor"}));
  EXPECT_EQ(args_of("SetCursor")[0], cursor);

  EXPECT_EQ(send(L::notice_dialog_proc, init_dialog), 1u);
  EXPECT_EQ(trace(), (std::vector<std::string>{"GetDlgItem", "SetClassLongA"}));
  // The cursor is set on the window class of control 1021, not on the dialog's own.
  EXPECT_EQ(args_of("GetDlgItem")[1], 1021u);
  EXPECT_EQ(args_of("SetClassLongA")[0], handle_of(1021));
  EXPECT_EQ(args_of("SetClassLongA")[1], gcl_hcursor);
  EXPECT_EQ(args_of("SetClassLongA")[2], cursor);

  // Only the low word of wParam names the control.
  EXPECT_EQ(send(L::notice_dialog_proc, command, 0x30000 | 1021, handle_of(1021)), 1u);
  // The box is ended before the main window is asked to repaint.
  EXPECT_EQ(trace(), (std::vector<std::string>{"EndDialog", "SendMessageA"}));
  expect_closed_with(1);
  EXPECT_EQ(calls_to("SendMessageA")[0].arguments[2], 0u);

  // None of these may call an import. The pair 0x113 with 1021 shows that the button's id counts
  // only under the command message.
  for (const auto& [message, w] : std::initializer_list<std::pair<u32, u32>>{
           {command, 2}, {command, 1022}, {command, 0}, {0x113, 1021}, {0x10, 0}}) {
    EXPECT_EQ(send(L::notice_dialog_proc, message, w), 0u) << message << " " << w;
    EXPECT_TRUE(t.calls().empty());
  }
}

// ---- the network level choice

class LevelChoiceTest : public DialogProcTest {
 protected:
  LevelChoiceTest() {
    // The 7 answered here is what opening must store as the choice. Levels from
    // level_at_list_index start at 30, so the two sources can't be confused: index 2 gives 32.
    stub(L::fill_level_list, "fill_level_list", [](CpuState& c) { c.eax = 7; });
    stub(L::level_at_list_index, "level_at_list_index",
         [this](CpuState& c) { c.eax = 30 + t.calls().back().arguments[0]; });
    stub(L::send_network_pair, "send_network_pair", [this](CpuState&) { sent.push_back({arg(0), arg(1)}); });
    stub(L::check_session_incomplete, "check_session_incomplete", [this](CpuState& c) { c.eax = incomplete; });
    stub(L::store_agreed_level, "store_agreed_level",
         [](CpuState& c) { put(c, L::AgreedLevel, get(c, L::NetworkChoice)); });
  }
  // Brings the box to its opened state, with NetworkChoice and AgreedLevel both 7, and drops the
  // pair {7, 0} sent on the way, so that a test sees just its own pairs.
  void open() {
    ASSERT_EQ(send(L::level_choice_dialog_proc, init_dialog), 1u);
    sent.clear();
  }
  // send doesn't clear this list as it does the recorded calls, so pairs pile up over several
  // messages until a test clears them.
  std::vector<std::pair<u32, u32>> sent;
  // The answer of check_session_incomplete: 0 lets the start button agree the level, 1 makes it
  // close the box with result 0.
  u32 incomplete = 0;
};

TEST_F(LevelChoiceTest, OpeningSelectsTheFirstEntryAndSendsItProvisionally) {
  EXPECT_EQ(send(L::level_choice_dialog_proc, init_dialog), 1u);
  // The order matters: the list must be filled before its first entry can be selected and its text
  // fetched, and the choice must be stored before store_agreed_level copies it.
  EXPECT_EQ(trace(), (std::vector<std::string>{"GetDlgItem", "SetClassLongA", "GetDlgItem", "SetClassLongA",
                                               "GetDlgItem", "fill_level_list", "SendMessageA", "send_network_pair",
                                               "SendMessageA", "SetDlgItemTextA", "store_agreed_level"}));
  EXPECT_EQ(args_of("GetDlgItem", 1)[1], 1021u);
  EXPECT_EQ(get(t.c, L::LevelListHandle), handle_of(1054));
  EXPECT_EQ(get(t.c, L::NetworkChoice), 7u);
  EXPECT_EQ(get(t.c, L::AgreedLevel), 7u);
  // The second number is 0 for a provisional choice, as here and on each selection change, and 1
  // in the pairs that cancel and start send.
  EXPECT_EQ(sent, (std::vector<std::pair<u32, u32>>{{7, 0}}));
  EXPECT_EQ(args_of("SendMessageA", 0), (std::vector<u32>{handle_of(1054), 0x186, 0, 0}));
  EXPECT_EQ(args_of("SendMessageA", 1)[1], 0x189u);
  // The entry's text is fetched into the memory at data_file_path, so opening the box overwrites
  // what was there.
  EXPECT_EQ(args_of("SendMessageA", 1)[3], L::data_file_path);
  EXPECT_EQ(args_of("SetDlgItemTextA")[1], 1112u);
  EXPECT_EQ(shown_text, "entry 0");
}

TEST_F(LevelChoiceTest, EverySelectionChangeIsShownAndSent) {
  open();
  selection = 2;
  // The same selection arrives twice to show that an unchanged choice isn't filtered out: both
  // rounds send {32, 0}.
  for (int again = 0; again < 2; ++again) {
    // The high word, 1, is the notification code, the low word the list's id, and lParam the
    // list's handle.
    EXPECT_EQ(send(L::level_choice_dialog_proc, command, 0x10000 | 1054, handle_of(1054)), 1u);
    EXPECT_EQ(trace(), (std::vector<std::string>{"SendMessageA", "level_at_list_index", "SendMessageA",
                                                 "SetDlgItemTextA", "send_network_pair"}));
  }
  EXPECT_EQ(calls_to("level_at_list_index")[0].arguments[0], 2u);
  EXPECT_EQ(get(t.c, L::NetworkChoice), 32u);
  EXPECT_EQ(shown_text, "entry 2");
  EXPECT_EQ(sent, (std::vector<std::pair<u32, u32>>{{32, 0}, {32, 0}}));
  EXPECT_EQ(get(t.c, L::AgreedLevel), 7u) << "a selection alone agrees nothing";

  // With nothing selected the procedure stops after asking for the index, so the earlier choice of
  // 32 stays and no pair is sent.
  selection = 0xFFFFFFFFu;
  EXPECT_EQ(send(L::level_choice_dialog_proc, command, 0x10000 | 1054, handle_of(1054)), 1u);
  EXPECT_EQ(trace(), (std::vector<std::string>{"SendMessageA"}));
  EXPECT_EQ(get(t.c, L::NetworkChoice), 32u);

  // Another notification of the list, or the selection code from another
  // window, goes on to the id tests, which don't know 1054.
  EXPECT_EQ(send(L::level_choice_dialog_proc, command, 0x40000 | 1054, handle_of(1054)), 0u);
  EXPECT_EQ(send(L::level_choice_dialog_proc, command, 0x10000 | 1054, 0x1234), 0u);
  EXPECT_TRUE(t.calls().empty());
}

TEST_F(LevelChoiceTest, CancelSendsTheCancelCodeAndKeepsTheChoice) {
  open();
  EXPECT_EQ(send(L::level_choice_dialog_proc, command, 1023, handle_of(1023)), 1u);
  // The box is ended first, then the cancel pair goes out, and the repaint request comes last;
  // start sends its pair after the repaint instead.
  EXPECT_EQ(trace(), (std::vector<std::string>{"EndDialog", "send_network_pair", "SendMessageA"}));
  expect_closed_with(0);
  // The code 201 takes the place of a level in the pair.
  EXPECT_EQ(sent, (std::vector<std::pair<u32, u32>>{{201, 1}}));
  EXPECT_EQ(get(t.c, L::NetworkChoice), 7u);
}

TEST_F(LevelChoiceTest, StartAgreesTheLevelOnlyWithTheSessionFull) {
  open();
  // Index 1 gives level 31, which differs from the 7 agreed on opening, so the later check of
  // AgreedLevel proves that start stored it anew. The provisional {31, 0} is cleared away before
  // the button is pressed.
  selection = 1;
  send(L::level_choice_dialog_proc, command, 0x10000 | 1054, handle_of(1054));
  sent.clear();
  EXPECT_EQ(send(L::level_choice_dialog_proc, command, 1072, handle_of(1072)), 1u);
  EXPECT_EQ(trace(), (std::vector<std::string>{"check_session_incomplete", "EndDialog", "SendMessageA",
                                               "send_network_pair", "store_agreed_level"}));
  expect_closed_with(1);
  EXPECT_EQ(sent, (std::vector<std::pair<u32, u32>>{{31, 1}}));
  EXPECT_EQ(get(t.c, L::AgreedLevel), 31u);

  // With the session incomplete the same button still closes the box, but the result is 0, no pair
  // is sent and store_agreed_level isn't called.
  incomplete = 1;
  EXPECT_EQ(send(L::level_choice_dialog_proc, command, 1072, handle_of(1072)), 1u);
  EXPECT_EQ(trace(), (std::vector<std::string>{"check_session_incomplete", "EndDialog", "SendMessageA"}));
  expect_closed_with(0);

  EXPECT_EQ(send(L::level_choice_dialog_proc, set_cursor), 1u);
  // Id 1021 closes some of the other boxes, but has no case in this one.
  EXPECT_EQ(send(L::level_choice_dialog_proc, command, 1021), 0u);
  EXPECT_EQ(send(L::level_choice_dialog_proc, 0x113, 1), 0u);
}

// ---- the two-page list

class ListDialogTest : public DialogProcTest {
 protected:
  ListDialogTest() {
    stub(
        L::fill_list_page, "fill_list_page",
        [this](CpuState& c) {
          const i32 start = get(c, L::ListPageStart);
          for (i32 i = start; i < (start == 0 ? 20 : 35); ++i) lines.push_back("line " + std::to_string(i));
        },
        kept::all);
  }
};

TEST_F(ListDialogTest, OpeningSetsTheTabStopsAndFillsTheFirstPage) {
  put(t.c, L::ListPageStart, 20);
  EXPECT_EQ(send(L::list_dialog_proc, init_dialog), 1u);
  EXPECT_EQ(trace(), (std::vector<std::string>{"GetDlgItem", "SetClassLongA", "GetDlgItem", "SetClassLongA",
                                               "GetDlgItem", "GetDialogBaseUnits", "SendMessageA", "fill_list_page"}));
  EXPECT_EQ(get(t.c, L::ListControlHandle), handle_of(1054));
  EXPECT_EQ(tab_stops, (std::vector<u32>{13, 51, 104, 160}));
  EXPECT_EQ(args_of("SendMessageA")[2], 4u);
  EXPECT_EQ(lines.size(), 20u);
  EXPECT_EQ(lines.front(), "line 0");
}

TEST_F(ListDialogTest, TheSwitchButtonTurnsThePagesAndCloseReturnsOne) {
  send(L::list_dialog_proc, init_dialog);
  EXPECT_EQ(send(L::list_dialog_proc, command, 1022), 1u);
  const std::vector<StubCall> deletes = calls_to("SendMessageA");
  // The deletions run from index 20 down to 0. Going downwards, a deletion never shifts a line
  // still to be deleted. The first page has 20 lines, so index 20 merely fails and the other 20
  // calls empty the list.
  ASSERT_EQ(deletes.size(), 21u);
  for (u32 i = 0; i < 21; ++i) {
    EXPECT_EQ(deletes[i].arguments[1], 0x182u);
    EXPECT_EQ(deletes[i].arguments[2], 20 - i);
  }
  EXPECT_EQ(get(t.c, L::ListPageStart), 20);
  EXPECT_EQ(lines.size(), 15u);
  EXPECT_EQ(lines.front(), "line 20");
  EXPECT_EQ(send(L::list_dialog_proc, command, 1022), 1u);
  EXPECT_EQ(get(t.c, L::ListPageStart), 0);
  // Back on the first page, a count of 20 shows that the 15 lines of the second page were removed
  // first.
  EXPECT_EQ(lines.size(), 20u);
  EXPECT_EQ(lines.front(), "line 0");

  // Anything else, the list's own notifications among it, answers with the cursor.
  EXPECT_EQ(send(L::list_dialog_proc, command, 0x10000 | 1054, handle_of(1054)), 1u);
  EXPECT_EQ(trace(), (std::vector<std::string>{"SetCursor"}));
  EXPECT_EQ(send(L::list_dialog_proc, command, 2), 1u);
  EXPECT_EQ(trace(), (std::vector<std::string>{"SetCursor"}));
  EXPECT_EQ(send(L::list_dialog_proc, 0x113), 0u);

  EXPECT_EQ(send(L::list_dialog_proc, command, 1021), 1u);
  expect_closed_with(1);
}

// ---- the sound and music dialog

class SoundDialogTest : public DialogProcTest {
 protected:
  // Accept is 1022 here, while the option dialogs use 1021 for accept and 1022 for cancel.
  static constexpr u32 accept_id = 1022, cancel_id = 1113;
  SoundDialogTest() {
    // The index is the message minus 0x20: set_cursor gives 0, init_dialog 0xF0, command 0xF1 and
    // hscroll 0xF4, the last of the 245 entries. Entry 4 is the fallback.
    case_table(L::sound_dialog_message_handlers, 5, L::sound_dialog_message_index, 245, 4,
               {{0, 0}, {0xF0, 1}, {0xF1, 2}, {0xF4, 3}});
    command_table(true);
    stub(L::set_midi_volume, "set_midi_volume");
    stub(L::update_music_state, "update_music_state");
    stub(L::pause_or_stop_music, "pause_or_stop_music");
    stub(L::write_setting, "write_setting");
  }
  // The handlers in the order of their lowest ids, as the game's compiler
  // lays them out, or in another order: the procedure goes by the ids.
  void command_table(bool by_lowest_id) {
    // In the second order effects, music, cancel and accept take entries 0 to 3. Handler addresses
    // and entry numbers then no longer hint at the meaning, and the tests must pass all the same.
    const u8 accept = by_lowest_id ? 0 : 3, effects = by_lowest_id ? 1 : 0, music = by_lowest_id ? 2 : 1,
             cancel = by_lowest_id ? 3 : 2;
    // The index is the id minus 1022, so 92 entries reach exactly to the cancel id, 1113.
    case_table(L::sound_dialog_command_handlers, 5, L::sound_dialog_command_index, 92, 4,
               {{accept_id - 1022, accept}, {cancel_id - 1022, cancel}, {1069 - 1022, music}, {1068 - 1022, effects}});
  }
};

TEST_F(SoundDialogTest, OpeningShowsTheLevelsSwitchesAndOption) {
  // Bit 0x100 is the on switch and the low byte the level. 0x7F is 127, and 127 / 8 gives slider
  // position 15. The effects value 0x57 is 87, which gives position 10 with the switch off, hence
  // the unchecked box 1068.
  put(t.c, L::audio_settings, 0x17F);
  put(t.c, L::effects_settings, 0x057);
  // The option is stored the other way round from its box: 0 checks 1089 and 255 clears it.
  put(t.c, L::cue_off_option, u8{0});
  put(t.c, L::midi_volume_supported, 0);
  EXPECT_EQ(send(L::sound_options_dialog_proc, init_dialog), 1u);
  const std::vector<StubCall> items = calls_to("SendDlgItemMessageA");
  ASSERT_EQ(items.size(), 7u);
  // 0xF0000 packs the slider's range, with the lowest position 0 in the low word and the highest,
  // 15, in the high word.
  const std::vector<std::vector<u32>> expected = {
      {1030, 0x406, 0, 0xF0000}, {1030, 0x405, 1, 15}, {1029, 0x406, 0, 0xF0000}, {1029, 0x405, 1, 10},
      {1089, 0xF1, 1, 0},        {1069, 0xF1, 1, 0},   {1068, 0xF1, 0, 0}};
  for (size_t i = 0; i < items.size(); ++i)
    EXPECT_EQ((std::vector<u32>(items[i].arguments + 1, items[i].arguments + 5)), expected[i]) << i;
  EXPECT_EQ(args_of("ShowWindow")[0], handle_of(1030));
  EXPECT_EQ(args_of("ShowWindow")[1], 0u);
  std::vector<u32> cursor_ids;
  for (const StubCall& call : calls_to("GetDlgItem")) cursor_ids.push_back(call.arguments[1]);
  // There are seven lookups but just four class changes, so not every lookup here serves the
  // cursor; the handle passed to ShowWindow comes from one too.
  EXPECT_EQ(cursor_ids, (std::vector<u32>{1030, 1029, 1030, 1021, 1022, 1029, 1030}));
  EXPECT_EQ(calls_to("SetClassLongA").size(), 4u);

  put(t.c, L::midi_volume_supported, 1);
  // The first opening left 1089 checked in the model, so this one must clear the box actively
  // rather than leave it alone.
  put(t.c, L::cue_off_option, u8{255});
  send(L::sound_options_dialog_proc, init_dialog);
  EXPECT_EQ(args_of("ShowWindow")[1], 5u);
  EXPECT_FALSE(checks[1089]);
}

TEST_F(SoundDialogTest, SlidersSetTheLevelInStepsOfEight) {
  put(t.c, L::audio_settings, 0x17F);
  sliders[1030] = 15;
  EXPECT_EQ(send(L::sound_options_dialog_proc, hscroll, 1, handle_of(1030)), 0u);
  // Position 15 times 8 is 0x78. It replaces the whole low byte, while the switch bit 0x100 stays,
  // so a level of 0x7F drops to 0x78 once the slider is touched.
  EXPECT_EQ(get(t.c, L::audio_settings), 0x178u);
  EXPECT_EQ(trace(), (std::vector<std::string>{"GetWindowLongA", "SendDlgItemMessageA", "set_midi_volume"}));
  // The level is scaled up for the volume call: 0x78 << 9 is 0xF000.
  EXPECT_EQ(calls_to("set_midi_volume")[0].arguments[0], 0x78u << 9);

  // The switch bit is clear now. Position 3 still stores level 0x18, ready for when the music is
  // switched on.
  put(t.c, L::audio_settings, 0x07F);
  sliders[1030] = 3;
  send(L::sound_options_dialog_proc, hscroll, 0, handle_of(1030));
  EXPECT_EQ(get(t.c, L::audio_settings), 0x018u);
  EXPECT_TRUE(calls_to("set_midi_volume").empty()) << "no volume while the music is off";

  put(t.c, L::effects_settings, 0x1FF);
  sliders[1029] = 0;
  send(L::sound_options_dialog_proc, hscroll, 0, handle_of(1029));
  // Level 0 doesn't switch the effects off; bit 0x100 stays set.
  EXPECT_EQ(get(t.c, L::effects_settings), 0x100u);
  EXPECT_EQ(get(t.c, L::audio_settings), 0x018u);
}

TEST_F(SoundDialogTest, CheckBoxesSwitchMusicAndEffects) {
  for (const bool by_lowest_id : {true, false}) {
    SCOPED_TRACE(by_lowest_id);
    command_table(by_lowest_id);
    // Unchecking clears both 0x200 and 0x100, leaving 0x048. Checking again sets 0x100 alone, so
    // 0x200 doesn't come back. The level 0x48 survives both clicks.
    put(t.c, L::audio_settings, 0x348);
    // The model is set before the message because the procedure asks the box for its state instead
    // of flipping the stored switch.
    checks[1069] = false;
    EXPECT_EQ(send(L::sound_options_dialog_proc, command, 1069, handle_of(1069)), 1u);
    EXPECT_EQ(get(t.c, L::audio_settings), 0x048u);
    EXPECT_EQ(trace(), (std::vector<std::string>{"SendDlgItemMessageA", "pause_or_stop_music"}));
    EXPECT_EQ(args_of("SendDlgItemMessageA")[2], 0xF2u);
    EXPECT_EQ(calls_to("pause_or_stop_music")[0].arguments[0], 0u);
    checks[1069] = true;
    send(L::sound_options_dialog_proc, command, 1069, handle_of(1069));
    EXPECT_EQ(get(t.c, L::audio_settings), 0x148u);
    EXPECT_EQ(trace(), (std::vector<std::string>{"SendDlgItemMessageA", "update_music_state"}));
    EXPECT_EQ(calls_to("update_music_state")[0].arguments[0], 0u);

    put(t.c, L::effects_settings, 0x020);
    checks[1068] = true;
    EXPECT_EQ(send(L::sound_options_dialog_proc, command, 1068, handle_of(1068)), 1u);
    EXPECT_EQ(get(t.c, L::effects_settings), 0x120u);
    // Unlike the music box, the effects box changes its setting without calling another routine.
    EXPECT_EQ(trace(), (std::vector<std::string>{"SendDlgItemMessageA"}));
  }
}

TEST_F(SoundDialogTest, AcceptWritesTheOptionAndSettingsCancelOnlyCloses) {
  for (const bool by_lowest_id : {true, false}) {
    SCOPED_TRACE(by_lowest_id);
    command_table(by_lowest_id);
    checks[1089] = false;
    EXPECT_EQ(send(L::sound_options_dialog_proc, command, accept_id), 1u);
    EXPECT_EQ(trace(), (std::vector<std::string>{"SendDlgItemMessageA", "write_setting", "EndDialog", "SendMessageA"}));
    expect_closed_with(1);
    // One box drives two options with the same value: unchecked stores 255 in both, checked stores
    // 0 in both.
    EXPECT_EQ(get(t.c, L::cue_off_option), 255);
    EXPECT_EQ(get(t.c, L::short_cue_set_option), 255);
    checks[1089] = true;
    send(L::sound_options_dialog_proc, command, accept_id);
    EXPECT_EQ(get(t.c, L::cue_off_option), 0);
    EXPECT_EQ(get(t.c, L::short_cue_set_option), 0);

    EXPECT_EQ(send(L::sound_options_dialog_proc, command, cancel_id), 1u);
    EXPECT_EQ(trace(), (std::vector<std::string>{"EndDialog", "SendMessageA"}));
    expect_closed_with(0);
  }

  // Ids outside the table (1021 below it, IDCANCEL), unused ids in it, and
  // messages outside or unused in the message table answer 0.
  for (const u32 id : {1021u, 2u, 1114u, 1050u}) {
    EXPECT_EQ(send(L::sound_options_dialog_proc, command, id), 0u) << id;
    EXPECT_TRUE(t.calls().empty());
  }
  // The table spans messages 0x20 to 0x114, so 0x1F and 0x115 test its two edges, while 0x113 is
  // inside and reaches the fallback.
  for (const u32 message : {0x113u, 0x115u, 0x1Fu, 0x10u}) EXPECT_EQ(send(L::sound_options_dialog_proc, message), 0u);
  EXPECT_EQ(send(L::sound_options_dialog_proc, set_cursor), 1u);
  EXPECT_EQ(trace(), (std::vector<std::string>{"SetCursor"}));
}

// ---- the game option dialogs and the delivery mode

class OptionsDialogTest : public DialogProcTest {
 protected:
  static constexpr u32 accept_id = 1021, cancel_id = 1022;
  OptionsDialogTest() {
    case_table(L::options_dialog_message_handlers, 5, L::options_dialog_message_index, 245, 4,
               {{0, 0}, {0xF0, 1}, {0xF1, 2}, {0xF4, 3}});
    // Entries in the order of their lowest ids: the first group, accept,
    // cancel, the other six groups, the rest.
    std::vector<std::pair<u32, u8>> ids = {{accept_id - 1017, 1}, {cancel_id - 1017, 2}};
    // First and last ids of the radio groups. All indexes count from 1017, the lowest id, and the
    // 85 table entries end with 1101.
    const u32 groups[][2] = {{1017, 1019}, {1024, 1025}, {1090, 1092}, {1093, 1095},
                             {1096, 1097}, {1098, 1099}, {1100, 1101}};
    // Group 0 takes entry 0, then accept and cancel take 1 and 2, so group g from 1 on takes 2 +
    // g: 1024 gets entry 3 and 1101 gets entry 8. Entry 9 is the fallback.
    for (u8 g = 0; g < 7; ++g)
      for (u32 id = groups[g][0]; id <= groups[g][1]; ++id)
        ids.push_back({id - 1017, static_cast<u8>(g == 0 ? 0 : 2 + g)});
    for (unsigned i = 0; i < 85; ++i) wr8(t.c, L::options_dialog_command_index + i, 9);
    for (unsigned i = 0; i < 10; ++i) wr32(t.c, L::options_dialog_command_handlers + 4 * i, 0x40f500 + i);
    for (const auto& [index, entry] : ids) wr8(t.c, L::options_dialog_command_index + index, entry);
    // Here the index is the id minus 1021, and the three radio buttons 1087 to 1089 share entry 2.
    case_table(L::delivery_dialog_command_handlers, 4, L::delivery_dialog_command_index, 69, 3,
               {{0, 0}, {1, 1}, {1087 - 1021, 2}, {1088 - 1021, 2}, {1089 - 1021, 2}});
  }
};

TEST_F(OptionsDialogTest, OpeningSetsTheSlidersAndChecksEveryGroup) {
  put(t.c, L::options_slider_a, 2);
  put(t.c, L::options_slider_b, 7);
  put(t.c, L::options_choice_b, 1);
  put(t.c, L::options_choice_c, 0);
  put(t.c, L::options_switch_b, 1);
  put(t.c, L::options_switch_c, 0);
  // Deliberately out of range for a group of two buttons; the procedure passes 1100 + 5 = 1105 on
  // unchecked.
  put(t.c, L::options_switch_d, 5);
  put(t.c, L::options_choice_a, 2);
  put(t.c, L::options_switch_a, 1);
  EXPECT_EQ(send(L::game_options_dialog_proc, init_dialog), 1u);
  const std::vector<StubCall> items = calls_to("SendDlgItemMessageA");
  ASSERT_EQ(items.size(), 4u);
  EXPECT_EQ((std::vector<u32>(items[0].arguments + 1, items[0].arguments + 5)),
            (std::vector<u32>{1069, 0x406, 0, 0x30000}));
  EXPECT_EQ(items[1].arguments[4], 2u);
  EXPECT_EQ(items[3].arguments[1], 1070u);
  EXPECT_EQ(items[3].arguments[4], 7u);
  std::vector<std::vector<u32>> radios;
  for (const StubCall& call : calls_to("CheckRadioButton"))
    radios.push_back({call.arguments[1], call.arguments[2], call.arguments[3]});
  // The button to check is the group's first id plus the setting: 1090 + 1 is 1091, and 1017 + 2
  // is 1019.
  EXPECT_EQ(radios, (std::vector<std::vector<u32>>{{1090, 1092, 1091},
                                                   {1093, 1095, 1093},
                                                   {1096, 1097, 1097},
                                                   {1098, 1099, 1098},
                                                   {1100, 1101, 1105},
                                                   {1017, 1019, 1019},
                                                   {1024, 1025, 1025}}));
  EXPECT_FALSE(checks[1100] || checks[1101]) << "a setting out of range checks no button";
  std::vector<u32> cursor_ids;
  for (const StubCall& call : calls_to("GetDlgItem")) cursor_ids.push_back(call.arguments[1]);
  EXPECT_EQ(cursor_ids, (std::vector<u32>{1069, 1070, 1021, 1022, 1069, 1070}));
}

TEST_F(OptionsDialogTest, RadioClicksAndSlidersStoreAtOnce) {
  // One button is marked in three groups, so that a click in one of them can be seen to leave the
  // other two alone.
  for (u32 g : {1090u, 1093u, 1017u}) checks[g] = true;
  EXPECT_EQ(send(L::game_options_dialog_proc, command, 1091, handle_of(1091)), 1u);
  EXPECT_EQ(get(t.c, L::options_choice_b), 1u);
  EXPECT_EQ(args_of("CheckRadioButton"), (std::vector<u32>{dialog, 1090, 1092, 1091}));
  EXPECT_TRUE(checks[1091] && !checks[1090] && !checks[1092]);
  EXPECT_TRUE(checks[1093] && checks[1017]) << "the other groups keep their buttons";

  // Each setting becomes the clicked id minus the first id of its group, so 1095 in the group from
  // 1093 stores 2.
  const std::tuple<u32, recomp::Global<u32>, u32> clicks[] = {
      {1019, L::options_choice_a, 2}, {1025, L::options_switch_a, 1}, {1095, L::options_choice_c, 2},
      {1096, L::options_switch_b, 0}, {1099, L::options_switch_c, 1}, {1101, L::options_switch_d, 1}};
  for (const auto& [id, setting, value] : clicks) {
    // 9 is a value no button stores, so a stored 0, as for 1096, can be told from a setting left
    // untouched.
    put(t.c, setting, 9);
    EXPECT_EQ(send(L::game_options_dialog_proc, command, id, handle_of(id)), 1u);
    EXPECT_EQ(get(t.c, setting), value) << id;
  }

  put(t.c, L::options_slider_a, 2);
  sliders[1069] = 0;
  EXPECT_EQ(send(L::game_options_dialog_proc, hscroll, 0, handle_of(1069)), 0u);
  // The position is stored as it is, without the factor of eight the sound sliders use.
  EXPECT_EQ(get(t.c, L::options_slider_a), 0u);
  sliders[1070] = 3;
  send(L::game_options_dialog_proc, hscroll, 1, handle_of(1070));
  EXPECT_EQ(get(t.c, L::options_slider_b), 3u);
  // Slider 1030 belongs to the sound dialog. Its position is set to 1 so that a mistaken store
  // into either option would show.
  sliders[1030] = 1;
  EXPECT_EQ(send(L::game_options_dialog_proc, hscroll, 1, handle_of(1030)), 0u);
  EXPECT_EQ(get(t.c, L::options_slider_a), 0u);
  EXPECT_EQ(get(t.c, L::options_slider_b), 3u);
}

TEST_F(OptionsDialogTest, AcceptAndCancelEndTheBoxAndOtherIdsAnswerZero) {
  EXPECT_EQ(send(L::game_options_dialog_proc, command, accept_id), 1u);
  expect_closed_with(1);
  EXPECT_EQ(send(L::game_options_dialog_proc, command, cancel_id), 1u);
  expect_closed_with(0);
  // 1016 and 1102 sit just outside the table, 1050 is an unused id within it, and 1069 is a
  // slider, whose moves arrive as hscroll rather than as a command.
  for (const u32 id : {2u, 1016u, 1102u, 1050u, 1069u}) {
    EXPECT_EQ(send(L::game_options_dialog_proc, command, id), 0u) << id;
    EXPECT_TRUE(t.calls().empty());
  }
  EXPECT_EQ(send(L::game_options_dialog_proc, set_cursor), 1u);
  EXPECT_EQ(send(L::game_options_dialog_proc, 0x113), 0u);
}

TEST_F(OptionsDialogTest, DeliveryModeDialog) {
  put(t.c, L::delivery_mode, 1);
  EXPECT_EQ(send(L::delivery_mode_dialog_proc, init_dialog), 1u);
  EXPECT_EQ(trace(), (std::vector<std::string>{"CheckRadioButton", "GetDlgItem", "SetClassLongA", "GetDlgItem",
                                               "SetClassLongA"}));
  // Mode 1 checks 1087 + 1 = 1088.
  EXPECT_EQ(args_of("CheckRadioButton"), (std::vector<u32>{dialog, 1087, 1089, 1088}));

  EXPECT_EQ(send(L::delivery_mode_dialog_proc, command, 1089, handle_of(1089)), 1u);
  // The mode is stored at the click, as 1089 - 1087 = 2, before any button closes the box.
  EXPECT_EQ(get(t.c, L::delivery_mode), 2u);
  EXPECT_EQ(args_of("CheckRadioButton"), (std::vector<u32>{dialog, 1087, 1089, 1089}));
  EXPECT_EQ(send(L::delivery_mode_dialog_proc, command, 1021), 1u);
  expect_closed_with(1);
  EXPECT_EQ(send(L::delivery_mode_dialog_proc, command, 1022), 1u);
  expect_closed_with(0);
  for (const u32 id : {2u, 1020u, 1090u, 1050u}) EXPECT_EQ(send(L::delivery_mode_dialog_proc, command, id), 0u) << id;
  // Neither cancel nor an unknown id puts the earlier mode back.
  EXPECT_EQ(get(t.c, L::delivery_mode), 2u);
  EXPECT_EQ(send(L::delivery_mode_dialog_proc, set_cursor), 1u);
  EXPECT_EQ(send(L::delivery_mode_dialog_proc, hscroll), 0u);
}

TEST_F(OptionsDialogTest, CodeTheTablesNameBeyondTheKnownHandlersIsEnteredAsTheGameWould) {
  // A handler beyond the two buttons, the radio group and the rest goes to
  // code that nothing here has.
  wr32(t.c, L::delivery_dialog_command_handlers + 4 * 4, 0x40fa00);
  // The table set up by the fixture has handlers 0 to 3. Slot 4, just filled, is given to the
  // otherwise unused id 1050, at byte 29.
  wr8(t.c, L::delivery_dialog_command_index + (1050 - 1021), 4);
  const std::string third = recomp::testing::panic_message([&] {
    // The arguments are pushed by hand and the routine run directly, because the run ends in a
    // panic and send expects a normal return.
    recomp::push_arguments(t.c, {dialog, command, 1050, 0});
    t.run(L::delivery_mode_dialog_proc.address);
  });
  EXPECT_NE(third.find("no recompiled code"), std::string::npos) << third;
  EXPECT_NE(third.find("40fa00"), std::string::npos) << third;
  // Running the byte table's own address as code must end in a panic with a message of its own.
  const std::string bytes =
      recomp::testing::panic_message([&] { t.run(L::delivery_dialog_command_bytes_entry); });
  EXPECT_NE(bytes.find("table of code addresses"), std::string::npos) << bytes;
}

// ---- the player names of the network set-up

class PlayerNameTest : public DialogProcTest {
 protected:
  PlayerNameTest() {
    // The four name buffers lie 56 bytes apart, and the routine finds them through this table of
    // pointers.
    for (u32 i = 0; i < 4; ++i) wr32(t.c, L::PlayerNamePointers + 4 * i, L::PlayerNameBuffers + 56 * i);
    put(t.c, L::PlayerNameCount, 0);
    put(t.c, L::LocalPlayerPosition, 0);
    // A player added with this id is the local one, whose place is recorded in
    // LocalPlayerPosition.
    put(t.c, L::LocalPlayerId, 0x77);
  }
  // Calls the routine as the player enumeration would. The record carries the name's address at
  // offset 8, and a null name leaves 0 there.
  u32 add(u32 id, const std::string* name) {
    constexpr u32 record = 0x200000, text_at = 0x200100;
    wr32(t.c, record + 8, 0);
    if (name != nullptr) {
      text(text_at, *name);
      wr32(t.c, record + 8, text_at);
    }
    return call_stdcall(L::add_player_name, {id, 1, record, 0, 0});
  }
  std::string name(u32 slot) { return text(L::PlayerNameBuffers + 56 * slot); }
};

TEST_F(PlayerNameTest, NamesFillTheBuffersInEnumerationOrder) {
  const std::string names[] = {"Ann", "Bo", "Cy", "Di"};
  const u32 ids[] = {0x11, 0x22, 0x77, 0x44};
  for (u32 i = 0; i < 4; ++i) EXPECT_EQ(add(ids[i], &names[i]), 1u);
  EXPECT_EQ(get(t.c, L::PlayerNameCount), 4u);
  // Positions count from 1: id 0x77 comes third, so the position is 3, and the 0 set by the
  // fixture means not met yet.
  EXPECT_EQ(get(t.c, L::LocalPlayerPosition), 3u);
  for (u32 i = 0; i < 4; ++i) EXPECT_EQ(name(i), names[i]);

  // A fifth player is ignored, the local one too.
  const std::string fifth = "Ed";
  // A marker in the first byte behind the fourth buffer, at offset 224, reveals a fifth name being
  // written. The fifth player has the local id, so a changed position would show as well.
  wr8(t.c, L::PlayerNameBuffers + 4 * 56, 0x5A);
  EXPECT_EQ(add(0x77, &fifth), 1u);
  EXPECT_EQ(get(t.c, L::PlayerNameCount), 4u);
  EXPECT_EQ(get(t.c, L::LocalPlayerPosition), 3u);
  EXPECT_EQ(rd8(t.c, L::PlayerNameBuffers + 4 * 56), 0x5A);
}

TEST_F(PlayerNameTest, EmptyMissingAndLongNames) {
  // The buffers are filled with a non-zero byte, so that a terminator found later must have been
  // written by the routine.
  for (u32 i = 0; i < 4 * 56; ++i) wr8(t.c, L::PlayerNameBuffers + i, 0x5A);
  const std::string empty;
  EXPECT_EQ(add(0x11, &empty), 1u);
  EXPECT_EQ(rd8(t.c, L::PlayerNameBuffers), 0);
  // An empty name writes its terminator and nothing more; the rest of the buffer isn't padded with
  // zeros.
  EXPECT_EQ(rd8(t.c, L::PlayerNameBuffers + 1), 0x5A);
  EXPECT_EQ(add(0x12, nullptr), 1u);
  EXPECT_EQ(name(1), "");
  const std::string long_name(80, 'x');
  EXPECT_EQ(add(0x13, &long_name), 1u);
  // A buffer of 56 bytes holds 55 characters and the terminator, so 80 characters are cut to 55.
  EXPECT_EQ(name(2), std::string(55, 'x'));
  EXPECT_EQ(rd8(t.c, L::PlayerNameBuffers + 3 * 56), 0x5A) << "nothing written past the buffer";
  // 55 characters is the longest name that fits whole.
  const std::string exact(55, 'y');
  add(0x77, &exact);
  EXPECT_EQ(name(3), exact);
  EXPECT_EQ(get(t.c, L::PlayerNameCount), 4u);
  EXPECT_EQ(get(t.c, L::LocalPlayerPosition), 4u);
}

}  // namespace
}  // namespace kolv::testing
