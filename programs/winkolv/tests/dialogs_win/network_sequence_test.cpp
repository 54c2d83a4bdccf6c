/*
 * Drives the network game's step sequence, the openers of its four dialogs, leaving the session
 * and the registry storage of the player count, with the callees replaced by recording stubs. A
 * test scripts the stubs' answers, calls one routine and compares the recorded trace, arguments
 * and variables with what it expects. The sequence fixture stubs the openers themselves, so the
 * order of steps is tested apart from the dialogs; the step fixture runs the real openers down to
 * DialogBoxParamA. Emulated memory and the recorded calls last through a test, so loops forget the
 * calls and set their script again before the next pass.
 */
#include "network_setup_fixture.h"

#include <deque>
#include <optional>

namespace kolv::testing {
namespace {

// Handles the registry stubs hand out. They differ, so that an argument check tells which of the
// two keys a call went to.
constexpr u32 settings_key = 0x44, network_key = 0x48;

// Scripts the result of each opener, since that result picks the next step. The session, settings
// and game routines below the sequence are replaced too, so a trace holds its direct steps in
// order.
class NetworkSequenceTest : public NetworkSetupTest {
 protected:
  NetworkSequenceTest() {
    const std::pair<recomp::Routine, const char*> openers[] = {
        {L::run_network_dialog_159, "159"},
        {L::run_network_dialog_164, "164"},
        {L::run_network_dialog_160, "160"},
        {L::run_network_dialog_161, "161"},
    };
    for (auto [routine, name] : openers) {
      // The lambda keeps its own copy of the name, which is both the trace entry and the key of
      // the queue it answers from.
      stub(routine, name, [this, name = std::string(name)](CpuState& c) {
        EXPECT_EQ(t.calls().back().arguments[0], test_instance);
        // The instance is expected twice: as the argument and in ESI at the moment of the call.
        EXPECT_EQ(t.calls().back().esi, test_instance);
        std::deque<u32>& queue = results[name];
        // An exhausted queue answers 0, which ends the sequence, so a script that is too short
        // shows up as a wrong trace and not as an endless loop.
        c.eax = queue.empty() ? 0 : queue.front();
        if (!queue.empty()) queue.pop_front();
      });
    }
    // These stubs only record. Two of them record under other names than their routines:
    // prepare_network_session as prepare_linked_game and start_network_link_game as
    // link_setup_callback; expected traces must use the recorded names.
    for (auto [routine, name] : std::initializer_list<std::pair<recomp::Routine, const char*>>{
             {L::load_player_count, "load_player_count"},
             {L::leave_network_session, "leave_network_session"},
             {L::release_network_session, "release_network_session"},
             {L::apply_settings_to_game, "apply_settings_to_game"},
             {L::prepare_network_session, "prepare_linked_game"},
             {L::start_network_link_game, "link_setup_callback"},
             {L::update_music_state, "update_music_state"},
         })
      stub(routine, name);
    stub(L::start_level_session, "play_game_from_window", [this](CpuState& c) {
      // The variables are copied while the game would run, because the sequence resets several of
      // them before it returns. The order here is the order of the expected list in the linked
      // play test.
      during_play = {get(c, L::run_state),    get(c, L::preset_index), get(c, L::link_play_active),
                     get(c, L::link_mode),    get(c, L::link_active),  get(c, L::link_players_left),
                     get(c, L::network_player_count), get(c, L::player_count), get(c, L::current_level),
                     get(c, L::requested_level)};
      put(c, L::options_slider_a, 1);  // the game changes it
      c.eax = game_result;
    });
    stub_import(L::import_DialogBoxParamA, "DialogBoxParamA", 5, [this](CpuState& c) {
      // stack_argument counts from 1, so 2 is the template; the recorded arguments array counts
      // from 0, where the dialog procedure, the fourth argument, is at 3.
      templates.push_back(recomp::stack_argument(c, 2));
      c.eax = 1;
      // Template 133 is the player list, whose result a test can set; the level dialogs that
      // follow it are answered with 1.
      if (recomp::stack_argument(c, 2) == 133) c.eax = list_result;
    });
    answer_import(L::import_ShowCursor, "ShowCursor", 1, 0);
  }

  // Returns the calls recorded since the last forget_calls, so a second run in one test must
  // forget the first.
  std::vector<std::string> run_game() {
    call(L::run_network_game, {test_instance});
    return trace();
  }

  // Results still to be given, by opener name; the front one is used up by each call.
  std::map<std::string, std::deque<u32>> results;
  std::vector<u32> templates;
  std::vector<u32> during_play;
  u32 game_result = 1, list_result = 1;
};

TEST_F(NetworkSequenceTest, CancelInTheFirstDialogCallsNoSessionRoutine) {
  results["159"] = {0};
  EXPECT_EQ(run_game(), (std::vector<std::string>{"load_player_count", "159"}));
}

// The scripts fix what the results mean. For 159, 5 repeats it and 1 goes to 164. For 164, 2 goes
// back, 1 and 4 go to 161, 3 goes to 160 and 0 ends. From 160 and 161, 2 leaves the session and
// returns to 164, while 0 leaves it and ends. In the first case 159 answers 5, 1 and later 1, and
// 164 answers 2, then 1, which gives 159, 159, 164, 159, 164, 161.
TEST_F(NetworkSequenceTest, TheStepsGoForwardsBackwardsAndAgain) {
  struct Case {
    std::map<std::string, std::deque<u32>> results;
    std::vector<std::string> steps;
  };
  const Case cases[] = {
      // 159 again; 164 back to 159; 164 on to 161, which cancels.
      {{{"159", {5, 1, 1}}, {"164", {2, 1}}, {"161", {0}}},
       {"load_player_count", "159", "159", "164", "159", "164", "161", "leave_network_session"}},
      // 160 again, then back: the session is left and 164 leads to 160 again.
      {{{"159", {1}}, {"164", {3, 3, 0}}, {"160", {5, 2, 2}}},
       {"load_player_count", "159", "164", "160", "160", "leave_network_session", "164", "160",
        "leave_network_session", "164"}},
      // Back from 161 leads through 164's way 3 to 160.
      {{{"159", {1}}, {"164", {4, 3}}, {"161", {2}}, {"160", {0}}},
       {"load_player_count", "159", "164", "161", "leave_network_session", "164", "160", "leave_network_session"}},
  };
  for (const Case& k : cases) {
    t.forget_calls();
    results = k.results;
    EXPECT_EQ(run_game(), k.steps);
    // Neither 160 nor 161 answers 1 in these cases, so the player list is not reached.
    EXPECT_TRUE(templates.empty());
  }
}

// Result 1 from 160 opens the player list. Its 0 takes a longer way out than a cancel in 160
// itself: the session is left and then released as well.
TEST_F(NetworkSequenceTest, ACancelledPlayerListLeavesAndReleasesTheSession) {
  results = {{"159", {1}}, {"164", {3}}, {"160", {1}}};
  list_result = 0;
  EXPECT_EQ(run_game(), (std::vector<std::string>{"load_player_count", "159", "164", "160", "DialogBoxParamA",
                                                  "leave_network_session", "release_network_session"}));
  EXPECT_EQ(templates, std::vector<u32>{133});
  EXPECT_EQ(calls_to("DialogBoxParamA")[0].arguments[3], L::player_list_dialog_proc.address);
}

// Player number 0 gets template 173 with the choice procedure; 1 and 3 both get 174 with the
// waiting one. Index 1 is checked because index 0 is the player list.
TEST_F(NetworkSequenceTest, TheLevelDialogDependsOnThePlayerNumber) {
  for (u32 number : {0u, 1u, 3u}) {
    t.forget_calls();
    templates.clear();
    results = {{"159", {1}}, {"164", {1}}, {"161", {1}}};
    // The test must set the number itself, as the stubbed player list does not run the code that
    // works it out.
    put(t.c, L::LocalPlayerNumber, number);
    run_game();
    ASSERT_EQ(templates.size(), 2u);
    EXPECT_EQ(templates[1], number == 0 ? 173u : 174u);
    EXPECT_EQ(calls_to("DialogBoxParamA")[1].arguments[3],
              number == 0 ? L::level_choice_dialog_proc.address : L::level_wait_dialog_proc.address);
    EXPECT_EQ(get(t.c, L::network_choice), 1074u);
  }
}

// The settings are put once, before the loop, so the second pass also depends on the first having
// restored them.
TEST_F(NetworkSequenceTest, LinkedPlayRunsTheGameAndRestoresTheSettings) {
  results = {{"159", {1}}, {"164", {1}}, {"161", {1}}};
  put(t.c, L::NetworkPlayerCount, 3);
  put(t.c, L::preset_index, 2);
  put(t.c, L::options_slider_a, 3);
  put(t.c, L::audio_settings, 0x140);
  // A value above the low byte: the 3 seen during play shows that the whole count was replaced and
  // not just its low byte.
  put(t.c, L::player_count, 0x7700);
  for (u32 result : {1u, 0u}) {
    t.forget_calls();
    game_result = result;
    results = {{"159", {1}}, {"164", {1}}, {"161", {1}}};
    const std::vector<std::string> steps = run_game();
    std::vector<std::string> expected = {"load_player_count",   "159", "164", "161", "DialogBoxParamA",
                                         "DialogBoxParamA",     "ShowCursor", "apply_settings_to_game",
                                         "prepare_linked_game", "link_setup_callback", "play_game_from_window"};
    // With game result 0 a message goes to the game window before the settings are applied again;
    // with 1 the sequence goes straight on to that.
    if (result == 0) expected.push_back("SendMessageA");
    for (const char* s : {"apply_settings_to_game", "ShowCursor", "update_music_state", "leave_network_session",
                          "release_network_session"})
      expected.push_back(s);
    EXPECT_EQ(steps, expected);
    // In the order of the stub's list: run state 2, preset 1, link play 1, link mode 2, link
    // active 2, then 3 for the players left and both player counts, level 1 and requested level
    // 255.
    EXPECT_EQ(during_play, (std::vector<u32>{2, 1, 1, 2, 2, 3, 3, 3, 1, 255}));
    EXPECT_EQ(get(t.c, L::run_state), result == 0 ? 1u : 2u);
    EXPECT_EQ(get(t.c, L::preset_index), 2u);
    // The play stub changed this to 1, so 3 can only come from the restore.
    EXPECT_EQ(get(t.c, L::options_slider_a), 3u);
    EXPECT_EQ(get(t.c, L::link_play_active), 0u);
    EXPECT_EQ(get(t.c, L::link_mode), 0u);
    EXPECT_EQ(get(t.c, L::link_active), 0u);
    EXPECT_EQ(calls_to("ShowCursor")[0].arguments[0], 0u);
    EXPECT_EQ(calls_to("ShowCursor")[1].arguments[0], 1u);
    EXPECT_EQ(calls_to("update_music_state")[0].arguments[0], 1u);
    if (result == 0) {
      EXPECT_EQ(calls_to("SendMessageA")[0].arguments[0], test_game_window);
      // 0x10 is WM_CLOSE.
      EXPECT_EQ(calls_to("SendMessageA")[0].arguments[1], 0x10u);
    }
  }
  // Music off: the music is left alone.
  t.forget_calls();
  // Compared with 0x140 above, bit 0x100 is cleared and bit 0x40 stays, so the call to
  // update_music_state hangs on bit 0x100.
  put(t.c, L::audio_settings, 0x40);
  results = {{"159", {1}}, {"164", {1}}, {"161", {1}}};
  run_game();
  EXPECT_TRUE(calls_to("update_music_state").empty());
}

// Runs the real openers. The dialog box stub leaves 5 in NetworkStepResult but returns 1, so a
// test can tell an opener that returns the step result from one that returns the box's own result.
class NetworkStepTest : public NetworkSetupTest {
 protected:
  NetworkStepTest() {
    stub_import(L::import_RegCreateKeyExA, "RegCreateKeyExA", 9,
                [](CpuState& c) { wr32(c, recomp::stack_argument(c, 8), network_key); c.eax = 0; });
    stub_import(L::import_DialogBoxParamA, "DialogBoxParamA", 5, [](CpuState& c) {
      put(c, L::NetworkStepResult, 5);
      c.eax = 1;
    });
  }
};

TEST_F(NetworkStepTest, TheOpenersReturnTheStepResultAndTheFirstMakesTheNetworkKey) {
  EXPECT_EQ(call(L::run_network_dialog_159, {test_instance}), 5u);
  ASSERT_EQ(calls_to("RegCreateKeyExA").size(), 1u);
  const StubCall create = calls_to("RegCreateKeyExA")[0];
  // 0x80000002 is HKEY_LOCAL_MACHINE and 0xF003F is KEY_ALL_ACCESS; the handle and the disposition
  // go straight into the game's variables.
  EXPECT_EQ(std::vector<u32>(create.arguments, create.arguments + 9),
            (std::vector<u32>{0x80000002, L::network_subkey_text, 0, 0, 0, 0xF003F, 0, L::NetworkKey.address,
                              L::NetworkKeyDisposition.address}));
  EXPECT_EQ(get(t.c, L::NetworkKey), network_key);
  call(L::run_network_dialog_159, {test_instance});
  EXPECT_EQ(calls_to("RegCreateKeyExA").size(), 1u);  // made once per run

  // Starts nonzero so that the 0 at the end shows that the openers cleared it.
  put(t.c, L::join_session_dialog_state, 9);
  const std::pair<recomp::Routine, std::pair<u32, recomp::Routine>> openers[] = {
      {L::run_network_dialog_159, {159, L::connection_dialog_proc}},
      {L::run_network_dialog_164, {164, L::session_role_dialog_proc}},
      {L::run_network_dialog_160, {160, L::host_session_dialog_proc}},
      {L::run_network_dialog_161, {161, L::join_session_dialog_proc}},
  };
  for (auto [opener, dialog] : openers) {
    t.forget_calls();
    EXPECT_EQ(call(opener, {test_instance}), 5u);
    const StubCall box = calls_to("DialogBoxParamA").at(0);
    EXPECT_EQ(std::vector<u32>(box.arguments, box.arguments + 5),
              (std::vector<u32>{test_instance, dialog.first, test_game_window, dialog.second.address, 0}));
  }
  EXPECT_EQ(get(t.c, L::join_session_dialog_state), 0u);
}

// The 0x55 of the close must come back as the result of leaving, so nothing may change EAX after
// it.
TEST_F(NetworkStepTest, LeavingTheSessionDestroysTheLocalPlayerAndEndsInTheClose) {
  stub(L::destroy_network_player, "destroy_network_player");
  stub(L::close_network_session, "close_network_session", [](CpuState& c) { c.eax = 0x55; });
  put(t.c, L::LocalPlayerId, 0x1234);
  EXPECT_EQ(call(L::leave_network_session), 0x55u);
  EXPECT_EQ(trace(), (std::vector<std::string>{"destroy_network_player", "close_network_session"}));
  EXPECT_EQ(calls_to("destroy_network_player")[0].arguments[0], 0x1234u);
  // Calling without arguments pushes just the return address, so the routine itself is entered at
  // esp - 4. The close seeing the same value means that no second return address was pushed.
  const u32 esp = t.c.esp;
  t.forget_calls();
  put(t.c, L::LocalPlayerId, 0x1234);
  call(L::leave_network_session);
  EXPECT_EQ(calls_to("close_network_session")[0].esp, esp - 4);  // entered by a jump, in the caller's call
  EXPECT_EQ(get(t.c, L::LocalPlayerId), 0u);
  t.forget_calls();
  // The previous call zeroed the player id, so this one has no player to destroy and goes directly
  // to the close.
  call(L::leave_network_session);
  EXPECT_EQ(trace(), std::vector<std::string>{"close_network_session"});
}

// Answers the registry from two settings: whether the key opens and which value it holds. Error 2
// is ERROR_FILE_NOT_FOUND, given for a missing key and for a missing value alike.
class PlayerCountTest : public NetworkSetupTest {
 protected:
  PlayerCountTest() {
    stub_import(L::import_RegOpenKeyExA, "RegOpenKeyExA", 5, [this](CpuState& c) {
      c.eax = key_known ? 0 : 2;
      if (key_known) wr32(c, recomp::stack_argument(c, 5), settings_key);
    });
    stub_import(L::import_RegQueryValueExA, "RegQueryValueExA", 6, [this](CpuState& c) {
      c.eax = 2;
      if (!stored) return;
      // The caller must state a buffer of 4 bytes before the query; this is checked only when
      // there is a value to hand out.
      EXPECT_EQ(rd32(c, recomp::stack_argument(c, 6)), 4u);
      wr32(c, recomp::stack_argument(c, 5), *stored);
      c.eax = 0;
    });
    answer_import(L::import_RegSetValueExA, "RegSetValueExA", 6, 0);
    answer_import(L::import_RegCloseKey, "RegCloseKey", 1, 0);
  }
  bool key_known = true;
  std::optional<u32> stored;
};

// SavedPlayerCount starts at 9, so the default 2 must be written by the routine. The stored 4 of
// the first case is out of reach because the key does not open, and then nothing is closed. The 7
// comes back as it is: loading does not limit the count.
TEST_F(PlayerCountTest, TheCountIsReadAsStoredAndTwoWithoutAValue) {
  struct Case {
    bool key;
    std::optional<u32> stored;
    u32 count;
    std::vector<std::string> calls;
  };
  const Case cases[] = {
      {false, 4, 2, {"RegOpenKeyExA"}},
      {true, std::nullopt, 2, {"RegOpenKeyExA", "RegQueryValueExA", "RegCloseKey"}},
      {true, 3, 3, {"RegOpenKeyExA", "RegQueryValueExA", "RegCloseKey"}},
      {true, 7, 7, {"RegOpenKeyExA", "RegQueryValueExA", "RegCloseKey"}},
  };
  for (const Case& k : cases) {
    t.forget_calls();
    key_known = k.key;
    stored = k.stored;
    put(t.c, L::SavedPlayerCount, 9);
    call(L::load_player_count);
    EXPECT_EQ(get(t.c, L::SavedPlayerCount), k.count);
    EXPECT_EQ(trace(), k.calls);
    const StubCall open = calls_to("RegOpenKeyExA")[0];
    // Access 1 is KEY_QUERY_VALUE, as loading only reads. The fifth argument is left out, being
    // just the place for the handle.
    EXPECT_EQ(std::vector<u32>(open.arguments, open.arguments + 4),
              (std::vector<u32>{0x80000002, L::settings_subkey_text, 0, 1}));
    if (k.key) {
      const StubCall query = calls_to("RegQueryValueExA")[0];
      EXPECT_EQ(std::vector<u32>(query.arguments, query.arguments + 5),
                (std::vector<u32>{settings_key, L::player_count_value_name, 0, 0, L::SavedPlayerCount.address}));
      EXPECT_EQ(calls_to("RegCloseKey")[0].arguments[0], settings_key);
    }
  }
}

// Type 4 is REG_DWORD and the last 4 its size. Saving opens the key with KEY_ALL_ACCESS, and a
// failed open returns its error 2 with no further call.
TEST_F(PlayerCountTest, TheCountIsWrittenAsADwordWhenTheKeyOpens) {
  put(t.c, L::SavedPlayerCount, 3);
  EXPECT_EQ(call(L::save_player_count), 0u);
  const StubCall set = calls_to("RegSetValueExA").at(0);
  EXPECT_EQ(std::vector<u32>(set.arguments, set.arguments + 6),
            (std::vector<u32>{settings_key, L::player_count_value_name, 0, 4, L::SavedPlayerCount.address, 4}));
  EXPECT_EQ(calls_to("RegOpenKeyExA")[0].arguments[3], 0xF003Fu);
  t.forget_calls();
  key_known = false;
  EXPECT_EQ(call(L::save_player_count), 2u);
  EXPECT_EQ(trace(), std::vector<std::string>{"RegOpenKeyExA"});
}

TEST_F(PlayerCountTest, NetworkTextsGoToTheNetworkKey) {
  put(t.c, L::NetworkKey, network_key);
  // Both writers must make the same call: type 1, REG_SZ, with the given length 39 passed on
  // unchanged.
  for (recomp::Routine writer : {L::write_network_text, L::write_network_text_b}) {
    t.forget_calls();
    call(writer, {0x4ab198, 0x5de660, 39});
    const StubCall set = calls_to("RegSetValueExA").at(0);
    EXPECT_EQ(std::vector<u32>(set.arguments, set.arguments + 6),
              (std::vector<u32>{network_key, 0x4ab198, 0, 1, 0x5de660, 39}));
  }
  t.forget_calls();
  stored = 0x41;
  // The size variable belongs to the caller and must hold 4 beforehand, or the query stub's own
  // check fails.
  wr32(t.c, 0x5de700, 4);
  const u32 esp = t.c.esp;
  EXPECT_EQ(call(L::read_network_value, {0x4ab1b4, 0x5de628, 0x5de700}), 0u);
  const StubCall query = calls_to("RegQueryValueExA").at(0);
  // The type goes to esp - 4, the stack slot of the third argument, which was pushed first.
  EXPECT_EQ(std::vector<u32>(query.arguments, query.arguments + 6),
            (std::vector<u32>{network_key, 0x4ab1b4, 0, esp - 4, 0x5de628, 0x5de700}));
}

}  // namespace
}  // namespace kolv::testing
