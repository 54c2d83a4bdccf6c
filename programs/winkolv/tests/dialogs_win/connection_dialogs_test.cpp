// The connection and role dialogs driven with the messages of their modal
// boxes: the list box is a small model of its lines and item data, the
// provider enumeration calls the listing callback back for the providers a
// test chooses (or fails at once, as this system's dplayx does), and the
// session layer and the settings are recording stubs.
#include "dialogs_win/connection_dialogs.h"

#include <array>
#include <optional>
#include <string>
#include <vector>

#include "../shell/shell_fixture.h"
#include "host/misc/dplayx.h"

namespace kolv::testing {
namespace {

// Arbitrary window handles, distinct from one another, so a recorded call shows which window it
// was meant for.
constexpr u32 connection_dialog = 0x2300, role_dialog = 0x2400, game_window = 0x10C;
constexpr u32 wm_init_dialog = 0x110, wm_command = 0x111;
// The GetDlgItem stub answers control_base plus the control's identifier, so this is the handle
// the dialog must get for control 1021.
constexpr u32 control_base = 0xA0000, list_handle = control_base + 1021;
// Guest memory the stubs write to: the names and identifiers handed to the enumeration callback,
// and the blocks handed out by the allocation stub.
constexpr u32 provider_names = 0x00720000, provider_guids = 0x00730000, first_block = 0x00500000;
constexpr u32 e_fail = 0x80004005u, lb_err = 0xFFFFFFFFu;

using Guid = std::array<u8, 16>;
// Seed 1 gives the bytes 17 to 32, seed 2 gives 33 to 48. The bytes wrap at 256, so seeds that
// differ by 16 give the same identifier: 20 starts with 321 - 256 = 65, as seed 4 does. Tests that
// rely on distinct identifiers must keep their seeds within one such range.
Guid guid_of(u8 seed) {
  Guid g{};
  for (u32 i = 0; i < 16; ++i) g[i] = static_cast<u8>(seed * 16 + i + 1);
  return g;
}

struct Provider {
  std::string name;
  u8 seed;
};

// Runs the dialog procedures against a modelled list box and check boxes. A test sets the fields
// at the end of the class, sends messages through connection() or role(), then reads the guest
// globals, the model and the recorded calls. The stubs look at the fields when they are called, so
// changes made between two messages take effect.
class ConnectionDialogTest : public ShellTest {
 protected:
  ConnectionDialogTest() {
    put(t.c, L::main_window, game_window);
    // With has_list cleared the lookup fails with 0, as for a dialog without that control.
    stub_import(L::import_GetDlgItem, "GetDlgItem", 2,
                [this](CpuState& c) { c.eax = has_list ? control_base + recomp::stack_argument(c, 2) : 0; });
    stub_import(L::import_SetFocus, "SetFocus", 1);
    stub_import(L::import_EndDialog, "EndDialog", 2, [](CpuState& c) { c.eax = 1; });
    stub_import(L::import_SendMessageA, "SendMessageA", 4, [this](CpuState& c) { c.eax = list_message(c); });
    stub_import(L::import_SendDlgItemMessageA, "SendDlgItemMessageA", 5, [this](CpuState& c) {
      const u32 id = recomp::stack_argument(c, 2), message = recomp::stack_argument(c, 3);
      c.eax = 0;
      // Message 0xF1 stores a box's check state and 0xF0 asks for it, so a test can also set a
      // state directly in checks before it reports a click.
      if (message == 0xF1) checks[id] = recomp::stack_argument(c, 4) == 1;
      if (message == 0xF0) c.eax = checks[id] ? 1 : 0;
    });
    stub_import(L::import_DirectPlayEnumerateA, "DirectPlayEnumerateA", 2, [this](CpuState& c) { enumerate(c); });
    // Only recorded. It fills no provider records, so a test that needs some writes them itself
    // with record().
    stub(L::enum_service_providers, "enum_service_providers");
    stub(L::release_network_session, "release_network_session");
    stub(L::create_direct_play, "create_direct_play", [this](CpuState& c) { c.eax = create_result; });
    // Hands out zeroed blocks 0x20 bytes apart: 0x00500000, 0x00500020 and so on. Once blocks_left
    // has run down it answers 0. The count of allocated blocks is not reset between openings of a
    // dialog, so a later listing gets new addresses.
    stub(L::global_alloc_and_lock, "global_alloc_and_lock", [this](CpuState& c) {
      c.eax = 0;
      if (blocks_left == 0) return;
      --blocks_left;
      c.eax = first_block + 0x20 * allocated++;
      for (u32 i = 0; i < 16; ++i) wr8(c, c.eax + i, 0);
    });
    // Freeing is only recorded; the block is neither reused nor added back to blocks_left.
    stub(L::global_unlock_and_free, "global_unlock_and_free");
    stub(L::read_network_value, "read_network_value", [this](CpuState& c) {
      c.eax = 2;  // ERROR_FILE_NOT_FOUND
      // Without a stored seed the read fails with the code set above. Otherwise the size that the
      // third argument points to must be 39 on entry, and the text goes to the buffer in the
      // second argument.
      if (!stored_connection) return;
      EXPECT_EQ(rd32(c, recomp::stack_argument(c, 3)), 39u);
      text(recomp::stack_argument(c, 2), "{stored connection}");
      c.eax = 0;
    });
    // Converts nothing, which does no harm because the text_to_guid stub ignores its input text
    // and takes the identifier from the stored seed.
    stub(L::narrow_to_wide, "narrow_to_wide");
    // The stored text names the GUID of the seed chosen.
    stub(L::text_to_guid, "text_to_guid", [this](CpuState& c) {
      const Guid g = guid_of(stored_connection.value_or(0));
      for (u32 i = 0; i < 16; ++i) wr8(c, recomp::stack_argument(c, 2) + i, g[i]);
    });
  }

  // The list box of the connection dialog; the game window answers its repaint.
  u32 list_message(CpuState& c) {
    const u32 window = recomp::stack_argument(c, 1), message = recomp::stack_argument(c, 2);
    const u32 w = recomp::stack_argument(c, 3), l = recomp::stack_argument(c, 4);
    // Messages to other windows, such as the repaint of the game window, are answered with 0 and
    // must not touch the list.
    if (window != list_handle) return 0;
    // Taken before a line is added, so the answer to 0x180 is the index of the new line: 0 for the
    // first, 1 for the second.
    const u32 count = static_cast<u32>(lines.size());
    switch (message) {
      case 0x180:
        if (refuse_lines) return lb_err;
        lines.push_back({recomp::read_guest_string(c, l), 0});
        return count;
      case 0x19A:
        if (w >= count) return lb_err;
        lines[w].second = l;
        return 0;
      case 0x199: return w < count ? lines[w].second : lb_err;
      case 0x18B: return count;
      case 0x186:
        selection = w < count ? static_cast<i32>(w) : -1;
        return w < count ? w : lb_err;
      // With no selection, -1 becomes 0xFFFFFFFF here, the same value as lb_err.
      case 0x188: return static_cast<u32>(selection);
      default: return 0;
    }
  }

  // DirectPlayEnumerateA: the callback once per provider until it answers 0.
  void enumerate(CpuState& c) {
    const u32 callback = recomp::stack_argument(c, 1), context = recomp::stack_argument(c, 2);
    // The failure is the answer when providers holds nothing. A list that is present but empty is
    // another case: it succeeds without calling back.
    c.eax = e_fail;
    if (!providers) return;
    const u32 esp = c.esp;
    for (u32 i = 0; i < providers->size(); ++i) {
      // Each provider has its own name and identifier slot. The third gets 0x00720200 and
      // 0x00730020, so a name must fit in 0x100 bytes with its terminator.
      const u32 name = provider_names + 0x100 * i, guid = provider_guids + 0x10 * i;
      text(name, (*providers)[i].name);
      const Guid g = guid_of((*providers)[i].seed);
      for (u32 k = 0; k < 16; ++k) wr8(c, guid + k, g[k]);
      const u32 go_on = recomp::call_guest_function(c, callback, {guid, name, 1, 0, context});
      // The callback has to remove its five arguments from the stack itself. Restoring esp after
      // the check keeps one failure from upsetting the calls that follow.
      EXPECT_EQ(c.esp, esp);
      c.esp = esp;
      if (go_on == 0) break;
    }
    // Set last because the callback runs on the same registers and has changed eax by now.
    c.eax = 0;
  }

  // Fills provider record `slot` of the session layer's table.
  void record(u32 slot, u8 seed, u8 address_type) {
    // Records are 277 bytes apart, with the identifier at offset 256 and the address type in the
    // byte after it, at 272. Slot 2 starts at 554, so its identifier is at 810 and its type at
    // 826.
    const u32 at = L::ServiceProviderTable + 277 * slot;
    const Guid g = guid_of(seed);
    for (u32 i = 0; i < 16; ++i) wr8(t.c, at + 256 + i, g[i]);
    wr8(t.c, at + 272, address_type);
  }
  Guid guid_at(u32 address) {
    Guid g{};
    for (u32 i = 0; i < 16; ++i) g[i] = rd8(t.c, address + i);
    return g;
  }

  // Sends one message with a last parameter of 0. The four registers get recognisable values
  // first, since a stdcall routine must hand them back unchanged; checking that here covers each
  // message the tests send.
  u32 send(recomp::Routine procedure, u32 dialog, u32 message, u32 w = 0) {
    t.c.ebx = 0xB0B0;
    t.c.esi = 0x5151;
    t.c.edi = 0xD1D1;
    t.c.ebp = 0xBEBE;
    const u32 result = call_stdcall(procedure, {dialog, message, w, 0});
    EXPECT_EQ(t.c.ebx, 0xB0B0u);
    EXPECT_EQ(t.c.esi, 0x5151u);
    EXPECT_EQ(t.c.edi, 0xD1D1u);
    EXPECT_EQ(t.c.ebp, 0xBEBEu);
    return result;
  }
  u32 connection(u32 message, u32 w = 0) { return send(L::connection_dialog_proc, connection_dialog, message, w); }
  u32 role(u32 message, u32 w = 0) { return send(L::session_role_dialog_proc, role_dialog, message, w); }

  // The calls of the stubs that matter to a dialog's ending, without the
  // list box's messages.
  std::vector<std::string> outline() const {
    std::vector<std::string> out;
    for (const std::string& name : trace())
      if (name != "SendMessageA" && name != "?") out.push_back(name);
    return out;
  }
  // The second argument of each recorded EndDialog call. Tests forget earlier calls first, so a
  // list of one value also shows that the dialog ended just once.
  std::vector<u32> end_values() const {
    std::vector<u32> out;
    for (const StubCall& call : calls_to("EndDialog")) out.push_back(call.arguments[1]);
    return out;
  }
  // The last message sent must be the game window's repaint; messages to the list box may come
  // before it.
  bool repainted() const {
    const std::vector<StubCall> sends = calls_to("SendMessageA");
    return !sends.empty() && sends.back().arguments[0] == game_window && sends.back().arguments[1] == 0xF;
  }
  std::vector<std::string> line_names() const {
    std::vector<std::string> out;
    for (const auto& line : lines) out.push_back(line.first);
    return out;
  }

  bool has_list = true, refuse_lines = false;
  std::optional<std::vector<Provider>> providers;  // none: the enumeration fails
  std::optional<u8> stored_connection;             // the seed of the stored GUID
  std::vector<std::pair<std::string, u32>> lines;  // text, item data
  i32 selection = -1;
  // The default of 100 blocks is more than the longest listing here needs, so allocation fails
  // only where a test lowers it. A create_result of 0 stands for success.
  u32 blocks_left = 100, allocated = 0, create_result = 0;
  std::map<u32, bool> checks;
};

// Provider 1 is left out because record 1 has address type 1. Provider 3 has no record written for
// it and is listed all the same.
TEST_F(ConnectionDialogTest, TheProvidersAreListedWithACopyOfTheirIdentifierAndTheFirstIsSelected) {
  record(0, 1, 0);
  record(1, 2, 1);  // not listed
  record(2, 3, 2);
  providers = {{{"Serial", 1}, {"Lobby", 2}, {"Internet", 3}, {"Modem", 4}}};
  EXPECT_EQ(connection(wm_init_dialog), 1u);
  EXPECT_EQ(line_names(), (std::vector<std::string>{"Serial", "Internet", "Modem"}));
  for (u32 i = 0; i < lines.size(); ++i) {
    EXPECT_EQ(lines[i].second, first_block + 0x20 * i);
    EXPECT_EQ(guid_at(lines[i].second), guid_of(i == 0 ? 1 : i + 2));
  }
  // The index counts callbacks and not lines: four providers were offered, three were listed. Only
  // three blocks are allocated below, so a skipped provider costs none.
  EXPECT_EQ(get(t.c, L::provider_callback_index), 4);
  EXPECT_EQ(get(t.c, L::connection_list_box), list_handle);
  EXPECT_EQ(get(t.c, L::provider_data_list_box), list_handle);
  EXPECT_EQ(get(t.c, L::provider_list_selection), 0);
  EXPECT_EQ(selection, 0);
  EXPECT_EQ(outline(), (std::vector<std::string>{"GetDlgItem", "enum_service_providers", "DirectPlayEnumerateA",
                                                 "global_alloc_and_lock", "global_alloc_and_lock",
                                                 "global_alloc_and_lock", "SetFocus"}));
  EXPECT_EQ(calls_to("SetFocus")[0].arguments[0], list_handle);
  EXPECT_EQ(calls_to("DirectPlayEnumerateA")[0].arguments[0], L::list_service_provider.address);
  EXPECT_EQ(calls_to("DirectPlayEnumerateA")[0].arguments[1], list_handle);
  EXPECT_TRUE(calls_to("read_network_value").empty());  // no settings key

  // The table is enumerated once a run; the list again at every opening.
  t.forget_calls();
  // The model's list outlives the dialog, so it is emptied by hand to stand for the new list box
  // of a second opening.
  lines.clear();
  EXPECT_EQ(connection(wm_init_dialog), 1u);
  EXPECT_TRUE(calls_to("enum_service_providers").empty());
  EXPECT_EQ(lines.size(), 3u);
}

TEST_F(ConnectionDialogTest, TheStoredConnectionChoosesItsLine) {
  struct Case {
    bool key;
    std::optional<u8> stored;
    u32 providers;
    i32 selected;
  };
  const Case cases[] = {
      {true, 7, 3, 2},                  // the third provider's identifier is stored
      {true, 4, 3, 0},                  // stored, but not among the providers
      {true, std::nullopt, 3, 0},       // the read fails
      {false, 7, 3, 0},                 // no settings key
      {true, 7, 0, -1},                 // nothing to list
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(::testing::Message() << k.key << " " << k.providers);
    put(t.c, L::NetworkKey, k.key ? 0x48 : 0);
    stored_connection = k.stored;
    std::vector<Provider> list;
    for (u32 i = 0; i < k.providers; ++i) list.push_back({"provider " + std::to_string(i), static_cast<u8>(3 + 2 * i)});
    providers = list;
    lines.clear();
    // Cleared so that the selection checked below was made by this opening and is not left from
    // the case before.
    selection = -1;
    t.forget_calls();
    EXPECT_EQ(connection(wm_init_dialog), 1u);
    EXPECT_EQ(get(t.c, L::provider_list_selection), k.selected);
    EXPECT_EQ(selection, k.selected);
    if (k.key && k.stored) {
      ASSERT_EQ(calls_to("text_to_guid").size(), 1u);
      EXPECT_EQ(calls_to("text_to_guid")[0].arguments[1], L::chosen_connection_guid);
      EXPECT_EQ(calls_to("narrow_to_wide")[0].arguments[2], 39u);
      EXPECT_EQ(calls_to("narrow_to_wide")[0].arguments[1], calls_to("read_network_value")[0].arguments[1]);
      EXPECT_EQ(calls_to("read_network_value")[0].arguments[0], L::connection_value_name);
      // The search stops at the match and asks for the count before each line.
      const u32 compared = k.selected > 0 ? static_cast<u32>(k.selected) + 1 : k.providers;
      u32 counts = 0;
      for (const StubCall& call : calls_to("SendMessageA")) counts += call.arguments[1] == 0x18B;
      EXPECT_EQ(counts, compared + (k.selected > 0 ? 0 : 1));
    } else {
      EXPECT_TRUE(calls_to("text_to_guid").empty());
    }
  }
}

TEST_F(ConnectionDialogTest, WithoutAListBoxNothingElseHappens) {
  has_list = false;
  providers = {{{"Serial", 1}}};
  // A marker value: it must survive, which shows that the dialog gives up before it stores the
  // second handle. The first handle does receive the failed lookup's 0.
  put(t.c, L::provider_data_list_box, 0x777);
  EXPECT_EQ(connection(wm_init_dialog), 1u);
  EXPECT_EQ(outline(), std::vector<std::string>{"GetDlgItem"});
  EXPECT_EQ(get(t.c, L::connection_list_box), 0u);
  EXPECT_EQ(get(t.c, L::provider_data_list_box), 0x777u);
}

TEST_F(ConnectionDialogTest, AFailedBlockStopsTheListingAndAFailedLineKeepsItsBlock) {
  providers = {{{"Serial", 1}, {"Modem", 2}, {"Internet", 3}}};
  // Serial takes the only block. Modem's line is added but its allocation fails, which ends the
  // enumeration, so Internet is not offered and the index stays at 2.
  blocks_left = 1;
  connection(wm_init_dialog);
  EXPECT_EQ(line_names(), (std::vector<std::string>{"Serial", "Modem"}));
  EXPECT_EQ(lines[1].second, 0u);  // the line stays without data
  EXPECT_EQ(get(t.c, L::provider_callback_index), 2);

  // A line the list box refuses gets no data; the block stays unattached.
  lines.clear();
  blocks_left = 5;
  refuse_lines = true;
  t.forget_calls();
  connection(wm_init_dialog);
  // A refused line, unlike a failed block, does not end the enumeration: all three providers are
  // still offered and each allocates its block.
  EXPECT_EQ(calls_to("global_alloc_and_lock").size(), 3u);
  for (const StubCall& call : calls_to("SendMessageA")) EXPECT_NE(call.arguments[1], 0x19Au);
}

TEST_F(ConnectionDialogTest, EveryProviderIsListedAndNoRecordIsReadPastTheTable) {
  for (u32 slot = 0; slot < 5; ++slot) record(slot, static_cast<u8>(slot), 0);
  // This byte is where a sixth record would keep its address type, and 1 is the value that hides a
  // provider. If the lookup went past the five records, p5 would be missing from the list.
  wr8(t.c, L::ServiceProviderTable + 277 * 5 + 272, 1);  // what lies behind the table
  std::vector<Provider> many;
  for (u32 i = 0; i < 40; ++i) many.push_back({"p" + std::to_string(i), static_cast<u8>(i)});
  providers = many;
  connection(wm_init_dialog);
  ASSERT_EQ(lines.size(), 40u);
  EXPECT_EQ(lines[5].first, "p5");
  EXPECT_EQ(lines[39].first, "p39");
  EXPECT_EQ(get(t.c, L::provider_callback_index), 40);
}

TEST_F(ConnectionDialogTest, OkSetsThePlayerLimitFromTheChosenProvidersRecord) {
  struct Case {
    u8 address_type;
    bool matching_record;
    i32 limit;
  };
  // Types 0 and 1 allow four players, the others two. 0x80 shows that the byte counts as unsigned:
  // read as signed it would be -128 and fall below 2. The last case has no matching record within
  // the count and gets two.
  const Case cases[] = {{0, true, 4}, {1, true, 4}, {2, true, 2}, {3, true, 2}, {0x80, true, 2}, {0, false, 2}};
  for (const Case& k : cases) {
    SCOPED_TRACE(::testing::Message() << int{k.address_type} << " " << k.matching_record);
    // The records of the two listed providers, then the one that decides.
    record(0, 9, 0);
    record(1, 8, 0);
    record(2, k.matching_record ? 2 : 7, k.address_type);
    record(3, 2, 0);  // beyond the count: not looked at
    put(t.c, L::service_provider_count, 3);
    providers = {{{"Serial", 1}, {"Modem", 2}}};
    lines.clear();
    connection(wm_init_dialog);
    put(t.c, L::connection_player_limit, 0);
    // Plays the user's click: the model's selection changes first, then the list box reports it
    // with its identifier in the low word and 1 in the high word. The dialog has to ask the list
    // for the new index.
    selection = 1;
    connection(wm_command, (1 << 16) | 1021);
    EXPECT_EQ(get(t.c, L::provider_list_selection), 1);
    t.forget_calls();
    EXPECT_EQ(connection(wm_command, 1022), 1u);
    EXPECT_EQ(get(t.c, L::connection_player_limit), k.limit);
    // The old session has to be released before a new object is created, and the dialog ends only
    // after that, with its outcome already stored.
    EXPECT_EQ(outline(), (std::vector<std::string>{"release_network_session", "create_direct_play", "EndDialog"}));
    EXPECT_EQ(calls_to("create_direct_play")[0].arguments[0], lines[1].second);
    EXPECT_EQ(guid_at(L::chosen_connection_guid), guid_of(2));
    EXPECT_EQ(get(t.c, L::NetworkStepResult), 1u);
    EXPECT_EQ(end_values(), std::vector<u32>{1});
    EXPECT_TRUE(repainted());
  }
}

TEST_F(ConnectionDialogTest, OkWithoutAChoiceOrWithAFailedCreationAsksAgain) {
  // Nothing to choose: the runtime's enumeration fails and lists nothing.
  t.bind_import(L::import_DirectPlayEnumerateA, recomp::match_dplayx_name("#2"));
  // 3 is neither of the limits the dialog sets, so finding it afterwards shows that nothing was
  // written.
  put(t.c, L::connection_player_limit, 3);
  EXPECT_EQ(connection(wm_init_dialog), 1u);
  EXPECT_TRUE(lines.empty());
  EXPECT_EQ(get(t.c, L::provider_list_selection), -1);
  t.forget_calls();
  EXPECT_EQ(connection(wm_command, 1022), 1u);
  EXPECT_EQ(outline(), (std::vector<std::string>{"release_network_session", "EndDialog"}));
  EXPECT_EQ(get(t.c, L::NetworkStepResult), 5u);
  EXPECT_EQ(end_values(), std::vector<u32>{0});
  EXPECT_EQ(get(t.c, L::connection_player_limit), 3);  // kept when nothing is chosen
  EXPECT_TRUE(repainted());

  // A line without data.
  stub_import(L::import_DirectPlayEnumerateA, "DirectPlayEnumerateA", 2, [this](CpuState& c) { enumerate(c); });
  providers = {{{"Serial", 1}}};
  // The provider's line is added but has no block, so there is a selection without an identifier
  // behind it. The limit becomes 2 here, whereas it was left alone when nothing was selected.
  blocks_left = 0;
  connection(wm_init_dialog);
  // Marker bytes that would be overwritten if an identifier were copied without a block to copy
  // from.
  for (u32 i = 0; i < 16; ++i) wr8(t.c, L::chosen_connection_guid + i, 0xEE);
  t.forget_calls();
  connection(wm_command, 1022);
  EXPECT_EQ(outline(), (std::vector<std::string>{"release_network_session", "EndDialog"}));
  EXPECT_EQ(get(t.c, L::NetworkStepResult), 5u);
  EXPECT_EQ(get(t.c, L::connection_player_limit), 2);
  EXPECT_EQ(rd8(t.c, L::chosen_connection_guid), 0xEEu);

  // The creation fails.
  lines.clear();
  blocks_left = 1;
  create_result = e_fail;
  connection(wm_init_dialog);
  t.forget_calls();
  connection(wm_command, 1022);
  EXPECT_EQ(outline(), (std::vector<std::string>{"release_network_session", "create_direct_play", "EndDialog"}));
  EXPECT_EQ(get(t.c, L::NetworkStepResult), 5u);
  EXPECT_EQ(end_values(), std::vector<u32>{0});
  // The chosen identifier is stored even though the creation failed.
  EXPECT_EQ(guid_at(L::chosen_connection_guid), guid_of(1));
}

TEST_F(ConnectionDialogTest, CancelFreesTheListsBlocksAndOtherCommandsAreNotHandled) {
  providers = {{{"Serial", 1}, {"Modem", 2}}};
  connection(wm_init_dialog);
  // The same control with 1 in the high word reports a new selection and is handled; with 0 there
  // the command is passed over and answered with 0.
  EXPECT_EQ(connection(wm_command, 1021), 0u);
  EXPECT_EQ(connection(0x20), 0u);
  t.forget_calls();
  EXPECT_EQ(connection(wm_command, 1023), 1u);
  // Both blocks are freed while the list still holds their addresses, before the session is
  // released and the dialog ends. The cleared handle checked below marks the data as gone.
  EXPECT_EQ(outline(), (std::vector<std::string>{"global_unlock_and_free", "global_unlock_and_free",
                                                 "release_network_session", "EndDialog"}));
  EXPECT_EQ(calls_to("global_unlock_and_free")[1].arguments[0], lines[1].second);
  EXPECT_EQ(get(t.c, L::provider_data_list_box), 0u);
  EXPECT_EQ(get(t.c, L::NetworkStepResult), 0u);
  EXPECT_EQ(end_values(), std::vector<u32>{0});
  EXPECT_TRUE(repainted());
}

TEST_F(ConnectionDialogTest, TheRecordWalkStopsAtTheTablesEnd) {
  // Type 2 keeps the provider listed, and seed 20 does not match the provider's seed 1.
  for (u32 slot = 0; slot < 5; ++slot) record(slot, 20, 2);
  put(t.c, L::service_provider_count, 9);
  providers = {{{"Serial", 1}}};
  connection(wm_init_dialog);
  // Count the compares through a stub of the identifier test.
  stub(L::guids_equal, "guids_equal", [](CpuState& c) { c.eax = 0; });
  t.forget_calls();
  connection(wm_command, 1022);
  EXPECT_EQ(calls_to("guids_equal").size(), 5u);
  EXPECT_EQ(calls_to("guids_equal")[4].arguments[0], L::ServiceProviderTable + 277 * 4 + 256);
  EXPECT_EQ(calls_to("guids_equal")[4].arguments[1], lines[0].second);

  // A negative count must mean no records. Taken as unsigned it would be huge and, held to the
  // table's size, would give five compares again.
  put(t.c, L::service_provider_count, -1);
  t.forget_calls();
  connection(wm_command, 1022);
  EXPECT_TRUE(calls_to("guids_equal").empty());
}

TEST_F(ConnectionDialogTest, TheListDataIsFreedOnceAndOnlyWhereThereIsAny) {
  // The middle line has no data and must be skipped, so three lines give two calls to free, the
  // second with the third line's block.
  lines = {{"a", first_block}, {"b", 0}, {"c", first_block + 0x20}};
  put(t.c, L::provider_data_list_box, list_handle);
  call(L::free_provider_list_data);
  EXPECT_EQ(outline(), (std::vector<std::string>{"global_unlock_and_free", "global_unlock_and_free"}));
  EXPECT_EQ(calls_to("global_unlock_and_free")[1].arguments[0], first_block + 0x20);
  EXPECT_EQ(get(t.c, L::provider_data_list_box), 0u);
  t.forget_calls();
  // With the handle cleared, the routine must return before it sends any message; the full trace
  // is used here because outline() would hide the list box's messages.
  call(L::free_provider_list_data);
  EXPECT_TRUE(trace().empty());
}

TEST_F(ConnectionDialogTest, TheRoleIsHostUnlessJoinWasLastReportedChecked) {
  struct Case {
    std::vector<std::pair<u32, bool>> clicks;  // box, checked when it reports
    u32 result;
  };
  // Box 1027 is host and 1028 is join; result 3 means host and 4 means join. A box that reports
  // itself unchecked changes nothing, so join checked followed by host unchecked stays at 4, while
  // host checked after join goes back to 3.
  const Case cases[] = {
      {{}, 3},
      {{{1028, true}}, 4},
      {{{1028, true}, {1027, true}}, 3},
      {{{1028, false}}, 3},
      {{{1028, true}, {1027, false}}, 4},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(::testing::Message() << k.clicks.size() << " " << k.result);
    // A leftover value that opening the dialog must replace with 1, so each case starts from host.
    put(t.c, L::host_role_chosen, 7);
    EXPECT_EQ(role(wm_init_dialog), 1u);
    EXPECT_TRUE(checks[1027]);
    EXPECT_FALSE(checks[1028]);
    EXPECT_EQ(get(t.c, L::host_role_chosen), 1u);
    for (auto [box, checked] : k.clicks) {
      // The state goes into the model before the click is sent, because the procedure asks the box
      // for it. The model does not clear the other box as a real pair of radio buttons might.
      checks[box] = checked;
      EXPECT_EQ(role(wm_command, box), 1u);
    }
    t.forget_calls();
    EXPECT_EQ(role(wm_command, 1083), 1u);
    EXPECT_EQ(outline(), std::vector<std::string>{"EndDialog"});  // the DirectPlay object is kept
    EXPECT_EQ(get(t.c, L::NetworkStepResult), k.result);
    EXPECT_EQ(end_values(), std::vector<u32>{0});
    EXPECT_TRUE(repainted());
  }
}

TEST_F(ConnectionDialogTest, TheRoleDialogsCancelAndBackDropTheSession) {
  role(wm_init_dialog);
  put(t.c, L::provider_data_list_box, list_handle);
  lines = {{"a", first_block}};
  // Button 1022 leaves step result 0 and 1081 leaves 2. Otherwise they clean up alike: the list's
  // block, then the session, then the dialog.
  for (auto [button, result] : {std::pair<u32, u32>{1022, 0}, {1081, 2}}) {
    // The pass before has cleared the handle, so it is set again; the modelled line keeps its
    // block address and can be freed a second time.
    put(t.c, L::provider_data_list_box, list_handle);
    t.forget_calls();
    EXPECT_EQ(role(wm_command, button), 1u);
    EXPECT_EQ(outline(), (std::vector<std::string>{"global_unlock_and_free", "release_network_session", "EndDialog"}));
    EXPECT_EQ(get(t.c, L::NetworkStepResult), result);
    EXPECT_EQ(end_values(), std::vector<u32>{0});
  }
  // A box's notice other than a click is an identifier like any other.
  t.forget_calls();
  // Join is checked, so handling the next command as a click would change the role. With 5 in the
  // high word it must be refused and host kept.
  checks[1028] = true;
  EXPECT_EQ(role(wm_command, (5 << 16) | 1028), 0u);
  EXPECT_EQ(get(t.c, L::host_role_chosen), 1u);
  // Unlike the boxes, the button is recognised by its low word alone, so the same high word does
  // not stop it; the result is 3 because host is still chosen.
  EXPECT_EQ(role(wm_command, (5 << 16) | 1083), 1u);
  EXPECT_EQ(get(t.c, L::NetworkStepResult), 3u);
  EXPECT_EQ(role(wm_command, 1021), 0u);
  EXPECT_EQ(role(0x20), 0u);
}

}  // namespace
}  // namespace kolv::testing
