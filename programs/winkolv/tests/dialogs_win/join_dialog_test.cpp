// The join-session dialog: its set-up and first search, the list view's
// rebuild and in-place refresh from the found-session table, the player
// count, the name and the three ways out, against recording stubs of the
// dialog, list-view and image-list functions and of the session layer.
#include "dialogs_win/join_dialog.h"
#include "network_setup_fixture.h"

namespace kolv::testing {
namespace {

// Handler addresses for the two dispatch tables, and the address of the first title block. Each
// entry gets its own address, 0x10 apart for handlers and 0x20 for titles.
constexpr u32 join_message_code = 0x00409a00, join_command_code = 0x00409b00, title_code = 0x004092c0;
constexpr u32 wm_notify_message = 0x4E, wm_paint_message = 15;
// List-view messages, all above 0x1000. The SendMessageA stub uses that bound to tell them from
// ordinary window messages.
constexpr u32 lvm_set_image_list = 0x1003, lvm_set_item = 0x1006, lvm_insert_item = 0x1007,
              lvm_delete_item = 0x1008, lvm_insert_column = 0x101B, lvm_get_item_text = 0x102D,
              lvm_set_item_text = 0x102E;
constexpr u32 cancel_button = 1022, back_button = 1081, join_button = 1083, name_control = 1026;
// The first handle that ImageList_Create answers; the next list gets 0x701, so the large and the
// small list can be told apart.
constexpr u32 thread_handle = 0x5150, first_image_list = 0x700;
// Guest address at which a test builds the record that comes with a notification.
constexpr u32 notice = 0x00730000;
constexpr u32 no_connection = 0x887700AA;

// A record takes 75 bytes: the player limit at 0, the name at 8 and the GUID at 59, so 59 + 16
// ends it.
u32 found(u32 slot) { return L::found_session_table + 75 * slot; }
// The copy behind the rows on display has the same layout as the found table, so the same offsets
// serve both.
u32 listed(u32 row) { return L::listed_session_table + 75 * row; }

// One list-view message as the list view saw it.
struct ListMessage {
  // The fields are shared between messages. For a column, item holds the width and param the
  // title's length; for a deletion or an image list, param is the plain l_param and the other
  // record fields stay 0.
  u32 message, w_param;
  u32 mask, item, image, param;
  std::string text;
};

// The tables written here decide which handler a message or control reaches, so an entry must
// match the case it stands for. The SendMessageA stub reads the list view's records while they are
// still in guest memory and keeps them in list; the other stubs answer from the members at the
// end, which a test sets beforehand.
class JoinDialogTest : public NetworkSetupTest {
 protected:
  JoinDialogTest() {
    // The message table: WM_NOTIFY, WM_INITDIALOG, WM_COMMAND, WM_TIMER and
    // a common handler for the rest.
    for (u32 i = 0; i <= 197; ++i) wr8(t.c, L::join_dialog_message_index + i, 4);
    // The index starts at 0x4E, so WM_TIMER, 0x113, is byte 197, the last one in the table.
    const std::pair<u32, u8> handled[] = {{0x4E, 0}, {0x110, 1}, {0x111, 2}, {0x113, 3}};
    for (auto [message, entry] : handled) wr8(t.c, L::join_dialog_message_index + message - 0x4E, entry);
    for (u32 e = 0; e < 5; ++e) wr32(t.c, L::join_dialog_message_handlers + 4 * e, join_message_code + 0x10 * e);
    // The command table: the radio buttons, the name, cancel, back, join.
    for (u32 i = 0; i <= 61; ++i) wr8(t.c, L::join_dialog_command_index + i, 7);
    // The index starts at 1022, so the join button, 1083, is byte 61, the last one. The
    // identifiers not listed here keep entry 7.
    const std::pair<u32, u8> commands[] = {{1065, 0}, {1066, 1}, {1067, 2},         {name_control, 3},
                                           {cancel_button, 4}, {back_button, 5}, {join_button, 6}};
    for (auto [id, entry] : commands) wr8(t.c, L::join_dialog_command_index + id - 1022, entry);
    for (u32 e = 0; e < 8; ++e) wr32(t.c, L::join_dialog_command_handlers + 4 * e, join_command_code + 0x10 * e);
    // The column titles: languages 1, 3 and 4 one text, 2 and 5 the other.
    const u32 titles[] = {title_code, title_code + 0x20, title_code, title_code, title_code + 0x20};
    for (u32 i = 0; i < 5; ++i) wr32(t.c, L::session_list_title_table + 4 * i, titles[i]);
    text(L::session_list_title_first, "Sessions");
    text(L::session_list_title_second, "Spiele");
    text(L::session_player_separator, ", ");
    text(L::session_row_suffix, " ");
    put(t.c, L::instance_handle, test_instance);
    put(t.c, L::language_number, 1);

    stub_import(L::import_SendMessageA, "SendMessageA", 4, [this](CpuState& c) {
      // The call under way is already recorded when its stub runs, so the last entry is this one.
      const StubCall& call = t.calls().back();
      c.eax = 0;
      // Repaints and the timer message carry no record. They appear in the trace but not in list.
      if (call.arguments[1] < 0x1000) return;
      const u32 record = call.arguments[3];
      ListMessage m{call.arguments[1], call.arguments[2], 0, 0, 0, 0, ""};
      // Offsets of the column record: mask at 0, width at 8, text pointer at 12 and text length at
      // 16.
      if (m.message == lvm_insert_column) {
        m.mask = rd32(c, record);
        m.item = rd32(c, record + 8);  // the width
        m.param = rd32(c, record + 16);
        m.text = text(rd32(c, record + 12));
      } else if (m.message != lvm_delete_item && m.message != lvm_set_image_list) {
        m.mask = rd32(c, record);
        m.item = rd32(c, record + 4);
        m.image = rd32(c, record + 28);
        // An inserted row carries its own value at offset 32. For the other item messages the text
        // room at offset 24 is of interest.
        m.param = m.message == lvm_insert_item ? rd32(c, record + 32) : rd32(c, record + 24);
        // A plain set-item changes only the image here, so its text pointer is not followed.
        if (m.message != lvm_set_item) m.text = text(rd32(c, record + 20));
      } else {
        m.param = record;
      }
      list.push_back(m);
    });
    answer_import(L::import_CheckRadioButton, "CheckRadioButton", 4, 1);
    stub_import(L::import_SendDlgItemMessageA, "SendDlgItemMessageA", 5, [this](CpuState& c) { c.eax = checked; });
    stub_import(L::import_GetDlgItemTextA, "GetDlgItemTextA", 4, [this](CpuState& c) { c.eax = typed_length; });
    answer_import(L::import_CreateThread, "CreateThread", 6, thread_handle);
    // The handle is derived from the icon's identifier, so a handle seen later can be traced to
    // its icon: 105 gives 0x3069.
    stub_import(L::import_LoadIconA, "LoadIconA", 2,
                [this](CpuState& c) { c.eax = 0x3000 + t.calls().back().arguments[1]; });
    // Counts upward, so the two lists made during the opening get different handles.
    stub_import(L::import_ImageList_Create, "ImageList_Create", 5, [this](CpuState& c) { c.eax = image_list++; });
    answer_import(L::import_ImageList_ReplaceIcon, "ImageList_ReplaceIcon", 3, 0);
    answer_import(L::import_DeleteObject, "DeleteObject", 1, 1);
    stub(L::read_network_value, "read_network_value", [this](CpuState& c) {
      c.eax = stored_name.empty() ? 2 : 0;
      if (!stored_name.empty()) text(t.calls().back().arguments[1], stored_name);
    });
    stub(L::enum_network_sessions, "enum_network_sessions", [this](CpuState& c) {
      // Looked at inside the call, since only at this moment can it be seen that the old count and
      // the first record were cleared before the search.
      first_search_on_empty_table = get(c, L::found_session_count) == 0 && rd32(c, found(0)) == 0;
      c.eax = search_result;
    });
    stub(L::enum_session_players, "enum_session_players", [this](CpuState& c) {
      // Each listed session's players, by the first byte of its GUID.
      const u32 guid = t.calls().back().arguments[0];
      // Stands for the callback that the real enumeration would call once per player. Count and
      // row text are guest globals that the dialog goes on with, so "North" with Ann and Ben
      // becomes "North, Ann, Ben" before the first comma is replaced. A GUID without an entry has
      // no players.
      for (const std::string& name : players[rd8(c, guid)]) {
        put(c, L::described_session_players, get(c, L::described_session_players) + 1);
        text(L::session_row_text, text(L::session_row_text) + ", " + name);
      }
      c.eax = 0;
    });
    stub(L::join_network_session, "join_network_session", [this](CpuState& c) { c.eax = join_result; });
    stub(L::create_network_player, "create_network_player", [this](CpuState& c) { c.eax = player_result; });
    stub(L::free_provider_list_data, "free_provider_list_data");
    stub(L::release_network_session, "release_network_session");
    stub(L::guid_to_text, "guid_to_text");
    stub(L::wide_to_narrow, "wide_to_narrow");
    stub(L::write_network_text, "write_network_text");
    stub(L::write_network_text_b, "write_network_text_b");
  }

  u32 send(u32 message, u32 w_param = 0, u32 l_param = 0) {
    return call_stdcall(L::join_session_dialog_proc, {test_dialog, message, w_param, l_param});
  }
  // A found session: its GUID's first byte is `key`.
  void found_session(u32 slot, u32 limit, const std::string& name, u8 key) {
    // Fill the slots in ascending order: each call writes a zero limit into the next slot as the
    // end mark and would wipe out a session already there. Slot 31 is the last and gets no mark
    // behind it.
    wr32(t.c, found(slot), limit);
    text(found(slot) + 8, name);
    for (u32 i = 0; i < 16; ++i) wr8(t.c, found(slot) + 59 + i, static_cast<u8>(key + i));
    if (slot < 31) wr32(t.c, found(slot + 1), 0);
  }
  // Picks one kind of list-view message and keeps its order, so rows can be checked without the
  // messages between them.
  std::vector<ListMessage> list_messages(u32 message) const {
    std::vector<ListMessage> out;
    for (const ListMessage& m : list)
      if (m.message == message) out.push_back(m);
    return out;
  }
  // The trace reduced to the given names, in order. Calls of other names are ignored, so the
  // expected list need not mention them.
  std::vector<std::string> names_in(std::vector<std::string> names) const {
    std::vector<std::string> out;
    for (const std::string& n : trace())
      if (std::find(names.begin(), names.end(), n) != names.end()) out.push_back(n);
    return out;
  }

  std::vector<ListMessage> list;
  std::map<u8, std::vector<std::string>> players;
  std::string stored_name;
  u32 checked = 1, typed_length = 0, image_list = first_image_list;
  u32 search_result = 0, join_result = 0, player_result = 0;
  bool first_search_on_empty_table = false;
};

TEST_F(JoinDialogTest, OpeningClampsThePlayerCountToTheConnectionAndHidesTheRadios) {
  struct Case {
    u32 limit, stored;
    std::vector<u32> hidden;
    u32 count;
  };
  // A stored count above the limit is lowered to it: limit 2 with 3 stored gives 2, while limit 4
  // with 3 stored keeps 3. Buttons above the limit are hidden, the highest first.
  const Case cases[] = {
      {2, 4, {1067, 1066}, 2}, {2, 3, {1067, 1066}, 2}, {3, 4, {1067}, 3}, {4, 3, {}, 3}, {4, 4, {}, 4},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(::testing::Message() << k.limit << " " << k.stored);
    t.forget_calls();
    put(t.c, L::connection_player_limit, k.limit);
    put(t.c, L::SavedPlayerCount, k.stored);
    // A handle other than 0 counts as a running thread, so no case starts one.
    put(t.c, L::session_search_thread_handle, 1);
    EXPECT_EQ(send(wm_init_dialog), 1u);
    EXPECT_EQ(shown_controls(0), k.hidden);
    EXPECT_EQ(get(t.c, L::SavedPlayerCount), k.count);
    const StubCall radio = calls_to("CheckRadioButton").at(0);
    EXPECT_EQ(std::vector<u32>(radio.arguments, radio.arguments + 4),
              (std::vector<u32>{test_dialog, 1065, 1067, 1063 + k.count}));
  }
}

TEST_F(JoinDialogTest, OpeningShowsTheStoredNameSetsUpTheListSearchesAndStartsTheThread) {
  put(t.c, L::connection_player_limit, 4);
  put(t.c, L::SavedPlayerCount, 2);
  put(t.c, L::NetworkKey, 0x99);
  put(t.c, L::session_search_thread_handle, 0);
  // Leftovers of an earlier search: a stop request, a count and a first record. The opening has to
  // clear them, or the new thread would be told to stop and old sessions would look found.
  put(t.c, L::session_search_stop, 1);
  put(t.c, L::found_session_count, 7);
  wr32(t.c, found(0), 3);
  stored_name = "Mira";
  EXPECT_EQ(send(wm_init_dialog), 1u);
  // Each icon is added to both image lists and then deleted. The three messages before the search
  // set the two image lists and the column; the one after it repaints the game's window before the
  // thread starts.
  EXPECT_EQ(trace(), (std::vector<std::string>{
                         "CheckRadioButton", "read_network_value", "SetDlgItemTextA", "GetDlgItem",
                         "ImageList_Create", "ImageList_Create", "LoadIconA", "ImageList_ReplaceIcon",
                         "ImageList_ReplaceIcon", "DeleteObject", "LoadIconA", "ImageList_ReplaceIcon",
                         "ImageList_ReplaceIcon", "DeleteObject", "SendMessageA", "SendMessageA", "SendMessageA",
                         "enum_network_sessions", "SendMessageA", "CreateThread"}));
  const StubCall read = calls_to("read_network_value").at(0);
  EXPECT_EQ(read.arguments[0], L::player_name_value_name);
  EXPECT_EQ(read.arguments[1], L::join_player_name);
  EXPECT_EQ(text(L::join_player_name), "Mira");
  EXPECT_EQ(calls_to("SetDlgItemTextA").at(0).arguments[1], name_control);
  EXPECT_TRUE(first_search_on_empty_table);
  // The search is given a callback and gets no wait flag or context of its own here: the other
  // three arguments are 0.
  const StubCall search = calls_to("enum_network_sessions").at(0);
  EXPECT_EQ(std::vector<u32>(search.arguments, search.arguments + 4),
            (std::vector<u32>{0, L::on_session_found.address, 0, 0}));
  // The images: icon 105 then 149 into both lists; the column.
  EXPECT_EQ(calls_to("LoadIconA").at(0).arguments[1], 105u);
  EXPECT_EQ(calls_to("LoadIconA").at(1).arguments[1], 149u);
  EXPECT_EQ(calls_to("LoadIconA").at(0).arguments[0], test_instance);
  const StubCall created = calls_to("ImageList_Create").at(0);
  EXPECT_EQ(std::vector<u32>(created.arguments, created.arguments + 5), (std::vector<u32>{32, 32, 0, 2, 0}));
  // The w_param tells the two lists apart: the first one made is set as 0, the second as 1.
  const auto images = list_messages(lvm_set_image_list);
  ASSERT_EQ(images.size(), 2u);
  EXPECT_EQ(images[0].w_param, 0u);
  EXPECT_EQ(images[0].param, first_image_list);
  EXPECT_EQ(images[1].w_param, 1u);
  EXPECT_EQ(images[1].param, first_image_list + 1);
  const auto columns = list_messages(lvm_insert_column);
  ASSERT_EQ(columns.size(), 1u);
  // Mask 7 marks the format, width and text of the column as valid.
  EXPECT_EQ(columns[0].mask, 7u);
  EXPECT_EQ(columns[0].item, 544u);
  EXPECT_EQ(columns[0].text, "Sessions");
  EXPECT_EQ(columns[0].param, 8u);  // its length
  // The game's window repainted, then the thread.
  EXPECT_EQ(calls_to("SendMessageA").back().arguments[0], test_game_window);
  EXPECT_EQ(calls_to("SendMessageA").back().arguments[1], wm_paint_message);
  const StubCall thread = calls_to("CreateThread").at(0);
  EXPECT_EQ(std::vector<u32>(thread.arguments, thread.arguments + 6),
            (std::vector<u32>{0, 0, L::session_search_thread.address, L::session_search_window.address, 0,
                              L::session_search_thread_id.address}));
  // The handle is kept so that a later opening finds the thread and the ways out can stop it.
  EXPECT_EQ(get(t.c, L::session_search_thread_handle), thread_handle);
  EXPECT_EQ(get(t.c, L::session_search_stop), 0u);
  EXPECT_EQ(get(t.c, L::session_search_window), test_dialog);
}

TEST_F(JoinDialogTest, ANameNotStoredOrNoSettingsKeyLeavesTheEditAndARunningThreadIsKept) {
  put(t.c, L::connection_player_limit, 4);
  put(t.c, L::SavedPlayerCount, 2);
  // An old name must vanish even if the settings hold none, so that it cannot be used for joining.
  text(L::join_player_name, "old");
  put(t.c, L::NetworkKey, 0x99);
  // The dialog opens while a thread is on record; neither a second thread nor a new handle may
  // result.
  put(t.c, L::session_search_thread_handle, 0x42);
  send(wm_init_dialog);
  EXPECT_EQ(calls_to("read_network_value").size(), 1u);
  EXPECT_TRUE(calls_to("SetDlgItemTextA").empty());
  EXPECT_EQ(text(L::join_player_name), "");
  EXPECT_TRUE(calls_to("CreateThread").empty());
  EXPECT_EQ(get(t.c, L::session_search_thread_handle), 0x42u);

  t.forget_calls();
  // A name is stored this time, so the missing read can only come from the missing key.
  put(t.c, L::NetworkKey, 0);
  stored_name = "Mira";
  send(wm_init_dialog);
  EXPECT_TRUE(calls_to("read_network_value").empty());
}

TEST_F(JoinDialogTest, TheColumnTitleFollowsTheLanguage) {
  struct Case {
    u8 language;
    std::vector<std::string> titles;
  };
  // The title is taken from entry language - 1. Languages 0 and 6 lie outside the five entries and
  // insert no column at all.
  const Case cases[] = {{1, {"Sessions"}}, {2, {"Spiele"}}, {4, {"Sessions"}}, {5, {"Spiele"}}, {0, {}}, {6, {}}};
  for (const Case& k : cases) {
    SCOPED_TRACE(static_cast<int>(k.language));
    // The recorded messages add up over the languages, so the list is emptied to leave one case's
    // column.
    list.clear();
    put(t.c, L::language_number, k.language);
    call(L::set_up_session_list, {test_dialog});
    std::vector<std::string> titles;
    for (const ListMessage& m : list_messages(lvm_insert_column)) titles.push_back(m.text);
    EXPECT_EQ(titles, k.titles);
  }
}

TEST_F(JoinDialogTest, NoConnectionAtTheFirstSearchEndsTheDialogBeforeAnyThread) {
  put(t.c, L::connection_player_limit, 4);
  put(t.c, L::SavedPlayerCount, 2);
  put(t.c, L::session_search_thread_handle, 0);
  // A value other than 0 beforehand shows that the result is really written.
  put(t.c, L::NetworkStepResult, 9);
  search_result = no_connection;
  EXPECT_EQ(send(wm_init_dialog), 1u);
  // The provider list is freed before the dialog ends; the repaint and the release of the session
  // follow after it. The thread is never reached.
  EXPECT_EQ(names_in({"enum_network_sessions", "free_provider_list_data", "EndDialog", "SendMessageA",
                      "release_network_session", "CreateThread"}),
            (std::vector<std::string>{"SendMessageA", "SendMessageA", "SendMessageA", "enum_network_sessions",
                                      "free_provider_list_data", "EndDialog", "SendMessageA",
                                      "release_network_session"}));
  EXPECT_EQ(get(t.c, L::NetworkStepResult), 0u);
  EXPECT_EQ(end_dialog_results(), (std::vector<u32>{0}));
  // EndDialog must return to the address that the test of the entry after it enters directly.
  EXPECT_EQ(calls_to("EndDialog").at(0).return_address, L::join_session_dialog_after_end.address);
  EXPECT_TRUE(calls_to("CreateThread").empty());

  // Any other failure of the search goes on.
  t.forget_calls();
  // Only the one code ends the dialog. With a different error the opening goes on and the thread
  // keeps searching.
  search_result = 0x80004005;
  EXPECT_EQ(send(wm_init_dialog), 1u);
  EXPECT_EQ(calls_to("CreateThread").size(), 1u);
  EXPECT_TRUE(calls_to("EndDialog").empty());
}

TEST_F(JoinDialogTest, TheEntryAfterEndDialogRepaintsReleasesAndReturnsFromTheProcedure) {
  // The procedure's frame as EndDialog leaves it: the arguments, the return,
  // 256 bytes of locals and the four saved registers.
  constexpr u32 caller_return = 0x00455555;
  const u32 esp = t.c.esp;
  // The frame is built by hand in the order a real call would leave it, because this entry starts
  // in the middle of the procedure. A wrong size or order would make it return to the wrong
  // address.
  recomp::push_arguments(t.c, {test_dialog, wm_init_dialog, 0, 0});
  recomp::push32(t.c, caller_return);
  t.c.esp -= 256;
  for (const u32 value : {0xB0u, 0xB1u, 0xB2u, 0xB3u}) recomp::push32(t.c, value);
  recomp::call_guest_address(t.c, L::join_session_dialog_after_end.address);
  EXPECT_EQ(t.c.return_check, caller_return);
  // The stack is back where it was before the arguments were pushed, so the entry also removes the
  // four arguments, as a stdcall procedure does.
  EXPECT_EQ(t.c.esp, esp);
  EXPECT_EQ(t.c.eax, 1u);
  // The first value pushed must come back in ebx and the last in edi, which fixes both ends of the
  // restoring order.
  EXPECT_EQ(t.c.ebx, 0xB0u);
  EXPECT_EQ(t.c.edi, 0xB3u);
  EXPECT_EQ(trace(), (std::vector<std::string>{"SendMessageA", "release_network_session"}));
}

TEST_F(JoinDialogTest, ARowChangeToSelectedChoosesTheRow) {
  struct Case {
    u32 code, new_state, row;
    u32 selected;
  };
  // -101 is the notice of a changed item, and bit 2 of the new state means selected. State 3
  // includes that bit and chooses the row, state 1 does not, and -100 is another notice. The last
  // two cases keep the earlier 7.
  const Case cases[] = {
      {static_cast<u32>(-101), 2, 3, 3}, {static_cast<u32>(-101), 3, 0, 0},
      {static_cast<u32>(-101), 1, 5, 7}, {static_cast<u32>(-100), 2, 5, 7},
  };
  for (const Case& k : cases) {
    put(t.c, L::selected_session_row, 7);
    // Offsets of the notification record: the code at 8, the row at 12 and the new state at 20.
    wr32(t.c, notice + 8, k.code);
    wr32(t.c, notice + 12, k.row);
    wr32(t.c, notice + 20, k.new_state);
    EXPECT_EQ(send(wm_notify_message, 0, notice), 0u);
    EXPECT_EQ(get(t.c, L::selected_session_row), k.selected);
  }
}

TEST_F(JoinDialogTest, AChangedTableRebuildsTheListOneRowPerSession) {
  found_session(0, 2, "North", 0x10);
  // The comma in this name comes first in the row, so it is the one turned into a colon, and the
  // comma before the player stays.
  found_session(1, 3, "South,West", 0x20);
  found_session(2, 2, "East", 0x30);
  players[0x10] = {"Ann", "Ben"};
  players[0x20] = {"Cy"};
  // With no valid checksum the table counts as changed, whatever it holds.
  put(t.c, L::session_checksum_valid, 0);
  put(t.c, L::session_list_rows, 2);
  put(t.c, L::selected_session_row, 1);
  put(t.c, L::session_refresh_pending, 1);
  EXPECT_EQ(send(wm_timer), 1u);
  const auto deleted = list_messages(lvm_delete_item);
  ASSERT_EQ(deleted.size(), 2u);
  // Rows are deleted from the last to the first, so the remaining indices stay right while the
  // list shrinks.
  EXPECT_EQ(deleted[0].w_param, 1u);
  EXPECT_EQ(deleted[1].w_param, 0u);
  const auto inserted = list_messages(lvm_insert_item);
  ASSERT_EQ(inserted.size(), 3u);
  // The row is the name, then the players, each after ", ", then the suffix. The first comma
  // becomes a colon.
  EXPECT_EQ(inserted[0].text, "North: Ann, Ben ");
  // Two players at a limit of 2 give image 0. One of 3 and none of 2 are not full and give image
  // 1.
  EXPECT_EQ(inserted[0].image, 0u);  // full
  EXPECT_EQ(inserted[1].text, "South:West, Cy ");
  EXPECT_EQ(inserted[1].image, 1u);
  EXPECT_EQ(inserted[2].text, "East ");
  EXPECT_EQ(inserted[2].image, 1u);
  for (const ListMessage& m : inserted) {
    EXPECT_EQ(m.mask, 7u);
    EXPECT_EQ(m.item, 0u);  // every row at the top
    EXPECT_EQ(m.param, 123u);
  }
  EXPECT_EQ(get(t.c, L::session_list_rows), 3u);
  // The old row number would mean another session after a rebuild, so the selection is dropped.
  EXPECT_EQ(get(t.c, L::selected_session_row), 0xFFFFFFFFu);
  EXPECT_EQ(get(t.c, L::session_refresh_pending), 0u);
  // The listed copy and its GUIDs; the players enumerated per session.
  EXPECT_EQ(rd32(t.c, listed(1)), 3u);
  EXPECT_EQ(text(listed(1) + 8), "South,West");
  // The GUIDs are also kept in an array of their own, 16 bytes each. Byte 15 of the third is 0x30
  // + 15 = 0x3F.
  EXPECT_EQ(rd8(t.c, L::listed_session_guids + 16 * 2 + 15), 0x3F);
  // The second session's players are asked for by its GUID in that array, 16 bytes from the start.
  const StubCall enumerated = calls_to("enum_session_players").at(1);
  EXPECT_EQ(std::vector<u32>(enumerated.arguments, enumerated.arguments + 4),
            (std::vector<u32>{L::listed_session_guids + 16, L::on_session_player.address, 0, 0x80}));
}

TEST_F(JoinDialogTest, AnUnchangedTableRefreshesTheListedRowsInPlace) {
  found_session(0, 2, "North", 0x10);
  found_session(1, 3, "South", 0x20);
  put(t.c, L::session_checksum_valid, 0);
  // This first refresh builds the rows and records the table's checksum; its messages are then
  // dropped so that only the second refresh is looked at.
  send(wm_timer);
  list.clear();
  // The players are not part of the found table, so its checksum stays the same although the rows
  // have to change.
  players[0x20] = {"Cy", "Di", "Ed"};
  EXPECT_EQ(send(wm_timer), 1u);
  EXPECT_TRUE(list_messages(lvm_insert_item).empty());
  EXPECT_TRUE(list_messages(lvm_delete_item).empty());
  std::vector<u32> order;
  for (const ListMessage& m : list) order.push_back(m.message);
  // Three messages per row: read the present text, set the image, set the new text. Rows are
  // neither inserted nor deleted, so the selection in the list view can survive.
  EXPECT_EQ(order, (std::vector<u32>{lvm_get_item_text, lvm_set_item, lvm_set_item_text, lvm_get_item_text,
                                     lvm_set_item, lvm_set_item_text}));
  EXPECT_EQ(list[0].w_param, 0u);
  EXPECT_EQ(list[0].param, 512u);  // the text room asked for
  EXPECT_EQ(list[1].mask, 2u);
  EXPECT_EQ(list[1].item, 0u);
  EXPECT_EQ(list[1].image, 1u);
  EXPECT_EQ(list[2].text, "North ");
  EXPECT_EQ(list[3].w_param, 1u);
  EXPECT_EQ(list[4].item, 1u);
  // Three players reach the session's limit of 3, so the image changes from 1 to 0.
  EXPECT_EQ(list[4].image, 0u);  // now full
  EXPECT_EQ(list[5].w_param, 1u);
  EXPECT_EQ(list[5].text, "South: Cy, Di, Ed ");
}

TEST_F(JoinDialogTest, AnEmptiedTableClearsTheListAndAFullOneStopsAfterItsLastRecord) {
  found_session(0, 2, "North", 0x10);
  put(t.c, L::session_checksum_valid, 0);
  send(wm_timer);
  list.clear();
  // A limit of 0 in the first record is the end mark, so the table is empty although the old name
  // is still in it.
  wr32(t.c, found(0), 0);
  // Row 0 is chosen before the list is cleared, so the later 0xFFFFFFFF shows that the choice was
  // dropped.
  put(t.c, L::selected_session_row, 0);
  send(wm_timer);
  EXPECT_EQ(list_messages(lvm_delete_item).size(), 1u);
  EXPECT_TRUE(list_messages(lvm_insert_item).empty());
  EXPECT_EQ(get(t.c, L::selected_session_row), 0xFFFFFFFFu);
  EXPECT_EQ(get(t.c, L::session_list_rows), 0u);

  // 32 records and no end mark: the word behind the table is no record.
  for (u32 n = 0; n < 32; ++n) found_session(n, 2, "s" + std::to_string(n), static_cast<u8>(n));
  put(t.c, L::NetworkPlayerCount, 2);
  list.clear();
  // The table differs from the emptied one, so this refresh rebuilds the list.
  send(wm_timer);
  EXPECT_EQ(list_messages(lvm_insert_item).size(), 32u);
  EXPECT_EQ(list_messages(lvm_insert_item).back().text, "s31 ");
  // The in-place walk over the listed copy stops after 32 rows as well.
  list.clear();
  send(wm_timer);
  EXPECT_EQ(list_messages(lvm_set_item_text).size(), 32u);
}

TEST_F(JoinDialogTest, ACheckedRadioButtonChoosesTheCountAndForcesARebuild) {
  // The button answers that it is not checked, so the command must end after the query and leave
  // the count and the chosen row alone.
  checked = 0;
  put(t.c, L::SavedPlayerCount, 2);
  put(t.c, L::selected_session_row, 3);
  EXPECT_EQ(send(wm_command, 1067), 1u);
  EXPECT_EQ(get(t.c, L::SavedPlayerCount), 2u);
  EXPECT_EQ(get(t.c, L::selected_session_row), 3u);
  EXPECT_EQ(trace(), (std::vector<std::string>{"SendDlgItemMessageA"}));

  for (const u32 players : {2u, 3u, 4u}) {
    SCOPED_TRACE(players);
    t.forget_calls();
    checked = 1;
    // Each value starts out as the opposite of what is expected below, so an omitted write would
    // be noticed.
    put(t.c, L::session_checksum_valid, 1);
    put(t.c, L::session_refresh_skip, 0);
    put(t.c, L::selected_session_row, 3);
    EXPECT_EQ(send(wm_command, 1063 + players), 1u);
    const StubCall asked = calls_to("SendDlgItemMessageA").at(0);
    EXPECT_EQ(std::vector<u32>(asked.arguments, asked.arguments + 5),
              (std::vector<u32>{test_dialog, 1063 + players, 0xF0, 1, 0}));
    EXPECT_EQ(get(t.c, L::SavedPlayerCount), players);
    // Clearing the checksum makes the next refresh treat the table as changed. The rows are
    // rebuilt even if the same sessions were found.
    EXPECT_EQ(get(t.c, L::session_checksum_valid), 0u);
    EXPECT_EQ(get(t.c, L::session_refresh_skip), 1u);
    EXPECT_EQ(get(t.c, L::selected_session_row), 0xFFFFFFFFu);
    // The refresh is sent to the dialog itself.
    const StubCall refresh = calls_to("SendMessageA").at(0);
    // The stub does not pass the message on to the procedure, so the values above are seen as they
    // stood when the refresh was sent.
    EXPECT_EQ(std::vector<u32>(refresh.arguments, refresh.arguments + 4),
              (std::vector<u32>{test_dialog, wm_timer, 0, 0}));
  }
}

TEST_F(JoinDialogTest, TheNameShowsTheJoinButtonOnlyWhileItIsNotEmpty) {
  typed_length = 0;
  // The high half is the notice, 0x300 for a changed text. An empty name hides the join button.
  EXPECT_EQ(send(wm_command, 0x0300u << 16 | name_control), 0u);
  typed_length = 1;
  EXPECT_EQ(send(wm_command, 0x0300u << 16 | name_control), 0u);
  // With another notice the name is not read, so there are two reads for the three commands.
  EXPECT_EQ(send(wm_command, 0x0400u << 16 | name_control), 0u);
  EXPECT_EQ(shown_controls(0), (std::vector<u32>{join_button}));
  EXPECT_EQ(shown_controls(5), (std::vector<u32>{join_button}));
  const StubCall read = calls_to("GetDlgItemTextA").at(0);
  EXPECT_EQ(std::vector<u32>(read.arguments, read.arguments + 4),
            (std::vector<u32>{test_dialog, name_control, L::join_player_name, 50}));
  EXPECT_EQ(calls_to("GetDlgItemTextA").size(), 2u);
}

TEST_F(JoinDialogTest, JoiningStoresTheSettingsJoinsTheRowAndMakesThePlayer) {
  struct Case {
    u32 join, player;
    u32 result;
    std::vector<std::string> tail;
  };
  // Success gives result 1 and frees the provider list. A failed join skips the player, a failed
  // player skips the freeing, and both give result 5. The settings are stored beforehand, so they
  // are kept even when joining fails.
  const Case cases[] = {
      {0, 0, 1, {"join_network_session", "create_network_player", "free_provider_list_data", "EndDialog"}},
      {0x80004005, 0, 5, {"join_network_session", "EndDialog"}},
      {0, 0x80004005, 5, {"join_network_session", "create_network_player", "EndDialog"}},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.result);
    t.forget_calls();
    join_result = k.join;
    player_result = k.player;
    put(t.c, L::NetworkKey, 0x99);
    put(t.c, L::selected_session_row, 2);
    // A thread on record in each case, since the previous case has cleared the handle.
    put(t.c, L::session_search_thread_handle, thread_handle);
    put(t.c, L::session_search_stop, 0);
    EXPECT_EQ(send(wm_command, join_button), 1u);
    EXPECT_EQ(get(t.c, L::NetworkStepResult), k.result);
    EXPECT_EQ(end_dialog_results(), (std::vector<u32>{0}));
    // The search thread is told to stop and its handle is dropped on failure as well as on
    // success, since the dialog ends either way.
    EXPECT_EQ(get(t.c, L::session_search_stop), 1u);
    EXPECT_EQ(get(t.c, L::session_search_thread_handle), 0u);
    std::vector<std::string> expected{"guid_to_text", "wide_to_narrow", "write_network_text_b",
                                      "write_network_text"};
    expected.insert(expected.end(), k.tail.begin(), k.tail.end());
    expected.push_back("SendMessageA");
    EXPECT_EQ(trace(), expected);
    // The chosen row 2 picks the third GUID, 2 * 16 = 32 bytes into the array.
    EXPECT_EQ(calls_to("join_network_session").at(0).arguments[0], L::listed_session_guids + 32);
  }
  // The calls are forgotten at the start of a case, so those of the last case are still here. That
  // case gets as far as the player, which the final check needs.
  const StubCall guid = calls_to("guid_to_text").at(0), narrow = calls_to("wide_to_narrow").at(0);
  EXPECT_EQ(guid.arguments[0], L::chosen_connection_guid);
  // The buffer that was filled with the wide text must be the source of the narrowing, and the
  // narrowed buffer is what is written below.
  EXPECT_EQ(narrow.arguments[1], guid.arguments[1]);
  EXPECT_EQ(narrow.arguments[2], 78u);
  const StubCall provider = calls_to("write_network_text_b").at(0), name = calls_to("write_network_text").at(0);
  // 39 is the GUID's text with its terminator. The name is passed with the 51 bytes of its field,
  // whatever its length.
  EXPECT_EQ(std::vector<u32>(provider.arguments, provider.arguments + 3),
            (std::vector<u32>{L::connection_value_name, narrow.arguments[0], 39}));
  EXPECT_EQ(std::vector<u32>(name.arguments, name.arguments + 3),
            (std::vector<u32>{L::player_name_value_name, L::join_player_name, 51}));
  const StubCall player = calls_to("create_network_player").at(0);
  EXPECT_EQ(std::vector<u32>(player.arguments, player.arguments + 5),
            (std::vector<u32>{L::local_network_player.address, L::join_player_name, 0, 0, 0}));
}

TEST_F(JoinDialogTest, JoiningWithoutARowDoesNothingAndWithoutAKeyStoresNothing) {
  // 0xFFFFFFFF means that no row is chosen. The command still answers 1 but makes no call, and the
  // dialog and its search thread go on.
  put(t.c, L::selected_session_row, 0xFFFFFFFF);
  put(t.c, L::session_search_thread_handle, thread_handle);
  EXPECT_EQ(send(wm_command, join_button), 1u);
  EXPECT_TRUE(t.calls().empty());
  EXPECT_EQ(get(t.c, L::session_search_thread_handle), thread_handle);

  put(t.c, L::selected_session_row, 0);
  // No thread on record, so the stop flag has to stay 0 although the dialog ends.
  put(t.c, L::session_search_thread_handle, 0);
  put(t.c, L::NetworkKey, 0);
  EXPECT_EQ(send(wm_command, join_button), 1u);
  EXPECT_EQ(trace(), (std::vector<std::string>{"join_network_session", "create_network_player",
                                               "free_provider_list_data", "EndDialog", "SendMessageA"}));
  EXPECT_EQ(get(t.c, L::session_search_stop), 0u);
}

TEST_F(JoinDialogTest, CancelReleasesTheSessionAndBackOnlyEndsTheDialog) {
  put(t.c, L::session_search_thread_handle, thread_handle);
  put(t.c, L::session_search_stop, 0);
  EXPECT_EQ(send(wm_command, cancel_button), 1u);
  // Here the session is released last, after the dialog has ended and the window was repainted;
  // the provider list is freed first.
  EXPECT_EQ(trace(), (std::vector<std::string>{"free_provider_list_data", "EndDialog", "SendMessageA",
                                               "release_network_session"}));
  EXPECT_EQ(get(t.c, L::NetworkStepResult), 0u);
  EXPECT_EQ(get(t.c, L::session_search_stop), 1u);
  EXPECT_EQ(get(t.c, L::session_search_thread_handle), 0u);

  t.forget_calls();
  put(t.c, L::session_search_thread_handle, thread_handle);
  put(t.c, L::session_search_stop, 0);
  EXPECT_EQ(send(wm_command, back_button), 1u);
  // Going back keeps the session and the provider list, but still stops the search thread, whose
  // window is going away.
  EXPECT_EQ(trace(), (std::vector<std::string>{"EndDialog", "SendMessageA"}));
  EXPECT_EQ(get(t.c, L::NetworkStepResult), 2u);
  EXPECT_EQ(get(t.c, L::session_search_stop), 1u);
  EXPECT_EQ(end_dialog_results(), (std::vector<u32>{0}));
  EXPECT_EQ(calls_to("SendMessageA").at(0).arguments[0], test_game_window);

  // Without a thread nothing is stopped.
  t.forget_calls();
  put(t.c, L::session_search_stop, 0);
  EXPECT_EQ(send(wm_command, back_button), 1u);
  EXPECT_EQ(get(t.c, L::session_search_stop), 0u);
}

TEST_F(JoinDialogTest, OtherMessagesAndControlsAnswerZero) {
  // 0x4D and 0x114 lie just outside the message table, 0x4F and 0x112 lie inside it and lead to
  // the common handler, and the other two are far from it.
  for (const u32 message : {0x0Fu, 0x4Du, 0x4Fu, 0x112u, 0x114u, 0x200u}) {
    SCOPED_TRACE(message);
    EXPECT_EQ(send(message), 0u);
  }
  // 1021 and 1084 border on the command table's range of 1022 to 1083. 1023, 1030 and 1082 are
  // within it and lead to the last handler.
  for (const u32 id : {1021u, 1023u, 1030u, 1082u, 1084u, 1085u}) {
    SCOPED_TRACE(id);
    EXPECT_EQ(send(wm_command, id), 0u);
  }
  EXPECT_TRUE(t.calls().empty());
}

TEST_F(JoinDialogTest, TheFirstCommaOfTheRowBecomesAColon) {
  struct Case {
    std::string row, marked;
  };
  // Only the first comma is replaced, so "a, b, c" keeps its second. A row without a comma, or an
  // empty one, must come back unchanged, with the scan ending at the terminator.
  const Case cases[] = {{"a, b, c", "a: b, c"}, {"no comma", "no comma"}, {",", ":"}, {"", ""}};
  for (const Case& k : cases) {
    text(L::session_row_text, k.row);
    call(L::mark_first_comma);
    EXPECT_EQ(text(L::session_row_text), k.marked);
  }
}

}  // namespace
}  // namespace kolv::testing
