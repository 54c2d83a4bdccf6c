/*
 * Drives the level wait dialog, the session check and the storing of the agreed level with
 * scripted messages and a scripted session object. Tests queue (code, flag) pairs in the inbox,
 * and the receive stub gives out one per call. A tick shows the level received, flag 1 ends the
 * dialog, and the session check follows. A test that needs a session calls session() before its
 * first tick.
 */
#include "network_setup_fixture.h"

namespace kolv::testing {
namespace {

constexpr u32 level_wait_code = 0x00410500;
constexpr u32 direct_play = 0x00360000;
constexpr u32 level_names = 0x00710000;
constexpr u32 get_session_desc = 0x58;

class LevelWaitTest : public NetworkSetupTest {
 protected:
  LevelWaitTest() {
    fill_case_tables(L::level_wait_message_index_table, L::level_wait_handler_table, level_wait_code);
    // The result is cleared first, so the early return on an empty inbox reads as nothing
    // received.
    stub(L::receive_network_pair, "receive_network_pair", [this](CpuState& c) {
      c.eax = 0;
      if (inbox.empty()) return;
      const u32 out = t.calls().back().arguments[0];
      wr32(c, out, inbox.front().first);
      wr32(c, out + 4, inbox.front().second);
      inbox.erase(inbox.begin());
      c.eax = 1;
    });
    stub(L::send_network_pair, "send_network_pair");
    // The address returned encodes the number asked for, so level_names + 14 as the text pointer
    // proves that level 14 was shown.
    stub(L::select_level_record, "level_name_text",
         [this](CpuState& c) { c.eax = level_names + t.calls().back().arguments[0]; });
  }
  // A session object whose GetSessionDesc answers `result` and reports the
  // player counts.
  void session(u32 result, u32 max_players, u32 current_players) {
    interface_ = std::make_unique<recomp::testing::GuestComInterface>(
        t, recomp::testing::ComInterfaceLayout{.table = direct_play + 0x100, .code = 0x00380000});
    // Offsets 40 and 44 are dwMaxPlayers and dwCurrentPlayers in DirectPlay's DPSESSIONDESC2. The
    // counts are written even when the result is a failure. The parameters are captured by value
    // because the call comes after session() has returned.
    interface_->method(get_session_desc, 3, [=, this](CpuState& c, const recomp::testing::ComCall& call) {
      size_word = rd32(c, call.argument(2));
      described_size = rd32(c, call.argument(1));
      wr32(c, call.argument(1) + 40, max_players);
      wr32(c, call.argument(1) + 44, current_players);
      return result;
    });
    put(t.c, L::DirectPlayObject, interface_->object(direct_play));
  }
  std::vector<std::pair<u32, u32>> inbox;  // (code, flag) of the messages waiting
  std::unique_ptr<recomp::testing::GuestComInterface> interface_;
  u32 size_word = 0, described_size = 0;
};

TEST_F(LevelWaitTest, TheSessionCheckReportsAPlayerGoneOrAnUnreadableSession) {
  struct Case {
    bool object;
    u32 result, max_players, current_players;
    u32 incomplete;
  };
  // Without an object the answer is 0. With one, a failure gives 1 even at 3 of 3 players, and so
  // do unequal counts, whether 2 of 3 or 4 of 2.
  const Case cases[] = {
      {false, 0, 0, 0, 0}, {true, 0, 3, 3, 0}, {true, 0, 3, 2, 1}, {true, 0x80004005, 3, 3, 1}, {true, 0, 2, 4, 1},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(::testing::Message() << k.result << " " << k.max_players << " " << k.current_players);
    // Without this reset, a 1 left by the case before could pass for this case's answer.
    put(t.c, L::SessionBrokenFlag, 0);
    put(t.c, L::DirectPlayObject, 0);
    size_word = described_size = 0;
    if (k.object) session(k.result, k.max_players, k.current_players);
    t.c.ecx = 0x1234;
    EXPECT_EQ(call(L::check_session_incomplete), k.incomplete);
    EXPECT_EQ(get(t.c, L::SessionBrokenFlag), k.incomplete);
    if (k.object) {
      EXPECT_EQ(size_word, 256u);
      EXPECT_EQ(described_size, 256u);
      EXPECT_EQ(t.c.ecx, 256u);  // the size word is the pushed ECX's slot
    } else {
      EXPECT_EQ(t.c.ecx, 0x1234u);
    }
  }
}

TEST_F(LevelWaitTest, TheAgreedLevelIsTheLastChoiceReceived) {
  put(t.c, L::network_choice, 17);
  EXPECT_EQ(call(L::store_agreed_level), 17u);
  EXPECT_EQ(get(t.c, L::agreed_level), 17u);
}

TEST_F(LevelWaitTest, WithoutASessionNothingArrivesAndCancelTellsTheOthers) {
  put(t.c, L::agreed_level, 5);
  EXPECT_EQ(message(L::level_wait_dialog_proc, wm_init_dialog), 1u);
  EXPECT_EQ(shown_controls(0), std::vector<u32>{1072});
  ASSERT_EQ(calls_to("SetTimer").size(), 1u);
  EXPECT_EQ(calls_to("SetTimer")[0].arguments[2], 500u);
  EXPECT_EQ(get(t.c, L::LevelWaitTimer), 1u);
  for (int tick = 0; tick < 3; ++tick) EXPECT_EQ(message(L::level_wait_dialog_proc, wm_timer, 1), 1u);
  EXPECT_TRUE(calls_to("SetDlgItemTextA").empty());
  EXPECT_TRUE(calls_to("EndDialog").empty());

  t.forget_calls();
  // Cancel ends the dialog with 0 before it sends (201, 1), the same pair that the last test feeds
  // in as received.
  EXPECT_EQ(message(L::level_wait_dialog_proc, wm_command, 1022), 1u);
  EXPECT_EQ(trace(), (std::vector<std::string>{"EndDialog", "send_network_pair", "SendMessageA"}));
  EXPECT_EQ(end_dialog_results(), std::vector<u32>{0});
  EXPECT_EQ(calls_to("send_network_pair")[0].arguments[0], 201u);
  EXPECT_EQ(calls_to("send_network_pair")[0].arguments[1], 1u);
  EXPECT_EQ(get(t.c, L::agreed_level), 5u);  // the timer is not killed, the level kept
  EXPECT_EQ(message(L::level_wait_dialog_proc, wm_command, 1021), 0u);
}

TEST_F(LevelWaitTest, SelectionsAreShownOneATickAndTheStartEndsTheWait) {
  session(0, 2, 2);
  message(L::level_wait_dialog_proc, wm_init_dialog);
  // Three pairs need three ticks: flag 0 only shows 12 and then 14, and the repeat of 14 with flag
  // 1 is the start.
  inbox = {{12, 0}, {14, 0}, {14, 1}};
  message(L::level_wait_dialog_proc, wm_timer, 1);
  EXPECT_EQ(get(t.c, L::network_choice), 12u);
  message(L::level_wait_dialog_proc, wm_timer, 1);
  EXPECT_TRUE(calls_to("EndDialog").empty());
  t.forget_calls();
  message(L::level_wait_dialog_proc, wm_timer, 1);
  // The closing "?" is the GetSessionDesc call, which has no stub name; the session check runs
  // even after EndDialog.
  EXPECT_EQ(trace(), (std::vector<std::string>{"receive_network_pair", "level_name_text", "SetDlgItemTextA", "KillTimer",
                                               "EndDialog", "SendMessageA", "?"}));
  EXPECT_EQ(end_dialog_results(), std::vector<u32>{1});
  EXPECT_EQ(calls_to("SetDlgItemTextA")[0].arguments[1], 1112u);
  EXPECT_EQ(calls_to("SetDlgItemTextA")[0].arguments[2], level_names + 14);
  EXPECT_EQ(get(t.c, L::agreed_level), 14u);
  EXPECT_EQ(get(t.c, L::SessionBrokenFlag), 0u);
}

TEST_F(LevelWaitTest, AStartThatArrivesAfterAPlayerLeftEndsWithNothing) {
  // One player is missing, so a single tick ends the dialog twice: (9, 1) gives 1, then the
  // session check gives 0. Each ending kills the timer, and level 9 stays stored.
  session(0, 3, 2);
  message(L::level_wait_dialog_proc, wm_init_dialog);
  inbox = {{9, 1}};
  message(L::level_wait_dialog_proc, wm_timer, 1);
  EXPECT_EQ(end_dialog_results(), (std::vector<u32>{1, 0}));  // the last result counts
  EXPECT_EQ(calls_to("KillTimer").size(), 2u);
  EXPECT_EQ(get(t.c, L::agreed_level), 9u);
  EXPECT_EQ(get(t.c, L::SessionBrokenFlag), 1u);
}

TEST_F(LevelWaitTest, TheCancelCodeEndsTheWaitLikeAStart) {
  session(0, 2, 2);
  message(L::level_wait_dialog_proc, wm_init_dialog);
  // Flag 1 ends the wait here too, and 201 is stored and looked up as if it were a level number.
  inbox = {{201, 1}};
  message(L::level_wait_dialog_proc, wm_timer, 1);
  EXPECT_EQ(end_dialog_results(), std::vector<u32>{1});
  EXPECT_EQ(get(t.c, L::agreed_level), 201u);
  EXPECT_EQ(calls_to("SetDlgItemTextA")[0].arguments[2], level_names + 201);
}

}  // namespace
}  // namespace kolv::testing
