/*
 * Checks the player list dialog: the routine that lays out its rows, the dialog procedure's
 * messages, and entries in the middle of that procedure. A stubbed enumeration plays the session
 * and reports scripted pairs of count and position. The init message enumerates, lays out the rows
 * and starts a timer; a timer message enumerates again, lays the rows out anew if the count
 * changed, and ends the dialog with 1 once the expected number of players is there. The button
 * 1022 ends it with 0.
 */
#include "network_setup_fixture.h"
#include "panic_message.h"

namespace kolv::testing {
namespace {

constexpr u32 player_list_code = 0x00410200;  // the handlers the case tables name (inside the procedure)
constexpr u32 enumeration_failed = 0x80004005;

class PlayerListTest : public NetworkSetupTest {
 protected:
  PlayerListTest() {
    fill_case_tables(L::player_list_message_index_table, L::player_list_handler_table, player_list_code);
    // These made-up pointers serve the tests that call show_player_rows directly; the init message
    // replaces them with the addresses of the real name buffers.
    for (u32 i = 0; i < 4; ++i) wr32(t.c, L::PlayerNamePointers + 4 * i, name(i));
    stub(L::enum_network_players, "enum_network_players", [this](CpuState& c) {
      // An empty script fails and leaves count and position untouched. Otherwise the stub writes
      // both itself and does not call the callback it is given.
      c.eax = enumeration_failed;
      if (players.empty()) return;
      const std::pair<u32, u32> tick = players.front();
      // The last pair is kept, so further ticks see an unchanged session.
      if (players.size() > 1) players.erase(players.begin());
      put(c, L::PlayerNameCount, tick.first);
      put(c, L::LocalPlayerPosition, tick.second);
      c.eax = 0;
    });
  }
  // The enumeration's k-th name, as the name pointers hold it.
  static u32 name(u32 k) { return 0x00700000 + 0x100 * k; }
  std::vector<u32> row_texts() const {  // (name control, text) of SetDlgItemTextA
    std::vector<u32> out;
    for (const StubCall& call : calls_to("SetDlgItemTextA")) {
      EXPECT_EQ(call.arguments[0], test_dialog);
      out.push_back(call.arguments[1]);
      out.push_back(call.arguments[2]);
    }
    return out;
  }
  // (count, position) that each enumeration reports; the last one stays.
  std::vector<std::pair<u32, u32>> players;
};

struct RowCase {
  u32 position, count;
  std::vector<u32> row_entries;  // the enumeration entry in row 1, 2, ...
  u32 number;                    // LocalPlayerNumber, or 99 when unchanged
};

// For a position p from 1 to the count n the player number is n - p, and the player's own entry, p
// - 1, lands in the row with that index: p 2 of n 4 gives number 2, and row 2, counted from 0,
// holds entry 1. Position 4 is the exception: it fills four names and gives number 0 even with n
// 2. Other pairs write no name and leave the number alone.
TEST_F(PlayerListTest, RowsAndThePlayerNumberFollowThePositionAndTheCount) {
  const RowCase cases[] = {
      {1, 1, {0}, 0},          {1, 2, {1, 0}, 1},          {1, 3, {1, 2, 0}, 2},       {1, 4, {1, 2, 3, 0}, 3},
      {2, 2, {1, 0}, 0},       {2, 3, {2, 1, 0}, 1},       {2, 4, {2, 3, 1, 0}, 2},    {3, 3, {2, 1, 0}, 0},
      {3, 4, {3, 2, 1, 0}, 1}, {4, 4, {3, 2, 1, 0}, 0},    {4, 2, {3, 2, 1, 0}, 0},    {2, 1, {}, 99},
      {0, 3, {}, 99},          {5, 4, {}, 99},             {1, 5, {}, 99},             {3, 2, {}, 99},
  };
  constexpr u32 name_controls[] = {1066, 1067, 1068, 1069};
  // Label and name control of each row in turn, so row r has its pair at 2r and 2r + 1.
  constexpr u32 row_controls[] = {144, 1066, 147, 1067, 145, 1068, 146, 1069};
  for (const RowCase& rc : cases) {
    SCOPED_TRACE(::testing::Message() << "p " << rc.position << " n " << rc.count);
    t.forget_calls();
    put(t.c, L::LocalPlayerNumber, 99);
    // Marks the slots, so that rows the routine must not write can be told from rows it wrote.
    for (u32 i = 0; i < 4; ++i) wr32(t.c, L::PlayerRowNames + 4 * i, 0xDEAD);
    put(t.c, L::LocalPlayerPosition, rc.position);
    call(L::show_player_rows, {test_dialog, rc.count});

    // The eight controls are hidden first (0 is SW_HIDE), which removes rows left from a larger
    // count.
    EXPECT_EQ(shown_controls(0), std::vector<u32>(std::begin(row_controls), std::end(row_controls)));
    std::vector<u32> texts;
    // Names are written from the highest row down; the decrement inside the test lets the unsigned
    // counter stop after row 0.
    for (u32 row = static_cast<u32>(rc.row_entries.size()); row-- > 0;) {
      texts.push_back(name_controls[row]);
      texts.push_back(name(rc.row_entries[row]));
    }
    EXPECT_EQ(row_texts(), texts);
    for (u32 row = 0; row < 4; ++row)
      EXPECT_EQ(rd32(t.c, L::PlayerRowNames + 4 * row),
                row < rc.row_entries.size() ? name(rc.row_entries[row]) : 0xDEADu);
    EXPECT_EQ(get(t.c, L::LocalPlayerNumber), rc.number);
    // The first n rows are shown, the highest first, label before name.
    std::vector<u32> shown;
    // Showing rows depends on the count alone: position 0 with count 3 shows three rows without
    // writing a name, while count 5 shows none.
    if (rc.count >= 1 && rc.count <= 4)
      for (u32 row = rc.count; row-- > 0;) {
        shown.push_back(row_controls[2 * row]);
        shown.push_back(row_controls[2 * row + 1]);
      }
    EXPECT_EQ(shown_controls(5), shown);
  }
}

TEST_F(PlayerListTest, ACountOfNoPlayersHidesEveryRowAndWritesNoName) {
  put(t.c, L::LocalPlayerPosition, 0);
  call(L::show_player_rows, {test_dialog, 0});
  EXPECT_EQ(shown_controls(0).size(), 8u);
  EXPECT_TRUE(shown_controls(5).empty());
  EXPECT_TRUE(calls_to("SetDlgItemTextA").empty());
}

TEST_F(PlayerListTest, WithoutASessionTheListWaitsUntilCancelled) {
  // dplayx created no object: the enumeration fails without calling back.
  EXPECT_EQ(message(L::player_list_dialog_proc, wm_init_dialog), 1u);
  for (u32 i = 0; i < 4; ++i) {
    // Both pointer tables start in enumeration order, with buffers 56 bytes apart.
    EXPECT_EQ(rd32(t.c, L::PlayerNamePointers + 4 * i), L::PlayerNameBuffers + 56 * i);
    EXPECT_EQ(rd32(t.c, L::PlayerRowNames + 4 * i), L::PlayerNameBuffers + 56 * i);
  }
  const std::vector<StubCall> enumerations = calls_to("enum_network_players");
  ASSERT_EQ(enumerations.size(), 1u);
  EXPECT_EQ(std::vector<u32>(enumerations[0].arguments, enumerations[0].arguments + 4),
            (std::vector<u32>{0, L::add_player_name.address, 0, 0}));
  EXPECT_TRUE(shown_controls(5).empty());
  ASSERT_EQ(calls_to("SetTimer").size(), 1u);
  EXPECT_EQ(calls_to("SetTimer")[0].arguments[1], 1u);
  EXPECT_EQ(calls_to("SetTimer")[0].arguments[2], 500u);
  EXPECT_EQ(get(t.c, L::PlayerListTimer), 1u);
  ASSERT_EQ(calls_to("SetClassLongA").size(), 1u);
  EXPECT_EQ(calls_to("SetClassLongA")[0].arguments[0], control_handle_base + 1022);
  // 0xFFFFFFF4 is -12, GCL_HCURSOR: the window class of button 1022 gets the game's cursor.
  EXPECT_EQ(calls_to("SetClassLongA")[0].arguments[1], 0xFFFFFFF4u);
  EXPECT_EQ(calls_to("SetClassLongA")[0].arguments[2], test_cursor);

  // Two players are expected while the failing enumeration leaves the count at 0, so no tick can
  // end the list.
  put(t.c, L::NetworkPlayerCount, 2);
  for (int tick = 0; tick < 3; ++tick) EXPECT_EQ(message(L::player_list_dialog_proc, wm_timer, 1), 1u);
  EXPECT_TRUE(calls_to("EndDialog").empty());
  EXPECT_EQ(get(t.c, L::PlayerNameCount), 0u);

  // The control id is the low word; the 1 in the high word must not keep the button from being
  // recognised.
  EXPECT_EQ(message(L::player_list_dialog_proc, wm_command, 0x00010000 | 1022), 1u);
  EXPECT_EQ(end_dialog_results(), std::vector<u32>{0});
  ASSERT_EQ(calls_to("KillTimer").size(), 1u);
  EXPECT_EQ(calls_to("KillTimer")[0].arguments[1], 1u);
  ASSERT_EQ(calls_to("SendMessageA").size(), 1u);
  const StubCall repaint = calls_to("SendMessageA")[0];
  // Message 15 is WM_PAINT, sent to the game window once the list closes.
  EXPECT_EQ(std::vector<u32>(repaint.arguments, repaint.arguments + 4), (std::vector<u32>{test_game_window, 15, 0, 0}));
}

// The init message leaves the dialog open even when the session is already full; the end comes
// from the timer message, which also stops the timer.
TEST_F(PlayerListTest, AFullSessionEndsTheListAtTheFirstTickNotBefore) {
  put(t.c, L::NetworkPlayerCount, 3);
  players = {{3, 3}};
  EXPECT_EQ(message(L::player_list_dialog_proc, wm_init_dialog), 1u);
  EXPECT_TRUE(calls_to("EndDialog").empty());
  EXPECT_EQ(get(t.c, L::LocalPlayerNumber), 0u);
  t.forget_calls();
  EXPECT_EQ(message(L::player_list_dialog_proc, wm_timer, 1), 1u);
  // The count did not change: the rows stay as they were.
  EXPECT_TRUE(calls_to("ShowWindow").empty());
  EXPECT_EQ(end_dialog_results(), std::vector<u32>{1});
  EXPECT_EQ(calls_to("KillTimer").size(), 1u);
  EXPECT_EQ(calls_to("SendMessageA").size(), 1u);
}

TEST_F(PlayerListTest, RowsAreRebuiltOnlyWhenTheCountChanges) {
  put(t.c, L::NetworkPlayerCount, 4);
  // The first pair goes to the init message, the others to the three ticks.
  players = {{1, 1}, {2, 1}, {2, 2}, {3, 2}};
  message(L::player_list_dialog_proc, wm_init_dialog);
  EXPECT_EQ(get(t.c, L::LocalPlayerNumber), 0u);
  t.forget_calls();
  message(L::player_list_dialog_proc, wm_timer, 1);  // 2 players
  // Two rows with a label and a name each.
  EXPECT_EQ(shown_controls(5).size(), 4u);
  EXPECT_EQ(get(t.c, L::LocalPlayerNumber), 1u);
  t.forget_calls();
  message(L::player_list_dialog_proc, wm_timer, 1);  // still 2, another position: nothing rewritten
  EXPECT_TRUE(calls_to("ShowWindow").empty());
  EXPECT_TRUE(calls_to("SetDlgItemTextA").empty());
  // Position 2 of 2 would give number 0; the old 1 remains because an unchanged count skips the
  // row layout.
  EXPECT_EQ(get(t.c, L::LocalPlayerNumber), 1u);
  message(L::player_list_dialog_proc, wm_timer, 1);  // 3 players
  EXPECT_EQ(get(t.c, L::LocalPlayerNumber), 1u);
  EXPECT_EQ(get(t.c, L::PlayerListTimer), 1u);
  EXPECT_TRUE(calls_to("EndDialog").empty());
}

// The message table starts at 0x20, so 0x0F lies before it and 0x200 past its end, while 0x112
// lies inside and takes the common entry. Commands are refused by id: 1023 and 1 are not the
// button.
TEST_F(PlayerListTest, OtherMessagesAndCommandsAreNotHandled) {
  EXPECT_EQ(message(L::player_list_dialog_proc, wm_set_cursor), 1u);
  ASSERT_EQ(calls_to("SetCursor").size(), 1u);
  EXPECT_EQ(calls_to("SetCursor")[0].arguments[0], test_cursor);
  EXPECT_EQ(message(L::player_list_dialog_proc, wm_command, 1023), 0u);
  EXPECT_EQ(message(L::player_list_dialog_proc, wm_command, 0x00050000 | 1), 0u);
  EXPECT_EQ(message(L::player_list_dialog_proc, 0x0F), 0u);    // below the table
  EXPECT_EQ(message(L::player_list_dialog_proc, 0x200), 0u);   // above it
  EXPECT_EQ(message(L::player_list_dialog_proc, 0x112), 0u);   // in it, not handled
  EXPECT_TRUE(calls_to("EndDialog").empty());
}

// The instruction starts inside the procedure that the function table
// lists: the procedure goes on from there in its own bytes, calls and all,
// until its return removes the four arguments.
TEST_F(PlayerListTest, EntriesInsideTheProcedureRunItsBytesFromThereToItsReturn) {
  const recomp::Routine entries[] = {L::player_list_proc_step_1, L::player_list_proc_step_2,
                                     L::player_list_proc_step_3, L::player_list_proc_step_4,
                                     L::player_list_proc_step_5};
  const u32 slot = L::import_GetDlgItem.slot;
  for (const recomp::Routine entry : entries) {
    SCOPED_TRACE(::testing::Message() << std::hex << entry.address);
    // PUSH 1022; PUSH ESI; CALL [GetDlgItem]; MOV ECX, EAX; MOV EAX, the
    // entry; RET 16.
    const u8 bytes[] = {0x68, 0xFE, 0x03, 0x00, 0x00, 0x56, 0xFF, 0x15, u8(slot), u8(slot >> 8), u8(slot >> 16),
                        u8(slot >> 24), 0x89, 0xC1, 0xB8, u8(entry.address), u8(entry.address >> 8),
                        u8(entry.address >> 16), u8(entry.address >> 24), 0xC2, 0x10, 0x00};
    for (u32 i = 0; i < sizeof bytes; ++i) recomp::wr8(t.c, entry.address + i, bytes[i]);
    t.forget_calls();
    // The bytes push ESI as the dialog handle, so it must be set before the entry is called.
    t.c.esi = test_dialog;
    EXPECT_EQ(call_stdcall(entry, {test_dialog, wm_init_dialog, 0, 0}), entry.address);
    ASSERT_EQ(calls_to("GetDlgItem").size(), 1u);
    EXPECT_EQ(calls_to("GetDlgItem")[0].arguments[0], test_dialog);
    EXPECT_EQ(calls_to("GetDlgItem")[0].arguments[1], 1022u);
    EXPECT_EQ(t.c.ecx, control_handle_base + 1022);
  }
  // Bytes that leave the procedure stop the game.
  const u32 at = L::player_list_proc_step_3.address;
  // A near jump counts from the instruction after it, at + 5. The target is the byte just before
  // the procedure, so the distance is negative and wraps as an unsigned value.
  const u32 d = L::player_list_dialog_proc.address - 1 - (at + 5);
  const u8 jump[] = {0xE9, u8(d), u8(d >> 8), u8(d >> 16), u8(d >> 24)};
  for (u32 i = 0; i < sizeof jump; ++i) recomp::wr8(t.c, at + i, jump[i]);
  EXPECT_NE(recomp::testing::panic_message([&] { t.run(at); }).find("went on outside the routine"),
            std::string::npos);
}

}  // namespace
}  // namespace kolv::testing
