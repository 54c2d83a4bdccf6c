// The session search: the found-session table and its enumeration
// callbacks, the checksum over the names, and the search thread's passes,
// run by calling the thread routine directly.
#include "dialogs_win/join_dialog.h"
#include "network_setup_fixture.h"

namespace kolv::testing {
namespace {

constexpr u32 search_dialog = 0x2240;
constexpr u32 session_description = 0x00720000;
constexpr u32 session_name_text = 0x00721000;
constexpr u32 player_name_record = 0x00722000;
constexpr u32 player_name_text = 0x00722100;
constexpr u32 wm_timer_message = 0x113;

u32 found(u32 slot) { return L::found_session_table + 75 * slot; }

class SessionSearchTest : public NetworkSetupTest {
 protected:
  // A session description with a name, a player limit and an instance GUID
  // whose bytes are `guid_seed` + i.
  void describe(u32 limit, const std::string& name, u8 guid_seed = 0x40) {
    wr32(t.c, session_description + 40, limit);
    for (u32 i = 0; i < 16; ++i) wr8(t.c, session_description + 8 + i, static_cast<u8>(guid_seed + i));
    text(session_name_text, name);
    wr32(t.c, session_description + 48, session_name_text);
  }
  u32 session_found(u32 flags = 0) {
    return call_stdcall(L::on_session_found, {session_description, 0, flags, 0});
  }
  // Fills slot `slot` of the found table with a name and a limit.
  void slot(u32 n, u32 limit, const std::string& name) {
    wr32(t.c, found(n), limit);
    text(found(n) + 8, name);
  }
  u32 checksum() { return call(L::session_table_checksum); }
};

TEST_F(SessionSearchTest, StoringFillsTheSlotAndMarksTheNextOneEnded) {
  describe(3, "Evening game", 0x10);
  wr32(t.c, found(5), 0xAAAA);
  call(L::store_found_session, {4, 3, session_description, 0});
  EXPECT_EQ(rd32(t.c, found(4)), 3u);
  EXPECT_EQ(text(found(4) + 8), "Evening game");
  for (u32 i = 0; i < 16; ++i) EXPECT_EQ(rd8(t.c, found(4) + 59 + i), 0x10 + i);
  EXPECT_EQ(rd32(t.c, found(5)), 0u);

  // The last slot has no end mark after it: the word behind the table keeps
  // its value.
  put(t.c, L::NetworkPlayerCount, 0x77);
  call(L::store_found_session, {31, 2, session_description, 0});
  EXPECT_EQ(rd32(t.c, found(31)), 2u);
  EXPECT_EQ(get(t.c, L::NetworkPlayerCount), 0x77u);

  // A slot past the table is dropped without a write.
  call(L::store_found_session, {32, 2, session_description, 0});
  call(L::store_found_session, {0xFFFFFFFF, 2, session_description, 0});
  EXPECT_EQ(get(t.c, L::NetworkPlayerCount), 0x77u);
}

TEST_F(SessionSearchTest, SessionNamesAreCutToTheirFieldAndAMissingNameIsEmpty) {
  describe(2, std::string(80, 'x'));
  wr32(t.c, found(1), 0x5555);
  call(L::store_found_session, {0, 2, session_description, 0});
  EXPECT_EQ(text(found(0) + 8), std::string(50, 'x'));
  EXPECT_EQ(rd32(t.c, found(1)), 0u);  // the end mark, not the name's tail
  EXPECT_EQ(rd8(t.c, found(0) + 59), 0x40);

  wr32(t.c, session_description + 48, 0);
  call(L::store_found_session, {2, 2, session_description, 0});
  EXPECT_EQ(text(found(2) + 8), "");
}

TEST_F(SessionSearchTest, FoundSessionsOfTheChosenCountAreStoredAndEveryLimitIsLeft) {
  put(t.c, L::SavedPlayerCount, 3);
  put(t.c, L::found_session_count, 0);

  describe(3, "first");
  EXPECT_EQ(session_found(), 1u);
  describe(4, "too big");
  EXPECT_EQ(session_found(), 1u);
  EXPECT_EQ(get(t.c, L::NetworkPlayerCount), 4u);  // seen, not stored
  describe(3, "second");
  EXPECT_EQ(session_found(), 1u);
  EXPECT_EQ(get(t.c, L::found_session_count), 2u);
  EXPECT_EQ(text(found(0) + 8), "first");
  EXPECT_EQ(text(found(1) + 8), "second");
  EXPECT_EQ(rd32(t.c, found(2)), 0u);

  // The time-out call ends the enumeration and stores nothing.
  describe(3, "late");
  put(t.c, L::NetworkPlayerCount, 9);
  EXPECT_EQ(session_found(1), 0u);
  EXPECT_EQ(get(t.c, L::NetworkPlayerCount), 9u);
  EXPECT_EQ(get(t.c, L::found_session_count), 2u);
}

TEST_F(SessionSearchTest, TheThirtyThirdMatchIsCountedButNotStored) {
  put(t.c, L::SavedPlayerCount, 2);
  put(t.c, L::found_session_count, 0);
  for (u32 n = 0; n < 32; ++n) {
    describe(2, "s" + std::to_string(n));
    session_found();
  }
  EXPECT_EQ(text(found(31) + 8), "s31");
  EXPECT_EQ(get(t.c, L::NetworkPlayerCount), 2u);
  describe(2, "one too many");
  session_found();
  EXPECT_EQ(get(t.c, L::found_session_count), 33u);
  EXPECT_EQ(get(t.c, L::NetworkPlayerCount), 2u);  // its limit, left by the callback
  EXPECT_EQ(text(found(31) + 8), "s31");
}

TEST_F(SessionSearchTest, PlayersAreAppendedToTheRowTextWithinItsBuffer) {
  text(L::session_player_separator, ", ");
  text(L::session_row_text, "Game");
  put(t.c, L::described_session_players, 0);
  wr32(t.c, player_name_record + 8, player_name_text);
  text(player_name_text, "Anna");
  EXPECT_EQ(call_stdcall(L::on_session_player, {7, 0, player_name_record, 0, 0}), 1u);
  text(player_name_text, "Bo");
  call_stdcall(L::on_session_player, {8, 0, player_name_record, 0, 0});
  EXPECT_EQ(text(L::session_row_text), "Game, Anna, Bo");
  EXPECT_EQ(get(t.c, L::described_session_players), 2u);

  // A player without a short name appends the separator only.
  wr32(t.c, player_name_record + 8, 0);
  call_stdcall(L::on_session_player, {9, 0, player_name_record, 0, 0});
  EXPECT_EQ(text(L::session_row_text), "Game, Anna, Bo, ");
  EXPECT_EQ(get(t.c, L::described_session_players), 3u);

  // The text stops at 511 characters and its zero.
  text(L::session_row_text, std::string(505, 'r'));
  wr8(t.c, L::session_row_text + 512, 0x5A);
  wr32(t.c, player_name_record + 8, player_name_text);
  text(player_name_text, "Zachariah");
  call_stdcall(L::on_session_player, {10, 0, player_name_record, 0, 0});
  EXPECT_EQ(text(L::session_row_text), std::string(505, 'r').append(", Zach"));
  EXPECT_EQ(rd8(t.c, L::session_row_text + 512), 0x5A);
}

TEST_F(SessionSearchTest, TheChecksumAddsTheFirstHalfOfEachName) {
  EXPECT_EQ(checksum(), 0u);  // an empty table

  struct Case {
    std::vector<std::string> names;
    u32 sum;
  };
  const Case cases[] = {
      {{"A"}, 'A'},
      {{"AB"}, 'A'},
      {{"AC"}, 'A'},  // a change in the second character is not seen
      {{"ABC"}, 'A' + 'B'},
      {{"ABCD"}, 'A' + 'B'},
      {{"ABCDE"}, 'A' + 'B' + 'C'},
      {{""}, 0},
      {{"AB", "", "xyz"}, 'A' + 'x' + 'y'},
      {{std::string(50, 'z')}, 25u * 'z'},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.names.front());
    for (u32 n = 0; n < k.names.size(); ++n) slot(n, 2, k.names[n]);
    wr32(t.c, found(static_cast<u32>(k.names.size())), 0);
    EXPECT_EQ(checksum(), k.sum);
  }
}

TEST_F(SessionSearchTest, TheChecksumWalkStopsAfterTheLastSlot) {
  for (u32 n = 0; n < 32; ++n) slot(n, 4, "ab");
  put(t.c, L::NetworkPlayerCount, 4);  // where a 33rd record's limit would be
  text(L::NetworkPlayerCount.address + 8, "zz");
  EXPECT_EQ(checksum(), 32u * 'a');
}

TEST_F(SessionSearchTest, TheChangeTestReportsTheFirstTestAndEveryNewSum) {
  slot(0, 2, "Alpha");
  wr32(t.c, found(1), 0);
  put(t.c, L::session_checksum_valid, 0);
  put(t.c, L::last_session_checksum, 0xDEAD);
  EXPECT_EQ(call(L::session_table_changed), 1u);
  EXPECT_EQ(get(t.c, L::session_checksum_valid), 1u);
  EXPECT_EQ(get(t.c, L::last_session_checksum), u32{'A' + 'l' + 'p'});
  EXPECT_EQ(call(L::session_table_changed), 0u);
  slot(0, 2, "Alpine");  // the same first half
  EXPECT_EQ(call(L::session_table_changed), 0u);
  slot(0, 2, "Beta");
  EXPECT_EQ(call(L::session_table_changed), 1u);
  EXPECT_EQ(get(t.c, L::last_session_checksum), u32{'B' + 'e'});
  EXPECT_EQ(call(L::session_table_changed), 0u);
  // A cleared valid word makes the next test a change even when nothing moved.
  put(t.c, L::session_checksum_valid, 0);
  EXPECT_EQ(call(L::session_table_changed), 1u);
}

TEST_F(SessionSearchTest, StoppingRaisesTheFlagAndForgetsTheThread) {
  put(t.c, L::session_search_stop, 0);
  put(t.c, L::session_refresh_pending, 1);
  put(t.c, L::session_search_thread_handle, 0x1234);
  EXPECT_EQ(call(L::stop_session_search), 0u);
  EXPECT_EQ(get(t.c, L::session_search_stop), 1u);
  EXPECT_EQ(get(t.c, L::session_refresh_pending), 0u);
  EXPECT_EQ(get(t.c, L::session_search_thread_handle), 0u);
}

// The thread's passes: each enumeration is answered by the list of results,
// and the stop flag is raised by the enumeration or the refresh message of
// the pass that the test names.
class SearchThreadTest : public SessionSearchTest {
 protected:
  SearchThreadTest() {
    put(t.c, L::session_search_window, search_dialog);
    stub(L::enum_network_sessions, "enum_network_sessions", [this](CpuState& c) {
      const u32 pass = enumerations++;
      emptied.push_back(get(c, L::found_session_count) == 0 && rd32(c, found(0)) == 0);
      skip_seen.push_back(get(c, L::session_refresh_skip));
      c.eax = pass < results.size() ? results[pass] : 0;
      if (pass + 1 == stop_in_enumeration) put(c, L::session_search_stop, 1);
      put(c, L::found_session_count, 5);  // as if sessions were found
      wr32(c, found(0), 2);
    });
    stub_import(L::import_SendMessageA, "SendMessageA", 4, [this](CpuState& c) {
      ++refreshes;
      if (refresh_clears) put(c, L::session_refresh_pending, 0);
      if (refreshes == stop_in_refresh) put(c, L::session_search_stop, 1);
      c.eax = 0;
    });
  }
  u32 run_thread() { return call_stdcall(L::session_search_thread, {L::session_search_window.address}); }

  std::vector<u32> results;
  u32 stop_in_enumeration = 0, stop_in_refresh = 0;
  bool refresh_clears = true;
  u32 enumerations = 0, refreshes = 0;
  std::vector<bool> emptied;
  std::vector<u32> skip_seen;
};

TEST_F(SearchThreadTest, AStopRaisedBeforeTheStartEndsTheThreadAtOnce) {
  put(t.c, L::session_search_stop, 1);
  EXPECT_EQ(run_thread(), 0xFACEu);
  EXPECT_EQ(get(t.c, L::session_search_stop), 0u);
  EXPECT_TRUE(t.calls().empty());
}

TEST_F(SearchThreadTest, EachPassEmptiesTheTableSearchesAndAsksForARefresh) {
  put(t.c, L::session_search_stop, 0);
  put(t.c, L::session_refresh_skip, 0);
  stop_in_enumeration = 3;
  EXPECT_EQ(run_thread(), 0xFACEu);
  EXPECT_EQ(trace(), (std::vector<std::string>{"enum_network_sessions", "SendMessageA", "enum_network_sessions",
                                               "SendMessageA", "enum_network_sessions", "SendMessageA"}));
  EXPECT_EQ(emptied, (std::vector<bool>{true, true, true}));
  const StubCall search = calls_to("enum_network_sessions").front();
  EXPECT_EQ(std::vector<u32>(search.arguments, search.arguments + 4),
            (std::vector<u32>{0, L::on_session_found.address, 0, 0}));
  const StubCall refresh = calls_to("SendMessageA").front();
  EXPECT_EQ(std::vector<u32>(refresh.arguments, refresh.arguments + 4),
            (std::vector<u32>{search_dialog, wm_timer_message, 0, 0}));
  EXPECT_EQ(get(t.c, L::session_search_stop), 0u);
}

TEST_F(SearchThreadTest, ASetSkipFlagSkipsOneRefreshAndAFailedSearchSkipsItsPass) {
  put(t.c, L::session_search_stop, 0);
  put(t.c, L::session_refresh_skip, 1);
  put(t.c, L::session_refresh_pending, 0);
  results = {0, 0x80004005, 0};
  stop_in_enumeration = 3;
  EXPECT_EQ(run_thread(), 0xFACEu);
  // The first pass marks the refresh pending without a message and clears
  // the skip flag; the failed second pass sends nothing.
  EXPECT_EQ(skip_seen, (std::vector<u32>{1, 0, 0}));
  EXPECT_EQ(refreshes, 1u);
  EXPECT_EQ(trace(), (std::vector<std::string>{"enum_network_sessions", "enum_network_sessions",
                                               "enum_network_sessions", "SendMessageA"}));

  // A failed search leaves the skip flag for the next successful pass.
  t.forget_calls();
  enumerations = refreshes = 0;
  skip_seen.clear();
  put(t.c, L::session_refresh_skip, 1);
  results = {0x80004005, 0};
  stop_in_enumeration = 2;
  run_thread();
  EXPECT_EQ(skip_seen, (std::vector<u32>{1, 1}));
  EXPECT_EQ(refreshes, 0u);
  EXPECT_EQ(get(t.c, L::session_refresh_skip), 0u);
}

TEST_F(SearchThreadTest, AStopDuringTheRefreshEndsTheThreadAfterThatPass) {
  put(t.c, L::session_search_stop, 0);
  put(t.c, L::session_refresh_skip, 0);
  stop_in_refresh = 2;
  EXPECT_EQ(run_thread(), 0xFACEu);
  EXPECT_EQ(enumerations, 2u);
  EXPECT_EQ(get(t.c, L::session_search_stop), 0u);

  // A refresh that leaves the pending word set does not hold the thread
  // when the stop flag is raised by then.
  t.forget_calls();
  enumerations = refreshes = 0;
  refresh_clears = false;
  stop_in_refresh = 1;
  put(t.c, L::session_refresh_pending, 0);
  EXPECT_EQ(run_thread(), 0xFACEu);
  EXPECT_EQ(enumerations, 1u);
  EXPECT_EQ(get(t.c, L::session_refresh_pending), 1u);
}

}  // namespace
}  // namespace kolv::testing
