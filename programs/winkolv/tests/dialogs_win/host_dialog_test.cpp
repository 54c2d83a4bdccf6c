// The host-session dialog driven with the messages of its modal box, over
// the game's command tables as the compiler lays them out, a small model of
// its edit controls and radio buttons, and recording stubs of the session
// layer and the network settings.
#include "dialogs_win/connection_dialogs.h"

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "../shell/shell_fixture.h"

namespace kolv::testing {
namespace {

// GetDlgItem answers control_base plus the identifier, so a recorded window handle can be turned
// back into its control by subtraction.
constexpr u32 host_dialog = 0x2500, game_window = 0x10E, control_base = 0xB0000;
constexpr u32 wm_init_dialog = 0x110, wm_command = 0x111, en_change = 0x300;
// Base of the handler addresses put into the command table, one every 0x40 bytes.
constexpr u32 host_code = 0x00408e00;
constexpr u32 e_fail = 0x80004005u;

// The maps below are the state shared between the stubs: checks and edits hold the controls,
// stored feeds the settings reads, and written collects the settings writes. The two result
// members choose whether making the session or the player succeeds.
class HostDialogTest : public ShellTest {
 protected:
  HostDialogTest() {
    put(t.c, L::main_window, game_window);
    command_tables({1001, 1022, 1025, 1065, 1066, 1067, 1081, 1083});
    stub_import(L::import_GetDlgItem, "GetDlgItem", 2,
                [](CpuState& c) { c.eax = control_base + recomp::stack_argument(c, 2); });
    stub_import(L::import_ShowWindow, "ShowWindow", 2);
    stub_import(L::import_EndDialog, "EndDialog", 2, [](CpuState& c) { c.eax = 1; });
    stub_import(L::import_SendMessageA, "SendMessageA", 4);
    // The range is inclusive. Each button in it is cleared except the chosen one, which keeps the
    // group at one checked button.
    stub_import(L::import_CheckRadioButton, "CheckRadioButton", 4, [this](CpuState& c) {
      for (u32 id = recomp::stack_argument(c, 2); id <= recomp::stack_argument(c, 3); ++id)
        checks[id] = id == recomp::stack_argument(c, 4);
    });
    stub_import(L::import_SendDlgItemMessageA, "SendDlgItemMessageA", 5, [this](CpuState& c) {
      // Only message 0xF0, the query for a button's check state, can answer 1, and only for a
      // button that the model holds as checked.
      c.eax = recomp::stack_argument(c, 3) == 0xF0 && checks[recomp::stack_argument(c, 2)] ? 1 : 0;
    });
    stub_import(L::import_SetDlgItemTextA, "SetDlgItemTextA", 3, [this](CpuState& c) {
      edits[recomp::stack_argument(c, 2)] = recomp::read_guest_string(c, recomp::stack_argument(c, 3));
    });
    stub_import(L::import_GetDlgItemTextA, "GetDlgItemTextA", 4, [this](CpuState& c) {
      const std::string& s = edits[recomp::stack_argument(c, 2)];
      const u32 out = recomp::stack_argument(c, 3), size = recomp::stack_argument(c, 4);
      // One byte of the room is kept for the terminator, so a size of 50 yields at most 49
      // characters. The size must not be 0, or the subtraction would wrap.
      const u32 n = std::min<u32>(static_cast<u32>(s.size()), size - 1);
      for (u32 i = 0; i < n; ++i) wr8(c, out + i, static_cast<u8>(s[i]));
      wr8(c, out + n, 0);
      c.eax = n;
    });
    stub(L::read_network_value, "read_network_value", [this](CpuState& c) {
      const u32 name = recomp::stack_argument(c, 1), out = recomp::stack_argument(c, 2);
      // The third argument points to a word holding the room, which has to be set to 51 before
      // each read.
      EXPECT_EQ(rd32(c, recomp::stack_argument(c, 3)), 51u);
      c.eax = 2;
      const auto it = stored.find(name);
      if (it == stored.end()) return;
      for (u32 i = 0; i < it->second.size(); ++i) wr8(c, out + i, static_cast<u8>(it->second[i]));
      // A text of 51 characters fills the field and gets no terminator. The test of over-long
      // names depends on this.
      if (it->second.size() < 51) wr8(c, out + static_cast<u32>(it->second.size()), 0);
      c.eax = 0;
    });
    // Both writers share one recorder, so written keeps the order of the writes across the two
    // routines.
    for (const auto& [routine, name] : {std::pair{L::write_network_text, "write_network_text"},
                                        std::pair{L::write_network_text_b, "write_network_text_b"}}) {
      stub(routine, name, [this](CpuState& c) {
        written.push_back({recomp::stack_argument(c, 1), recomp::read_guest_string(c, recomp::stack_argument(c, 2)),
                           recomp::stack_argument(c, 3)});
      });
    }
    stub(L::guid_to_text, "guid_to_text");
    // The narrow text is fixed here, so these tests follow the buffers through the calls and not
    // the GUID's digits.
    stub(L::wide_to_narrow, "wide_to_narrow",
         [this](CpuState& c) { text(recomp::stack_argument(c, 1), "{connection}"); });
    stub(L::create_network_session, "create_network_session", [this](CpuState& c) {
      // The name is copied while the call runs, so later changes to guest memory do not alter what
      // the test compares.
      session_name = recomp::read_guest_string(c, recomp::stack_argument(c, 1));
      c.eax = session_result;
    });
    stub(L::create_network_player, "create_network_player", [this](CpuState& c) {
      player_name = recomp::read_guest_string(c, recomp::stack_argument(c, 2));
      c.eax = player_result;
    });
    stub(L::save_player_count, "save_player_count");
    stub(L::free_provider_list_data, "free_provider_list_data");
    stub(L::release_network_session, "release_network_session");
  }

  // The game's command tables: one block per case, in the order of the
  // cases, and the block of every other identifier last.
  void command_tables(std::vector<u32> cases) {
    // Every identifier first gets entry 8, the block of the others; the listed ones then get their
    // position. With 1022 second in the list, index byte 21 becomes 1 and leads to host_code +
    // 0x40.
    for (u32 id = 1001; id <= 1083; ++id) wr8(t.c, L::host_dialog_command_index + id - 1001, 8);
    for (u32 k = 0; k < cases.size(); ++k) wr8(t.c, L::host_dialog_command_index + cases[k] - 1001, static_cast<u8>(k));
    for (u32 k = 0; k <= 8; ++k) wr32(t.c, L::host_dialog_command_handlers + 4 * k, host_code + 0x40 * k);
  }

  u32 send(u32 message, u32 w = 0) {
    // Marker values in the registers that a stdcall procedure must preserve. They are checked
    // after every message, so each test also covers the saving and restoring of registers.
    t.c.ebx = 0xB0B0;
    t.c.esi = 0x5151;
    t.c.edi = 0xD1D1;
    t.c.ebp = 0xBEBE;
    const u32 result = call_stdcall(L::host_session_dialog_proc, {host_dialog, message, w, 0});
    EXPECT_EQ(t.c.ebx, 0xB0B0u);
    EXPECT_EQ(t.c.esi, 0x5151u);
    EXPECT_EQ(t.c.edi, 0xD1D1u);
    EXPECT_EQ(t.c.ebp, 0xBEBEu);
    return result;
  }
  // The notice goes in the high half and the identifier in the low half: 1001 with en_change
  // becomes 0x030003E9.
  u32 command(u32 id, u32 notice = 0) { return send(wm_command, (notice << 16) | id); }

  // The controls ShowWindow was given with `show`, in order.
  std::vector<u32> shown(u32 show) const {
    std::vector<u32> out;
    for (const StubCall& call : calls_to("ShowWindow"))
      if (call.arguments[1] == show) out.push_back(call.arguments[0] - control_base);
    return out;
  }
  // Whether the last ShowWindow of the create button showed it.
  bool create_shown() const {
    bool visible = false;
    // Later calls overwrite earlier ones, so the last state counts. Without any call for the
    // button the answer is false.
    for (const StubCall& call : calls_to("ShowWindow"))
      if (call.arguments[0] == control_base + 1083) visible = call.arguments[1] == 5;
    return visible;
  }
  std::vector<u32> end_values() const {
    std::vector<u32> out;
    for (const StubCall& call : calls_to("EndDialog")) out.push_back(call.arguments[1]);
    return out;
  }
  // Leaves SendMessageA out, so the expected lists hold only the dialog's own steps; the repaint
  // is checked separately where it matters.
  std::vector<std::string> outline() const {
    std::vector<std::string> out;
    for (const std::string& name : trace())
      if (name != "SendMessageA") out.push_back(name);
    return out;
  }
  // Opens the dialog with a given limit, stored count and settings key. Calls are forgotten before
  // the message is sent, so the recorded ones are exactly those of the opening. The controls and
  // stored values are kept from earlier openings.
  void begin(i32 limit, u32 players, bool key) {
    put(t.c, L::connection_player_limit, limit);
    put(t.c, L::SavedPlayerCount, players);
    // Only zero or nonzero matters here: zero stands for no open settings.
    put(t.c, L::NetworkKey, key ? 0x48 : 0);
    t.forget_calls();
    EXPECT_EQ(send(wm_init_dialog), 1u);
  }

  struct Written {
    u32 name;
    std::string text;
    u32 size;
  };
  std::map<u32, bool> checks;
  std::map<u32, std::string> edits;
  std::map<u32, std::string> stored;  // value name address -> stored text
  std::vector<Written> written;
  std::string session_name, player_name;
  u32 session_result = 0, player_result = 0;
};

TEST_F(HostDialogTest, ThePlayerCountIsHeldToWhatTheConnectionAllows) {
  struct Case {
    i32 limit;
    u32 stored, players;
    std::vector<u32> hidden;
  };
  // With a limit of 2 and a stored count of 4 the count becomes 2, and the buttons for 4 and 3
  // players are hidden in that order. A count within the limit stays as it is: limit 4 with 3
  // stored keeps 3.
  const Case cases[] = {
      {2, 4, 2, {1067, 1066}}, {3, 4, 3, {1067}}, {4, 3, 3, {}}, {4, 4, 4, {}}, {2, 2, 2, {1067, 1066}},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(::testing::Message() << k.limit << " " << k.stored);
    // The model outlives a case, so a button checked by the previous one has to be cleared.
    checks.clear();
    begin(k.limit, k.stored, false);
    EXPECT_EQ(get(t.c, L::SavedPlayerCount), k.players);
    EXPECT_EQ(get(t.c, L::network_game_type), k.players);
    std::vector<u32> hidden = shown(0);
    hidden.pop_back();  // the create button, with no names
    EXPECT_EQ(hidden, k.hidden);
    // The buttons follow the count: 1063 + 2 is 1065 and 1063 + 4 is 1067.
    EXPECT_TRUE(checks[1063 + k.players]);
    EXPECT_EQ(calls_to("CheckRadioButton")[0].arguments[1], 1065u);
    EXPECT_EQ(calls_to("CheckRadioButton")[0].arguments[2], 1067u);
    EXPECT_FALSE(create_shown());
    EXPECT_TRUE(calls_to("read_network_value").empty());
  }
}

TEST_F(HostDialogTest, StoredNamesAreShownAndTheCreateButtonWithThem) {
  // Old texts in the fields make sure that the names shown come from the settings.
  text(L::network_player_name, "old player");
  text(L::network_session_name, "old session");
  stored[L::player_name_value_name] = "Ada";
  stored[L::session_name_value_name] = "Evening game";
  begin(4, 2, true);
  EXPECT_EQ(edits[1001], "Ada");
  EXPECT_EQ(edits[1025], "Evening game");
  EXPECT_TRUE(create_shown());
  // The player's name is read and shown first, then the session's. The create button is decided
  // only after both controls have been read back.
  EXPECT_EQ(outline(), (std::vector<std::string>{"CheckRadioButton", "read_network_value", "SetDlgItemTextA",
                                                 "read_network_value", "SetDlgItemTextA", "GetDlgItemTextA",
                                                 "GetDlgItemTextA", "GetDlgItem", "ShowWindow"}));
  // The session name is the first to be read back, which is why an empty one later spares the read
  // of the player's name.
  EXPECT_EQ(calls_to("GetDlgItemTextA")[0].arguments[1], 1025u);
  EXPECT_EQ(calls_to("GetDlgItemTextA")[0].arguments[3], 50u);

  // Without the player's name nothing is set in its edit control, and the
  // fields are emptied before the reads.
  stored.erase(L::player_name_value_name);
  // The controls keep their texts between openings, so they are emptied to show that the opening
  // itself sets nothing for the player.
  edits.clear();
  begin(4, 2, true);
  EXPECT_EQ(edits[1001], "");
  EXPECT_EQ(text(L::network_player_name), "");
  // The one text set is the session's, which is still stored. It alone is not enough to show the
  // create button.
  EXPECT_EQ(calls_to("SetDlgItemTextA").size(), 1u);
  EXPECT_FALSE(create_shown());

  // Without settings the fields are emptied and nothing is read.
  text(L::network_session_name, "left over");
  edits.clear();
  begin(4, 2, false);
  EXPECT_EQ(text(L::network_session_name), "");
  EXPECT_EQ(calls_to("GetDlgItemTextA").size(), 1u);  // no session name: the player's is not read
  EXPECT_FALSE(create_shown());
}

TEST_F(HostDialogTest, AStoredNameThatFillsItsFieldIsCutToIt) {
  // 51 characters are as many as the field holds, so the read leaves no terminator in it.
  stored[L::player_name_value_name] = std::string(51, 'p');
  stored[L::session_name_value_name] = std::string(51, 's');
  // A letter directly behind the field. If the last byte of the field were not made a terminator,
  // the shown name would run on into this letter instead of ending at 50 characters.
  wr8(t.c, L::network_player_name + 51, 'x');
  begin(4, 2, true);
  EXPECT_EQ(edits[1001], std::string(50, 'p'));
  EXPECT_EQ(edits[1025], std::string(50, 's'));
}

TEST_F(HostDialogTest, NameChangesShowOrHideTheCreateButton) {
  begin(4, 2, false);
  edits[1001] = "Ada";
  edits[1025] = "Game";
  // The opening hid the create button, so its calls are dropped and create_shown judges only the
  // change that follows.
  t.forget_calls();
  EXPECT_EQ(command(1001, en_change), 1u);  // the first block answers 1
  EXPECT_TRUE(create_shown());
  EXPECT_EQ(text(L::network_player_name), "Ada");
  EXPECT_EQ(text(L::network_session_name), "Game");

  edits[1025] = "";
  t.forget_calls();
  EXPECT_EQ(command(1025, en_change), 0u);  // the second answers 0
  EXPECT_FALSE(create_shown());
  // An empty session name settles the matter, so the player's control is not read.
  EXPECT_EQ(calls_to("GetDlgItemTextA").size(), 1u);

  // The reverse case: the session name is there and the player's is missing, which hides the
  // button as well.
  edits[1025] = "Game";
  edits[1001] = "";
  command(1025, en_change);
  EXPECT_FALSE(create_shown());

  // Any other notice of an edit control does nothing.
  t.forget_calls();
  EXPECT_EQ(command(1001, 0x100), 0u);
  EXPECT_EQ(command(1025, 0x200), 0u);
  EXPECT_TRUE(trace().empty());
}

TEST_F(HostDialogTest, TheNameBlocksAreTakenFromTheGamesTable) {
  // The session name's block laid out first: it answers 1 and the player's 0.
  command_tables({1025, 1022, 1001, 1065, 1066, 1067, 1081, 1083});
  begin(4, 2, false);
  edits[1001] = "Ada";
  edits[1025] = "Game";
  // The index byte is now 0 for 1025 and 2 for 1001. The answer follows the block's place in the
  // table, while the button still needs both names.
  EXPECT_EQ(command(1025, en_change), 1u);
  EXPECT_EQ(command(1001, en_change), 0u);
  EXPECT_TRUE(create_shown());
}

TEST_F(HostDialogTest, ARadioButtonSetsTheCountOnlyWhenChecked) {
  begin(4, 2, false);
  t.forget_calls();
  // Opening with two players checked 1065, so the query for 1067 answers 0 and the count stays 2.
  EXPECT_EQ(command(1067), 1u);  // not checked
  EXPECT_EQ(get(t.c, L::network_game_type), 2u);
  EXPECT_EQ(get(t.c, L::SavedPlayerCount), 2u);
  EXPECT_EQ(calls_to("SendDlgItemMessageA")[0].arguments[1], 1067u);
  EXPECT_EQ(calls_to("SendDlgItemMessageA")[0].arguments[2], 0xF0u);
  for (u32 players = 2; players <= 4; ++players) {
    checks.clear();
    // The stubs do not react to a click, so the test sets the check state before it sends the
    // command.
    checks[1063 + players] = true;
    EXPECT_EQ(command(1063 + players), 1u);
    EXPECT_EQ(get(t.c, L::network_game_type), players);
    EXPECT_EQ(get(t.c, L::SavedPlayerCount), players);
  }
}

TEST_F(HostDialogTest, CancelDropsTheSessionAndBackKeepsIt) {
  begin(4, 2, false);
  t.forget_calls();
  EXPECT_EQ(command(1022), 1u);
  // Cancel gives up the provider list and the session before the dialog ends.
  EXPECT_EQ(outline(), (std::vector<std::string>{"free_provider_list_data", "release_network_session", "EndDialog"}));
  EXPECT_EQ(get(t.c, L::NetworkStepResult), 0u);
  EXPECT_EQ(end_values(), std::vector<u32>{0});
  // The last message goes to the game's window and is WM_PAINT, 0xF.
  EXPECT_EQ(calls_to("SendMessageA").back().arguments[0], game_window);
  EXPECT_EQ(calls_to("SendMessageA").back().arguments[1], 0xFu);

  t.forget_calls();
  EXPECT_EQ(command(1081), 1u);
  // Going back releases nothing. The step result 2, where cancel leaves 0, tells the two ways out
  // apart, as EndDialog gets 0 in both.
  EXPECT_EQ(outline(), std::vector<std::string>{"EndDialog"});
  EXPECT_EQ(get(t.c, L::NetworkStepResult), 2u);
  EXPECT_EQ(end_values(), std::vector<u32>{0});
}

TEST_F(HostDialogTest, CreateRemembersTheChoicesThenMakesTheSessionAndThePlayer) {
  struct Case {
    bool key;
    u32 session, player, result;
    std::vector<std::string> calls;
  };
  // The order of the settings writes: the connection's GUID goes through wide and narrow text to
  // the _b writer, then the player's and the session's names go to the other one.
  const std::vector<std::string> remember = {"guid_to_text", "wide_to_narrow", "write_network_text_b",
                                             "write_network_text", "write_network_text"};
  // Puts the settings calls in front only when there is a key; without one the expected list
  // starts at the session.
  const auto with = [&](bool key, std::vector<std::string> rest) {
    std::vector<std::string> out = key ? remember : std::vector<std::string>{};
    out.insert(out.end(), rest.begin(), rest.end());
    return out;
  };
  // A failure ends the sequence where it happens. If the session fails, no player is made, no
  // count is saved and the provider list is kept, with result 5. The dialog ends in every case.
  const Case cases[] = {
      {true, 0, 0, 1,
       with(true, {"create_network_session", "create_network_player", "save_player_count", "free_provider_list_data",
                   "EndDialog"})},
      {false, 0, 0, 1,
       with(false, {"create_network_session", "create_network_player", "save_player_count",
                    "free_provider_list_data", "EndDialog"})},
      {true, e_fail, 0, 5, with(true, {"create_network_session", "EndDialog"})},
      {false, 0, e_fail, 5, with(false, {"create_network_session", "create_network_player", "EndDialog"})},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(::testing::Message() << k.key << " " << k.session << " " << k.player);
    // Opening empties both name fields, so the names have to be written after it and not before.
    begin(4, 3, k.key);
    text(L::network_player_name, "Ada");
    text(L::network_session_name, "Evening game");
    session_result = k.session;
    player_result = k.player;
    // Settings writes add up across cases, and the count of three below holds for one case only.
    written.clear();
    t.forget_calls();
    EXPECT_EQ(command(1083), 1u);
    EXPECT_EQ(outline(), k.calls);
    EXPECT_EQ(get(t.c, L::NetworkStepResult), k.result);
    EXPECT_EQ(end_values(), std::vector<u32>{0});
    EXPECT_EQ(session_name, "Evening game");
    // The player count passed is the 3 that begin stored, which lies within the limit of 4.
    EXPECT_EQ(calls_to("create_network_session")[0].arguments[1], 3u);
    // After a failed session there is no call for the player, and reading the first one would go
    // past the end of the list.
    if (k.session == 0) {
      const StubCall player = calls_to("create_network_player")[0];
      EXPECT_EQ(player.arguments[0], L::local_network_player.address);
      EXPECT_EQ(player_name, "Ada");
      EXPECT_EQ(player.arguments[2], 0u);
      EXPECT_EQ(player.arguments[3], 0u);
      EXPECT_EQ(player.arguments[4], 0u);
    }
    if (k.key) {
      EXPECT_EQ(calls_to("guid_to_text")[0].arguments[0], L::chosen_connection_guid);
      // The buffer that received the GUID's text must be the one that is narrowed.
      EXPECT_EQ(calls_to("guid_to_text")[0].arguments[1], calls_to("wide_to_narrow")[0].arguments[1]);
      // 78 is 2 * 39, twice the 38 characters of a GUID text with its terminator; the write below
      // passes 39.
      EXPECT_EQ(calls_to("wide_to_narrow")[0].arguments[2], 78u);
      // Asserted, not only expected, since the lines below index three entries.
      ASSERT_EQ(written.size(), 3u);
      EXPECT_EQ(written[0].name, L::connection_value_name);
      EXPECT_EQ(written[0].text, "{connection}");
      EXPECT_EQ(written[0].size, 39u);
      EXPECT_EQ(written[1].name, L::player_name_value_name);
      EXPECT_EQ(written[1].text, "Ada");
      EXPECT_EQ(written[1].size, 51u);
      EXPECT_EQ(written[2].name, L::session_name_value_name);
      EXPECT_EQ(written[2].text, "Evening game");
      EXPECT_EQ(written[2].size, 51u);
    }
  }
}

TEST_F(HostDialogTest, OtherMessagesAndIdentifiersAreNotHandled) {
  begin(4, 2, false);
  t.forget_calls();
  // 1000 and 1084 lie just outside the table of 1001 to 1083, 1050 lies inside it but leads to the
  // last block, and 0xFFFF is the largest identifier that fits in the low half.
  for (u32 id : {1000u, 1050u, 1084u, 0xFFFFu}) EXPECT_EQ(command(id), 0u);
  EXPECT_EQ(send(0x20), 0u);
  // 1083 would create the session in a command message; in any other message the same value must
  // have no effect.
  EXPECT_EQ(send(0x113, 1083), 0u);
  EXPECT_TRUE(trace().empty());
}

}  // namespace
}  // namespace kolv::testing
