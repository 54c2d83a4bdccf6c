/*
 * Sends window messages to the game's window procedure on an emulated CPU and checks what comes
 * out. Imports and the routines it calls are stubs that log their name, arguments and some
 * registers, so a test compares the returned value, the globals left behind and the order of
 * calls. WindowProcTest sends raw messages; MenuCommandTest also fills the dispatch tables so that
 * WM_COMMAND ids reach their handlers. The stubs read the fixture's fields when they run, so a
 * test can change an answer between two messages. The trace keeps growing within a test, which is
 * why repeated checks remember a position in it.
 */
#include "shell_fixture.h"

namespace kolv::testing {
namespace {

// Plain numbers that stubs hand out and checks compare; no real window or menu stands behind them.
constexpr u32 window = 0x108, menu = 0x10C, cursor = 16, instance = 0x400000;
// Win32 message numbers. This procedure gives wm_user the network game and wm_user + 1 a message
// box.
constexpr u32 wm_create = 1, wm_paint = 15, wm_close = 16, wm_activate_app = 28, wm_set_cursor = 32, wm_command = 273,
              wm_user = 1024;

// Holds the stubs and the answers they give. A default answer stands for the smooth path, so a
// test only sets what should differ.
class WindowProcTest : public ShellTest {
 protected:
  // The number after each import's name is its count of stack arguments, and a number after that
  // is the value returned in eax.
  WindowProcTest() {
    put(t.c, L::main_window, window);
    put(t.c, L::main_menu, menu);
    put(t.c, L::window_cursor, cursor);
    put(t.c, L::window_instance_handle, instance);
    // 0x1234 matches no result the procedure gives itself in these tests (0 or 1), so seeing it
    // proves that the default procedure's answer was passed back.
    answer_import(L::import_DefWindowProcA, "DefWindowProcA", 4, 0x1234);
    answer_import(L::import_InitCommonControls, "InitCommonControls", 0, 0);
    answer_import(L::import_SetCursor, "SetCursor", 1, 0);
    answer_import(L::import_ShowCursor, "ShowCursor", 1, 0);
    answer_import(L::import_DestroyMenu, "DestroyMenu", 1, 1);
    answer_import(L::import_PostQuitMessage, "PostQuitMessage", 1, 0);
    stub_import(L::active_window_import, "active window", 0, [this](CpuState& c) { c.eax = active_window; });
    stub_import(L::import_IsIconic, "IsIconic", 1, [this](CpuState& c) { c.eax = iconic; });
    // Index 0 is the screen width and index 1 the height; the answers differ so that swapped
    // arguments would show up in the rectangle.
    stub_import(L::import_GetSystemMetrics, "GetSystemMetrics", 1,
                [](CpuState& c) { c.eax = recomp::stack_argument(c, 1) == 0 ? 640 : 480; });
    // Fills the rectangle as the real call does, so code that reads it back finds 0, 0, 640, 480.
    // Note that stack_argument counts from 1, while StubCall::arguments counts from 0.
    stub_import(L::import_SetRect, "SetRect", 5, [](CpuState& c) {
      for (u32 i = 0; i < 4; ++i) wr32(c, recomp::stack_argument(c, 1) + 4 * i, recomp::stack_argument(c, 2 + i));
      c.eax = 1;
    });
    answer_import(L::import_MessageBoxA, "MessageBoxA", 4, 1);
    // Copies the shown flag before anything else, which lets a test prove the flag was set before
    // the dialog opened. on_dialog then plays the user: it receives the template id and may change
    // globals before the result is returned.
    stub_import(L::import_DialogBoxParamA, "DialogBoxParamA", 5, [this](CpuState& c) {
      dialog_flag = get(c, L::startup_dialog_shown);
      if (on_dialog) on_dialog(c, recomp::stack_argument(c, 2));
      c.eax = dialog_result;
    });
    answer_import(L::import_SendMessageA, "SendMessageA", 4, 0);
    answer_import(L::menu_command_import, "menu command import", 1, 0);
    // For these routines the tests look only at the call and its arguments. A test that needs an
    // effect installs its own stub over the one made here.
    for (auto [r, name] : std::initializer_list<std::pair<recomp::Routine, const char*>>{
             {L::pause_music, "pause_music"},
             {L::pause_or_stop_music, "pause_or_stop_music"},
             {L::close_directx_devices, "close_directx_devices"},
             {L::paint_game_window, "paint_game_window"},
             {L::resume_application, "resume_application"},
             {L::suspend_application, "suspend_application"},
             {L::return_one, "return_one"},
             {L::empty_hook, "empty_hook"},
             {L::apply_settings_to_game, "apply_settings_to_game"},
             {L::run_level_from_menu, "run_level_from_menu"},
             {L::read_save_slot_level, "read_save_slot_level"},
             {L::update_music_state, "update_music_state"},
             {L::save_settings_and_check_movie_mode, "save_settings_and_check_movie_mode"},
             {L::write_setting, "write_setting"},
             {L::set_midi_volume, "set_midi_volume"},
             {L::run_network_game, "run_network_game"},
             {L::run_dialog_by_selector, "run_dialog_by_selector"},
             {L::prepare_network_session, "prepare_network_session"},
             {L::link_setup_callback, "link_setup_callback"},
             {L::destroy_network_player, "destroy_network_player"},
             {L::close_network_session, "close_network_session"},
             {L::release_network_session, "release_network_session"}})
      stub(r, name);
    stub(L::restore_surfaces, "restore_surfaces", [this](CpuState& c) { c.eax = restored; });
    // on_session runs while the procedure is still inside the session, the one moment when globals
    // that are reset afterwards can be seen.
    stub(L::start_level_session, "start_level_session", [this](CpuState& c) {
      if (on_session) on_session(c);
      c.eax = session_result;
    });
  }

  // Passes the four arguments in window procedure order, with the fixture's handle as the window,
  // and returns the procedure's result.
  u32 send(u32 message, u32 w_param = 0, u32 l_param = 0) {
    return call_stdcall(L::game_window_procedure, {window, message, w_param, l_param});
  }
  // Returns the calls made after position seen and moves seen to the end. With seen at 3 and five
  // calls logged, it gives the last two and leaves seen at 5, so the next call starts fresh.
  std::vector<std::string> calls_since(std::size_t& seen) {
    const std::vector<std::string> all = trace();
    std::vector<std::string> out(all.begin() + static_cast<long>(seen), all.end());
    seen = all.size();
    return out;
  }

  // By default the game's own window is active and not minimised, surfaces come back, dialogs are
  // accepted (1) and a session ends without a quit (nonzero).
  u32 active_window = window, iconic = 0, restored = 1, dialog_result = 1, session_result = 1;
  u32 dialog_flag = 0;
  // Both hooks may stay empty; the stubs test them before calling.
  std::function<void(CpuState&, u32)> on_dialog;
  std::function<void(CpuState&)> on_session;
};

// The numbers sit mostly beside handled messages, such as 14 and 17 around paint and close, or
// 1023 and 1026 around the two user messages, so an off-by-one in the dispatch would be caught.
TEST_F(WindowProcTest, OtherMessagesReachDefWindowProcUnchanged) {
  for (u32 message : {0u, 2u, 4u, 6u, 14u, 17u, 27u, 29u, 31u, 274u, 0x104u, 1023u, 1026u, 0xC000u}) {
    EXPECT_EQ(send(message, 0x11, 0x22), 0x1234u) << message;
    const StubCall def = t.calls().back();
    EXPECT_EQ(name_of(def.address), "DefWindowProcA") << message;
    const u32 expected[4] = {window, message, 0x11, 0x22};
    for (u32 i = 0; i < 4; ++i) EXPECT_EQ(def.arguments[i], expected[i]);
  }
  // One call for each of the 14 messages, so nothing besides DefWindowProcA ran.
  EXPECT_EQ(t.calls().size(), 14u);
}

// Poisoned registers make a lost save or restore visible. The message box is used as the probe
// because its stub records the registers in the middle of the procedure.
TEST_F(WindowProcTest, KeepsTheCallersRegistersAndHoldsItsOwnWhileItRuns) {
  t.poison_registers();
  const auto before = t.c;
  send(wm_user + 1, 0x77, 0);
  const StubCall box = calls_to("MessageBoxA")[0];
  // During the call ebx holds w_param, ebp the window and edi the message; called code that relies
  // on these registers needs them kept this way.
  EXPECT_EQ(box.ebx, 0x77u);
  EXPECT_EQ(box.ebp, window);
  EXPECT_EQ(box.edi, wm_user + 1);
  const u32 expected[4] = {window, L::user_message_text, L::window_class_name, 0x40};
  for (u32 i = 0; i < 4; ++i) EXPECT_EQ(box.arguments[i], expected[i]);
  EXPECT_EQ(t.c.eax, 0u);
  EXPECT_EQ(t.c.ebx, before.ebx);
  EXPECT_EQ(t.c.esi, before.esi);
  EXPECT_EQ(t.c.edi, before.edi);
  EXPECT_EQ(t.c.ebp, before.ebp);
}

// For WM_CREATE l_param points to a CREATESTRUCT, whose second word, at offset 4, is the instance.
// The value 0x500000 differs from the fixture's 0x400000, so the check shows that the global was
// overwritten.
TEST_F(WindowProcTest, CreationTakesTheInstanceFromTheCreationRecord) {
  wr32(t.c, 0x7FFC0004, 0x500000);
  EXPECT_EQ(send(wm_create, 0, 0x7FFC0000), 0x1234u);
  EXPECT_EQ(get(t.c, L::window_instance_handle), 0x500000u);
  EXPECT_EQ(trace(), (std::vector<std::string>{"InitCommonControls", "SetCursor", "ShowCursor", "DefWindowProcA"}));
  EXPECT_EQ(calls_to("ShowCursor")[0].arguments[0], 1u);
}

// The notice opens only when no session runs, the shown flag is clear and midi_stream_ready is
// zero. The steps below block it by one of these at a time.
TEST_F(WindowProcTest, PaintShowsTheStartUpNoticeOnceAndNeverInASession) {
  std::size_t seen = 0;
  // In run state 2 the paint is answered with 0 and makes no call at all, not even to
  // DefWindowProcA.
  put(t.c, L::run_state, 2);
  EXPECT_EQ(send(wm_paint), 0u);
  EXPECT_TRUE(calls_since(seen).empty());
  put(t.c, L::run_state, 0);
  send(wm_paint);
  EXPECT_EQ(calls_since(seen), (std::vector<std::string>{"SetCursor", "paint_game_window", "DialogBoxParamA"}));
  // A modal dialog runs its own message loop, so another paint can arrive while it is open.
  // Setting the flag later would let that paint open a second notice.
  EXPECT_EQ(dialog_flag, 1u) << "set before the dialog opens";
  const StubCall notice = calls_to("DialogBoxParamA")[0];
  const u32 expected[5] = {instance, 156, window, L::notice_dialog_proc.address, 0};
  for (u32 i = 0; i < 5; ++i) EXPECT_EQ(notice.arguments[i], expected[i]);
  EXPECT_EQ(calls_to("paint_game_window")[0].arguments[0], window);
  send(wm_paint);
  EXPECT_EQ(calls_since(seen), (std::vector<std::string>{"SetCursor", "paint_game_window"}));
  // The flag is cleared again so that only midi_stream_ready can be what holds the notice back.
  put(t.c, L::startup_dialog_shown, 0);
  put(t.c, L::midi_stream_ready, 1);
  send(wm_paint);
  EXPECT_EQ(calls_since(seen), (std::vector<std::string>{"SetCursor", "paint_game_window"}));
}

// The music is stopped and the devices closed before the quit is posted. DefWindowProcA is not
// reached, and the result is 0.
TEST_F(WindowProcTest, CloseStopsEverythingAndPostsTheQuit) {
  wr16(t.c, 0x5de97c, 0xFFFF);
  EXPECT_EQ(send(wm_close), 0u);
  EXPECT_EQ(trace(), (std::vector<std::string>{"pause_music", "pause_or_stop_music", "DestroyMenu",
                                               "close_directx_devices", "PostQuitMessage"}));
  EXPECT_EQ(calls_to("pause_or_stop_music")[0].arguments[0], 1u);
  EXPECT_EQ(calls_to("DestroyMenu")[0].arguments[0], menu);
  EXPECT_EQ(get(t.c, L::run_state), 1u);
  EXPECT_EQ(get(t.c, L::main_window), 0u);
  // Only main_window is cleared; main_menu keeps the handle even though DestroyMenu has been
  // called on it.
  EXPECT_EQ(get(t.c, L::main_menu), menu);
  EXPECT_EQ(get(t.c, L::window_closed_word), 0);
  // Without a menu, DestroyMenu is skipped but the quit is still posted, with exit code 0.
  put(t.c, L::main_menu, 0);
  send(wm_close);
  EXPECT_EQ(calls_to("DestroyMenu").size(), 1u);
  EXPECT_EQ(calls_to("PostQuitMessage")[1].arguments[0], 0u);
}

// app_active becomes 1 only when w_param is nonzero and the active window is the game's. Resuming
// also needs wait_for_message to be nonzero.
TEST_F(WindowProcTest, ActivationResumesOnlyASuspendedActiveApplication) {
  struct Case {
    const char* what;
    // active is the handle the active window import returns, waiting goes into wait_for_message,
    // and restore is the result of restore_surfaces.
    u32 w_param, active, waiting, restore;
    u32 app_active;
    std::vector<std::string> calls;
  };
  // With w_param 0 the active window is not even asked for, so that call is missing from the first
  // list. A failed restore adds return_one but does not prevent the resume.
  const std::vector<Case> cases = {
      {"deactivated", 0, window, 1, 1, 0, {"empty_hook", "DefWindowProcA"}},
      {"another window in front", 1, 0x999, 1, 1, 0, {"active window", "empty_hook", "DefWindowProcA"}},
      {"active, not suspended", 1, window, 0, 1, 1, {"active window", "empty_hook", "DefWindowProcA"}},
      {"active and suspended",
       1,
       window,
       1,
       1,
       1,
       {"active window", "empty_hook", "restore_surfaces", "resume_application", "DefWindowProcA"}},
      {"surfaces not restored",
       1,
       window,
       1,
       0,
       1,
       {"active window", "empty_hook", "restore_surfaces", "return_one", "resume_application", "DefWindowProcA"}},
  };
  // Kept outside the loop because the trace is not cleared between cases.
  std::size_t seen = 0;
  for (const Case& k : cases) {
    active_window = k.active;
    restored = k.restore;
    put(t.c, L::wait_for_message, k.waiting);
    send(wm_activate_app, k.w_param, 0);
    EXPECT_EQ(get(t.c, L::app_active), k.app_active) << k.what;
    EXPECT_EQ(calls_since(seen), k.calls) << k.what;
    EXPECT_EQ(calls_to("empty_hook").back().arguments[0], k.app_active ? L::activated_text : L::deactivated_text);
  }
}

// SetCursor is called in both states. While active the answer is 1 and the message ends there;
// otherwise DefWindowProcA gets it as well.
TEST_F(WindowProcTest, TheCursorIsOursOnlyWhileActive) {
  put(t.c, L::app_active, 1);
  EXPECT_EQ(send(wm_set_cursor), 1u);
  put(t.c, L::app_active, 0);
  EXPECT_EQ(send(wm_set_cursor), 0x1234u);
  EXPECT_EQ(trace(), (std::vector<std::string>{"SetCursor", "SetCursor", "DefWindowProcA"}));
}

// With a nonzero run state, a menu id is not dispatched: 40014 would load a saved game from the
// menu, yet here it only runs the minimise test and falls through to DefWindowProcA.
TEST_F(WindowProcTest, CommandsInASessionGoThroughTheMinimiseTest) {
  for (u32 state : {1u, 2u}) {
    put(t.c, L::run_state, state);
    // Ties the minimised window to state 2, so the first pass takes the plain road and the second
    // also suspends the application.
    iconic = state == 2;
    std::size_t seen = trace().size();
    EXPECT_EQ(send(wm_command, 40014), 0x1234u);
    std::vector<std::string> expected = {"IsIconic"};
    if (iconic) expected.insert(expected.end(), {"empty_hook", "suspend_application"});
    expected.insert(expected.end(),
                    {"GetSystemMetrics", "GetSystemMetrics", "SetRect", "empty_hook", "DefWindowProcA"});
    EXPECT_EQ(calls_since(seen), expected);
  }
  // Each pass asks for the height (1) before the width (0), yet SetRect must get the width first,
  // as the right edge.
  std::vector<u32> metrics;
  for (const StubCall& k : calls_to("GetSystemMetrics")) metrics.push_back(k.arguments[0]);
  EXPECT_EQ(metrics, (std::vector<u32>{1, 0, 1, 0}));
  const StubCall rect = calls_to("SetRect")[0];
  const u32 expected_rect[5] = {L::screen_rect, 0, 0, 640, 480};
  for (u32 i = 0; i < 5; ++i) EXPECT_EQ(rect.arguments[i], expected_rect[i]);
  // Arguments 3 and 4 of the report are the right and bottom edges, 640 and 480.
  const StubCall report = calls_to("empty_hook").back();
  EXPECT_EQ(report.arguments[0], L::screen_rect_text);
  EXPECT_EQ(report.arguments[3], 640u);
  EXPECT_EQ(report.arguments[4], 480u);
  // WM_MOVE and WM_SIZE take the same road.
  send(3);
  send(5);
  // Two calls from the loop and one for each of the two messages just sent.
  EXPECT_EQ(calls_to("IsIconic").size(), 4u);
}

// Adds the two-step dispatch of menu ids: id - 40005 picks a byte, and that byte picks a handler
// address. For 40030 the offset is 25, the byte there is 10, and entry 10 is
// command_level_minus_87.
class MenuCommandTest : public WindowProcTest {
 protected:
  // The command tables: handler i at entry i of the handler table; the ids
  // handled here map onto them.
  MenuCommandTest() {
    const u32 handlers[] = {L::window_proc_default,    L::command_new_game,       L::command_network_setup,
                            L::command_exit,           L::command_load_game,      L::command_level_from_table,
                            L::command_level_minus_88, L::command_level_plus_107, L::command_level_minus_85,
                            L::command_level_minus_86, L::command_level_minus_87, L::command_dialog_121,
                            L::command_sound_dialog,   L::command_dialog_153,     L::command_dialog_169,
                            L::command_dialog_167,     L::command_movie_mode_2,   L::command_movie_mode_0,
                            L::command_movie_mode_1,   L::command_dialog_101,     L::window_proc_minimise_test};
    for (u32 i = 0; i < 21; ++i) wr32(t.c, L::command_handler_table + 4 * i, handlers[i]);
    // Zero selects window_proc_default, so an id inside the range without a mapping of its own
    // still ends at the default. The 120 bytes cover ids 40005 to 40124.
    for (u32 i = 0; i < 120; ++i) wr8(t.c, L::command_index_table + i, 0);
    const std::pair<u32, u8> ids[] = {{40005, 20}, {40006, 1},  {40007, 2},  {40008, 3},  {40009, 5},
                                      {40010, 6},  {40011, 7},  {40012, 8},  {40013, 9},  {40030, 10},
                                      {40031, 11}, {40032, 12}, {40033, 13}, {40034, 14}, {40035, 15},
                                      {40099, 16}, {40100, 17}, {40101, 18}, {40102, 19}};
    for (const auto& [id, index] : ids) wr8(t.c, L::command_index_table + (id - 40005), index);
    // Eleven ids share the load handler, which works out the slot from the id.
    for (u32 id = 40014; id <= 40024; ++id) wr8(t.c, L::command_index_table + (id - 40005), 4);
    const u32 labels[10] = {0x411025, 0x411028, 0x41102e, 0x411034, 0x41103a,
                            0x411040, 0x411046, 0x41104c, 0x411052, 0x411058};
    // Entry n serves id 40014 + n, and label k gives slot k. The last three entries are out of
    // order: 40022 is entry 8 and gives slot 9, while 40024 is entry 10 and gives slot 8.
    const u32 numbers[11] = {labels[0], labels[1], labels[2], labels[3], labels[4], labels[5],
                             labels[6], labels[7], labels[9], labels[9], labels[8]};
    for (u32 i = 0; i < 11; ++i) wr32(t.c, L::command_number_table + 4 * i, numbers[i]);
  }
  // The high word is set to 1, as it is for a keyboard accelerator, so handlers must take the id
  // from the low word alone.
  u32 command(u32 id) { return send(wm_command, 0x10000 | id, 0); }
};

// 40004 and 40125 lie just outside the 120 table entries. Both still make the menu command import
// call before they fall through.
TEST_F(MenuCommandTest, IdsOutsideTheTableGoToDefWindowProc) {
  EXPECT_EQ(command(40004), 0x1234u);
  EXPECT_EQ(command(40125), 0x1234u);
  EXPECT_EQ(trace(), (std::vector<std::string>{"menu command import", "DefWindowProcA", "menu command import",
                                               "DefWindowProcA"}));
  // Id 40005 takes byte 0 of the index table: here the minimise test.
  command(40005);
  EXPECT_EQ(calls_to("IsIconic").size(), 1u);
  EXPECT_EQ(calls_to("menu command import")[2].arguments[0], window);
}

// 7 is none of the stored modes, so even the store of 0 is visible.
TEST_F(MenuCommandTest, MovieModesAreStoredAndChecked) {
  const std::pair<u32, u32> cases[] = {{40099, 2}, {40100, 0}, {40101, 1}};
  for (const auto& [id, mode] : cases) {
    put(t.c, L::movie_display_mode, 7);
    EXPECT_EQ(command(id), 0u);
    EXPECT_EQ(get(t.c, L::movie_display_mode), mode);
  }
  EXPECT_EQ(calls_to("save_settings_and_check_movie_mode").size(), 3u);
}

// The level travels through a global: read_save_slot_level leaves it in save_slot_level, and the
// command copies it to level_number before the session starts.
TEST_F(MenuCommandTest, SavedGamesLoadFromTheirSlots) {
  u32 saved_level = 0;
  // Replaces the fixture's bare stub. It holds saved_level by reference, so each case only has to
  // change the variable.
  stub(L::read_save_slot_level, "read_save_slot_level", [&](CpuState& c) { put(c, L::save_slot_level, saved_level); });
  struct Case {
    u32 id, slot, level;
  };
  const Case cases[] = {{40014, 0, 12}, {40021, 7, 3}, {40024, 8, 44}, {40022, 9, 130}};
  for (const Case& k : cases) {
    saved_level = k.level;
    // Each load leaves run_state at 2, and the next command would then take the minimise road
    // instead of the menu.
    put(t.c, L::run_state, 0);
    EXPECT_EQ(command(k.id), 0u);
    EXPECT_EQ(get(t.c, L::level_number), k.level & 0xFF) << k.id;
    EXPECT_EQ(get(t.c, L::load_slot_choice), k.slot) << k.id;
    EXPECT_EQ(get(t.c, L::requested_level), 255);
    EXPECT_EQ(get(t.c, L::session_load_mode), 1);
    EXPECT_EQ(get(t.c, L::level_list_mode), 0);
    EXPECT_EQ(get(t.c, L::run_state), 2u);
    EXPECT_EQ(calls_to("read_save_slot_level").back().arguments[0], k.slot);
  }
}

// A session result of 0 means quit. The close message must go out before the second ShowCursor
// call.
TEST_F(MenuCommandTest, ANewGameThatEndsInAQuitClosesTheWindowBeforeTheCursorReturns) {
  session_result = 0;
  put(t.c, L::audio_settings, 0x100);
  // Starts at 3 to show that a new game resets the player id to 0.
  put(t.c, L::local_player_id, 3);
  EXPECT_EQ(command(40006), 0u);
  EXPECT_EQ(trace(),
            (std::vector<std::string>{"menu command import", "ShowCursor", "apply_settings_to_game",
                                      "start_level_session", "SendMessageA", "ShowCursor", "update_music_state"}));
  // SendMessageA is a stub, so no close handling runs here; the command itself wrote the 1.
  EXPECT_EQ(get(t.c, L::run_state), 1u);
  EXPECT_EQ(get(t.c, L::level_number), 1);
  EXPECT_EQ(get(t.c, L::local_player_id), 0u);
  EXPECT_EQ(calls_to("SendMessageA")[0].arguments[1], wm_close);
  EXPECT_EQ(calls_to("update_music_state")[0].arguments[0], 1u);
}

// Only the low byte of the sum is kept, so it may wrap. Id 40010 has low byte 74, and 74 - 88 =
// -14 becomes level 242; for 40030, 94 - 87 gives level 7. The 0x10000 from the high word does not
// affect that byte.
TEST_F(MenuCommandTest, LevelCommandsComputeTheLevelFromTheCommand) {
  // The table is indexed by the whole id, with no base subtracted, so the byte read lies 40009
  // past its start.
  wr8(t.c, L::level_by_command_table + 40009, 33);
  const std::pair<u32, u32> cases[] = {{40009, 33},
                                       {40010, (0x10000u + 40010 - 88) & 0xFF},
                                       {40011, (0x10000u + 40011 + 107) & 0xFF},
                                       {40012, (0x10000u + 40012 - 85) & 0xFF},
                                       {40013, (0x10000u + 40013 - 86) & 0xFF},
                                       {40030, (0x10000u + 40030 - 87) & 0xFF}};
  for (const auto& [id, level] : cases) {
    EXPECT_EQ(command(id), 0u);
    EXPECT_EQ(get(t.c, L::level_number), level) << id;
    EXPECT_EQ(calls_to("run_level_from_menu").back().arguments[0], window);
  }
}

TEST_F(MenuCommandTest, ExitClosesTheWindow) {
  command(40008);
  EXPECT_EQ(get(t.c, L::run_state), 1u);
  EXPECT_EQ(calls_to("SendMessageA")[0].arguments[1], wm_close);
}

// Bit 8 of audio_settings is the music switch and the low bits hold the volume. On cancel the old
// settings return, and the calls depend on how the switch differs between the old and the edited
// value.
TEST_F(MenuCommandTest, CancellingTheSoundDialogPutsTheMusicBack) {
  struct Case {
    const char* what;
    u32 before, during, result;
    std::vector<std::string> calls;
    u32 volume;  // 0: no volume call
  };
  // The volume passed on is the low part shifted left by 9: 0x50 becomes 0xA000. A result of 0
  // counts as a cancel just like 2.
  const std::vector<Case> cases = {
      {"accepted, music on", 0x100, 0x150, 1, {"write_setting", "set_midi_volume"}, 0x50 << 9},
      {"accepted, music off", 0x100, 0x050, 1, {"write_setting"}, 0},
      {"switched off, cancelled", 0x164, 0x064, 2, {"update_music_state", "set_midi_volume"}, 0x64 << 9},
      {"switched on, cancelled", 0x064, 0x164, 2, {"pause_or_stop_music"}, 0},
      {"unchanged, cancelled", 0x120, 0x110, 0, {"set_midi_volume"}, 0x20 << 9},
  };
  for (const Case& k : cases) {
    put(t.c, L::audio_settings, k.before);
    put(t.c, L::effects_settings, 0x17F);
    dialog_result = k.result;
    // Plays a user who edits both settings before closing the dialog, so a cancel has something to
    // undo.
    on_dialog = [&](CpuState& c, u32) {
      put(c, L::audio_settings, k.during);
      put(c, L::effects_settings, 0);
    };
    std::size_t seen = trace().size();
    command(40032);
    std::vector<std::string> expected = {"menu command import", "DialogBoxParamA"};
    expected.insert(expected.end(), k.calls.begin(), k.calls.end());
    EXPECT_EQ(calls_since(seen), expected) << k.what;
    EXPECT_EQ(get(t.c, L::audio_settings), k.result == 1 ? k.during : k.before) << k.what;
    EXPECT_EQ(get(t.c, L::effects_settings), k.result == 1 ? 0u : 0x17Fu) << k.what;
    if (k.volume) {
      EXPECT_EQ(calls_to("set_midi_volume").back().arguments[0], k.volume) << k.what;
    }
  }
  // The hook refers to the loop's k, which no longer exists here, so it must not run again.
  on_dialog = nullptr;
  EXPECT_EQ(calls_to("update_music_state")[0].arguments[0], 0u);
  EXPECT_EQ(calls_to("pause_or_stop_music")[0].arguments[0], 0u);
}

// The dialog overwrites all ten fields, but a cancel brings back only those belonging to that
// dialog; the others keep the 7.
TEST_F(MenuCommandTest, OptionDialogsRestoreTheirOwnSaveSet) {
  // The order matters, since Case::restored refers to these fields by position.
  const recomp::Global<u32> fields[] = {
      L::options_switch_a, L::options_slider_b, L::options_slider_a, L::options_choice_a, L::options_choice_b,
      L::options_switch_c, L::options_choice_c, L::options_switch_d, L::options_switch_b, L::delivery_mode};
  struct Case {
    u32 id, template_id;
    std::vector<int> restored;  // indexes into fields
  };
  const Case cases[] = {{40033, 153, {0, 1, 2, 3}}, {40034, 169, {4, 5, 6, 7, 8}}, {40035, 167, {9}}};
  u32 seen_template = 0;
  for (const Case& k : cases) {
    // Values 100 to 109 are all different, so a field restored from its neighbour's copy would
    // fail.
    for (u32 i = 0; i < 10; ++i) put(t.c, fields[i], 100 + i);
    dialog_result = 2;
    on_dialog = [&](CpuState& c, u32 template_id) {
      seen_template = template_id;
      for (const auto& f : fields) put(c, f, 7);
    };
    command(k.id);
    EXPECT_EQ(seen_template, k.template_id);
    for (u32 i = 0; i < 10; ++i) {
      const bool restored = std::find(k.restored.begin(), k.restored.end(), static_cast<int>(i)) != k.restored.end();
      EXPECT_EQ(get(t.c, fields[i]), restored ? 100 + i : 7u) << k.id << " field " << i;
    }
  }
  EXPECT_TRUE(calls_to("save_settings_and_check_movie_mode").empty());
  EXPECT_TRUE(calls_to("write_setting").empty());
  // The last hook is still installed; it refers only to seen_template and fields, which outlive
  // the loop. The two accepted dialogs together store once by each routine.
  dialog_result = 1;
  command(40033);
  command(40035);
  EXPECT_EQ(calls_to("save_settings_and_check_movie_mode").size(), 1u);
  EXPECT_EQ(calls_to("write_setting").size(), 1u);
}

// The command clears the flag when it shows the notice, so the second command runs the network
// game without it.
TEST_F(MenuCommandTest, NetworkSetUpShowsTheNoticeWhenTheSetUpChanged) {
  put(t.c, L::network_setup_changed, 1);
  command(40007);
  EXPECT_EQ(trace(), (std::vector<std::string>{"menu command import", "run_network_game", "run_dialog_by_selector"}));
  EXPECT_EQ(calls_to("run_network_game")[0].arguments[0], instance);
  EXPECT_EQ(get(t.c, L::network_setup_changed), 0u);
  command(40007);
  EXPECT_EQ(calls_to("run_dialog_by_selector").size(), 1u);
}

// The two dialogs differ in their dialog procedure as well as their template, hence the check of
// argument 3.
TEST_F(MenuCommandTest, SimpleDialogsOpenTheirTemplates) {
  command(40102);
  command(40031);
  const std::vector<StubCall> dialogs = calls_to("DialogBoxParamA");
  EXPECT_EQ(dialogs[0].arguments[1], 101u);
  EXPECT_EQ(dialogs[0].arguments[3], L::notice_dialog_proc.address);
  EXPECT_EQ(dialogs[1].arguments[1], 121u);
  EXPECT_EQ(dialogs[1].arguments[3], L::list_dialog_proc.address);
}

// After the dialogs the session runs with temporary link settings, which are undone when it ends.
// The three teardown calls come last, in a fixed order, even if the first dialog is cancelled.
TEST_F(WindowProcTest, NetworkGameRunsALinkedSessionAndAlwaysTearsDown) {
  put(t.c, L::network_game_type, 3);
  put(t.c, L::preset_index, 2);
  put(t.c, L::local_network_player, 0x55);
  struct Inside {
    u32 preset, mode, kind, active, count, players;
  } inside{};
  // The link values are back at zero once send returns, so they are copied from inside the
  // session.
  on_session = [&](CpuState& c) {
    inside = {get(c, L::preset_index), get(c, L::game_mode_byte),    get(c, L::link_mode),
              get(c, L::link_active),  get(c, L::link_player_count), get(c, L::player_count)};
  };
  std::vector<u32> templates;
  on_dialog = [&](CpuState&, u32 template_id) { templates.push_back(template_id); };
  EXPECT_EQ(send(wm_user), 0u);
  EXPECT_EQ(templates, (std::vector<u32>{133, 173}));
  EXPECT_EQ(get(t.c, L::network_dialog_first_control), 1074u);
  EXPECT_EQ(get(t.c, L::network_dialog_second_control), 1078u);
  EXPECT_EQ(get(t.c, L::network_choice), 1074u);
  // The preset is 1 only while the session runs; the stored 2 is back afterwards.
  EXPECT_EQ(inside.preset, 1u);
  EXPECT_EQ(inside.mode, 1u);
  EXPECT_EQ(inside.kind, 2u);
  EXPECT_EQ(inside.active, 2u);
  EXPECT_EQ(inside.count, 3u);
  EXPECT_EQ(inside.players, 3u);
  EXPECT_EQ(get(t.c, L::preset_index), 2u);
  EXPECT_EQ(get(t.c, L::game_mode_byte), 0);
  EXPECT_EQ(get(t.c, L::link_mode), 0);
  EXPECT_EQ(get(t.c, L::link_active), 0);
  const std::vector<std::string> all = trace();
  EXPECT_EQ(std::vector<std::string>(all.end() - 3, all.end()),
            (std::vector<std::string>{"destroy_network_player", "close_network_session", "release_network_session"}));
  EXPECT_EQ(calls_to("destroy_network_player")[0].arguments[0], 0x55u);

  // A joining player gets template 174; the first pair of control ids stays
  // for game type 2.
  templates.clear();
  put(t.c, L::local_player_id, 1);
  put(t.c, L::network_game_type, 2);
  send(wm_user);
  EXPECT_EQ(templates, (std::vector<u32>{133, 174}));
  EXPECT_EQ(get(t.c, L::network_dialog_first_control), 1021u);
  EXPECT_EQ(get(t.c, L::network_dialog_second_control), 1077u);

  // Cancelled: only the teardown.
  dialog_result = 2;
  std::size_t seen = trace().size();
  send(wm_user);
  EXPECT_EQ(calls_since(seen), (std::vector<std::string>{"DialogBoxParamA", "destroy_network_player",
                                                         "close_network_session", "release_network_session"}));
}

}  // namespace
}  // namespace kolv::testing
