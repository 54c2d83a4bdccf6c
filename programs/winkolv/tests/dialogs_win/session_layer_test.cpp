/*
 * Runs the guest's DirectPlay wrapper routines and checks what they return, which calls they make
 * and what they leave in guest memory. The fixture puts stubs in place of the imports and a lobby
 * method; these answer from member variables, so a test sets those first, then runs a routine and
 * reads the call log and the guest globals. Two stubs call back into guest code: provider
 * enumeration fills the table through one callback, and the lobby then sets address codes through
 * another. The later tests place a session object in its global and compare the arguments and the
 * session description that reach it.
 */
#include <map>
#include <optional>
#include <tuple>

#include "network_session_fixture.h"

namespace kolv::testing {
namespace {

namespace record = service_provider_record;

// GUIDs lie 16 bytes apart and names 0x200 apart, so eight names fit before the lobby scratch at
// 0x00702000.
constexpr u32 provider_guids = 0x00700000, provider_names = 0x00701000;
// One buffer serves all reported address types in turn; each report overwrites the one before.
constexpr u32 lobby_guid_scratch = 0x00702000;

class SessionLayerTest : public NetworkSessionFixture {
 protected:
  // The identifiers run 0x10 to 0x1F, 0x20 to 0x2F and 0x30 to 0x3F. They share no byte, and
  // identifier() builds the same sequences for comparison.
  SessionLayerTest() {
    // The three identifiers as the game file has them.
    for (u32 i = 0; i < 16; ++i) {
      wr8(t.c, L::address_type_source_1 + i, static_cast<u8>(0x10 + i));
      wr8(t.c, L::address_type_source_2 + i, static_cast<u8>(0x20 + i));
      wr8(t.c, L::address_type_source_3 + i, static_cast<u8>(0x30 + i));
    }
    stub_import(L::import_DirectPlayLobbyCreateA, "DirectPlayLobbyCreateA", 5, [this](CpuState& c) {
      wr32(c, t.calls().back().arguments[1], session_test_lobby);
      c.eax = 0;
    });
    // Plays the runtime's part: offers the providers in order to the guest callback and stops when
    // it returns 0. The final result comes from enumerate_result, whatever the callbacks answered.
    stub_import(L::import_DirectPlayEnumerateA, "DirectPlayEnumerateA", 2, [this](CpuState& c) {
      // Read before the loop, because back() means this call only until another one is logged.
      const u32 callback = t.calls().back().arguments[0];
      for (u32 i = 0; i < providers.size(); ++i) {
        // Provider 2 gets its GUID at 0x00700020 and its name at 0x00701400; a provider without a
        // name is passed with a null name pointer.
        const u32 guid = provider_guids + 16 * i, name = providers[i] ? provider_names + 0x200 * i : 0;
        for (u32 b = 0; b < 16; ++b) wr8(c, guid + b, static_cast<u8>(0xA0 + i));
        if (name != 0) text(name, *providers[i]);
        callback_results.push_back(recomp::call_guest_function(c, callback, {guid, name, 6, 0, 0}));
        if (callback_results.back() == 0) break;
      }
      c.eax = enumerate_result;
    });
    // The out pointer is written only for a nonzero create_hands_out, so a test can combine a
    // success result with no object.
    stub_import(L::import_DirectPlayCreate, "DirectPlayCreate", 3, [this](CpuState& c) {
      if (create_hands_out != 0) wr32(c, t.calls().back().arguments[1], create_hands_out);
      c.eax = create_result;
    });
    stub(L::global_unlock_and_free, "global_unlock_and_free");
    // The lobby reports each slot's address types, one callback each, until
    // the callback says stop.
    address_types_answer = [this](CpuState& c, const recomp::testing::ComCall& call) {
                     // Logged before the loop, so a slot with no types to report still counts as
                     // asked. Argument 0 is the object itself, which puts the callback at 1 and
                     // the context, here the slot number, at 3.
                     asked_slots.push_back(call.argument(3));
                     // A slot absent from the map gets an empty list from operator[] and so
                     // reports nothing.
                     for (const std::vector<u8>& type : address_types[call.argument(3)]) {
                       put_bytes(lobby_guid_scratch, type);
                       if (recomp::call_guest_function(c, call.argument(1), {lobby_guid_scratch, call.argument(3), 0}) ==
                           0)
                         break;
                     }
                     return 0u;
                   };
  }
  std::vector<u8> identifier(u8 first) {
    std::vector<u8> out(16);
    for (u32 i = 0; i < 16; ++i) out[i] = static_cast<u8>(first + i);
    return out;
  }
  // Records are packed 277 bytes apart, so slot(2) is 554 bytes in and dword fields need not be
  // aligned. The table has five records; slot(5) is the first address behind it and serves for
  // overrun checks.
  u32 slot(u32 i) const { return L::ServiceProviderTable + 277 * i; }
  u8 code(u32 i) { return rd8(t.c, slot(i) + record::address_type); }
  // The field holds the address of one of the three guest identifiers, not a copy of its bytes.
  u32 code_identifier(u32 i) { return rd32(t.c, slot(i) + record::address_type_identifier); }

  std::vector<std::optional<std::string>> providers;
  std::vector<u32> callback_results, asked_slots;
  std::map<u32, std::vector<std::vector<u8>>> address_types;
  // The defaults mean success everywhere but no object handed out.
  u32 enumerate_result = 0, create_result = 0, create_hands_out = 0;
};

TEST_F(SessionLayerTest, WithoutAnObjectEveryWrapperFailsAndCallsNothing) {
  const std::pair<recomp::Routine, std::vector<u32>> wrappers[] = {
      {L::close_network_session, {}},
      {L::destroy_network_player, {5}},
      {L::create_network_player, {0x700000, 0x700100, 0, 0, 0}},
      {L::create_network_session, {0x700100, 4}},
      {L::join_network_session, {0x700200}},
      {L::enum_network_sessions, {100, 0x401000, 0, 0}},
      {L::enum_session_players, {0x700200, 0x401000, 0, 0}},
      {L::release_network_session, {}},
  };
  // A nonzero block makes it visible if release_network_session touches it without an object.
  put(t.c, L::network_memory_block, 0x00600000);
  for (const auto& [routine, arguments] : wrappers) {
    SCOPED_TRACE(routine.address);
    t.forget_calls();
    const u32 esp = t.c.esp;
    // Pushed from last to first, so the first argument ends up next to the return address.
    for (auto it = arguments.rbegin(); it != arguments.rend(); ++it) recomp::push32(t.c, *it);
    t.poison_registers();
    // Read after the poisoning, so that a routine which changes one of these registers and doesn't
    // restore it is caught below.
    const u32 ebx = t.c.ebx, esi = t.c.esi, edi = t.c.edi, ebp = t.c.ebp;
    ASSERT_TRUE(t.run(routine.address));
    // The caller removes the arguments, 20 bytes for the five of create_network_player. The stack
    // pointer matches only if the routine popped nothing but its return address.
    t.c.esp += 4 * static_cast<u32>(arguments.size());
    EXPECT_EQ(t.c.esp, esp);
    EXPECT_EQ(t.c.eax, session_test_failure);
    EXPECT_TRUE(t.calls().empty());
    EXPECT_EQ(std::tie(t.c.ebx, t.c.esi, t.c.edi, t.c.ebp), std::tie(ebx, esi, edi, ebp));
  }
  EXPECT_EQ(get(t.c, L::network_memory_block), 0x00600000u);  // not freed without an object
}

TEST_F(SessionLayerTest, ProvidersFillTheTableAndTheFirstAddressTypeSetsTheirCode) {
  providers = {"Serial", "Modem", "Internet", "Local net", "Other", "Sixth"};
  address_types[0] = {};                                   // none reported
  address_types[1] = {identifier(0x20)};                   // identifier 2
  // The unknown first type settles the code as 0x80 and ends the reports, so the matching
  // identifier behind it has no effect.
  address_types[2] = {identifier(0x55), identifier(0x10)};  // another type first
  address_types[3] = {identifier(0x30), identifier(0x10)};  // identifier 3, then 1
  // Only slots 0 to 3 are asked about address types, so this mark in the fifth must survive the
  // enumeration.
  wr8(t.c, slot(4) + record::address_type, 0x66);
  EXPECT_EQ(call(L::enum_service_providers), 1u);

  EXPECT_EQ(get(t.c, L::service_provider_count), 5u);
  // The fifth call stores its provider and already returns 0, because the table is then full.
  EXPECT_EQ(callback_results, (std::vector<u32>{1, 1, 1, 1, 0}));  // the sixth is never offered
  for (u32 i = 0; i < 5; ++i) {
    EXPECT_EQ(text(slot(i) + record::name), *providers[i]);
    EXPECT_EQ(bytes(slot(i) + record::guid, 16), std::vector<u8>(16, static_cast<u8>(0xA0 + i)));
  }
  EXPECT_EQ(asked_slots, (std::vector<u32>{0, 1, 2, 3}));
  EXPECT_EQ(std::vector<u8>({code(0), code(1), code(2), code(3), code(4)}), (std::vector<u8>{0, 2, 0x80, 3, 0x66}));
  EXPECT_EQ(code_identifier(1), L::address_type_identifier_2);
  EXPECT_EQ(code_identifier(3), L::address_type_identifier_3);
  // The constructor filled only the sources, so these bytes must have been copied by the
  // enumeration.
  EXPECT_EQ(bytes(L::address_type_identifier_1, 16), identifier(0x10));
  EXPECT_EQ(bytes(L::address_type_identifier_2, 16), identifier(0x20));
  EXPECT_EQ(bytes(L::address_type_identifier_3, 16), identifier(0x30));
  // The lobby lives for the one enumeration.
  EXPECT_EQ(lobby().calls_to(network_lobby_method::release).size(), 1u);
  EXPECT_EQ(get(t.c, L::DirectPlayLobby), 0u);
  const auto asked = lobby().calls_to(network_lobby_method::enum_address_types);
  ASSERT_EQ(asked.size(), 4u);
  // The GUID is passed by its address inside the table record, and the slot number travels as the
  // context that the callback gets back.
  EXPECT_EQ(asked[2].arguments, (std::vector<u32>{session_test_lobby, L::on_address_type.address,
                                                  slot(2) + record::guid, 2, 0}));
}

TEST_F(SessionLayerTest, TheAddressTypeCallbackStopsAtTheFirstType) {
  // Starting at 0x11 shifts the first identifier by one, so it matches none of the three and must
  // give 0x80.
  const std::pair<u8, u8> cases[] = {{0x10, 1}, {0x20, 2}, {0x30, 3}, {0x11, 0x80}};
  for (auto [first, expected] : cases) {
    SCOPED_TRACE(static_cast<int>(first));
    // The callback is run alone here, without the enumeration that would fill the identifiers.
    for (u32 i = 0; i < 16; ++i) {
      wr8(t.c, L::address_type_identifier_1 + i, static_cast<u8>(0x10 + i));
      wr8(t.c, L::address_type_identifier_2 + i, static_cast<u8>(0x20 + i));
      wr8(t.c, L::address_type_identifier_3 + i, static_cast<u8>(0x30 + i));
    }
    // An unknown type sets the code but leaves this field alone, which the marker shows.
    wr32(t.c, slot(2) + record::address_type_identifier, 0xDEADBEEF);
    put_bytes(lobby_guid_scratch, identifier(first));
    EXPECT_EQ(call_stdcall(L::on_address_type, {lobby_guid_scratch, 2, 0}), 0u);
    EXPECT_EQ(code(2), expected);
    // Indexed by the expected code, 1 to 3; the code 0x80 selects entry 0, the untouched marker.
    const u32 identifiers[] = {0xDEADBEEF, L::address_type_identifier_1, L::address_type_identifier_2,
                               L::address_type_identifier_3};
    EXPECT_EQ(code_identifier(2), identifiers[expected == 0x80 ? 0 : expected]);
  }
  // No slot past the table's fifth.
  const std::vector<u8> after = bytes(slot(5), 8);
  EXPECT_EQ(call_stdcall(L::on_address_type, {lobby_guid_scratch, 5, 0}), 0u);
  EXPECT_EQ(bytes(slot(5), 8), after);
}

TEST_F(SessionLayerTest, AgainstTheFailingServiceTheTableStaysEmpty) {
  enumerate_result = session_test_failure;
  providers = {};
  // Nonzero marks prove that the codes are cleared even when no provider is found.
  for (u32 i = 0; i < 4; ++i) wr8(t.c, slot(i) + record::address_type, 0x77);
  EXPECT_EQ(call(L::enum_service_providers), 0u);
  EXPECT_EQ(get(t.c, L::service_provider_count), 0u);
  for (u32 i = 0; i < 4; ++i) EXPECT_EQ(code(i), 0u);
  // The four slots are asked although the enumeration failed and the table is empty. Calls on the
  // lobby object have no stub name and show as a question mark.
  EXPECT_EQ(trace(), (std::vector<std::string>{"DirectPlayLobbyCreateA", "DirectPlayEnumerateA", "?", "?", "?", "?",
                                               "?"}));  // four address-type asks, the lobby's release
  EXPECT_EQ(t.calls()[0].arguments[1], L::DirectPlayLobby.address);
  EXPECT_EQ(t.calls()[1].arguments[0], L::record_service_provider.address);

  // The switch in front of the enumeration stops it after the lobby.
  t.forget_calls();
  put(t.c, L::provider_enumeration_off, 1);
  EXPECT_EQ(call(L::enum_service_providers), 0u);
  EXPECT_EQ(trace(), (std::vector<std::string>{"DirectPlayLobbyCreateA"}));
  // This early exit skips the release, so the global still holds the lobby.
  EXPECT_EQ(get(t.c, L::DirectPlayLobby), session_test_lobby);
}

TEST_F(SessionLayerTest, ProviderNamesAreCutToTheirFieldAndTheTableEndsAtFive) {
  // With its zero the name takes 301 bytes, which fits the 0x200 set aside for it.
  const std::string long_name(300, 'x');
  text(provider_names, long_name);
  // With a count of 1 the next record goes to slot 1, and the mark in slot 2 guards the byte right
  // behind it.
  put(t.c, L::service_provider_count, 1);
  wr8(t.c, slot(2), 0x5A);
  EXPECT_EQ(call_stdcall(L::record_service_provider, {provider_guids, provider_names, 6, 0, 0}), 1u);
  EXPECT_EQ(text(slot(1) + record::name), std::string(255, 'x'));
  EXPECT_EQ(rd8(t.c, slot(2)), 0x5Au);  // nothing past the field

  // A provider without a name is passed over.
  EXPECT_EQ(call_stdcall(L::record_service_provider, {provider_guids, 0, 6, 0, 0}), 1u);
  // The count went from 1 to 2 with the long name; the nameless provider returned 1 to go on but
  // added nothing.
  EXPECT_EQ(get(t.c, L::service_provider_count), 2u);

  // A full table stores nothing more and stops the enumeration.
  put(t.c, L::service_provider_count, 5);
  const std::vector<u8> after = bytes(slot(5), 277);
  EXPECT_EQ(call_stdcall(L::record_service_provider, {provider_guids, provider_names, 6, 0, 0}), 0u);
  EXPECT_EQ(get(t.c, L::service_provider_count), 5u);
  EXPECT_EQ(bytes(slot(5), 277), after);
}

TEST_F(SessionLayerTest, CreatingTheObjectReleasesTheOldOneFirst) {
  struct Case {
    u32 create_result, hands_out, query_result;
    u32 result, object;
    unsigned queries;
  };
  // In the last row the query's failure becomes the routine's result, yet the global still ends up
  // holding session_test_object.
  const Case cases[] = {
      {session_test_failure, 0, 0, session_test_failure, 0, 0},  // the runtime's answer
      {0, 0, 0, 0, 0, 0},                                        // success without an object
      {0, session_test_created, 0, 0, session_test_object, 1},
      {0, session_test_created, 0x80004002, 0x80004002, session_test_object, 1},
  };
  constexpr u32 guid = 0x00703000;
  for (const Case& k : cases) {
    SCOPED_TRACE(k.create_result + k.hands_out + k.query_result);
    t.forget_calls();
    object().forget_calls();
    created().forget_calls();
    // Each case starts with an old object and a block in place, since the case before has replaced
    // the one and cleared the other.
    with_object();
    put(t.c, L::network_memory_block, 0x00600000);
    create_result = k.create_result;
    create_hands_out = k.hands_out;
    query_result = k.query_result;
    EXPECT_EQ(call(L::create_direct_play, {guid}), k.result);
    EXPECT_EQ(get(t.c, L::DirectPlayObject), k.object);
    EXPECT_EQ(get(t.c, L::network_memory_block), 0u);
    const std::vector<std::string> names = trace();
    // Guards the indexing of the first three calls below.
    ASSERT_GE(names.size(), 3u);
    EXPECT_EQ(names[0], "global_unlock_and_free");
    EXPECT_EQ(t.calls()[0].arguments[0], 0x00600000u);
    // The release is recognised by its method address, as the trace has no name for it. The order
    // is fixed: free the block, release the old object, then create.
    EXPECT_EQ(t.calls()[1].address, object().method_address(network_object_method::release));
    EXPECT_EQ(names[2], "DirectPlayCreate");
    EXPECT_EQ(t.calls()[2].arguments[0], guid);
    EXPECT_EQ(t.calls()[2].arguments[2], 0u);
    const auto queries = created().calls_to(network_object_method::query_interface);
    ASSERT_EQ(queries.size(), k.queries);
    if (k.queries != 0) {
      EXPECT_EQ(queries[0].arguments,
                (std::vector<u32>{session_test_created, L::network_interface_identifier, L::DirectPlayObject.address}));
      // The first interface is given up once the query is done, also when the query failed.
      EXPECT_EQ(created().calls_to(network_object_method::release).size(), 1u);
    }
  }
}

TEST_F(SessionLayerTest, SessionsAreOpenedWithTheirDescription) {
  constexpr u32 application = 0x00704000, instance = 0x00704100, name = 0x00704200;
  for (u32 i = 0; i < 16; ++i) {
    wr8(t.c, application + i, static_cast<u8>(0xC0 + i));
    wr8(t.c, instance + i, static_cast<u8>(0xE0 + i));
  }
  with_object();
  // An arbitrary value that must come back unchanged as each wrapper's result.
  method_result = 0x12;
  struct Case {
    recomp::Routine routine;
    std::vector<u32> arguments;
    bool application;
    u32 flags, max_players, name, open_mode;
    u8 instance;  // first byte of the instance field, 0 for none
  };
  // Creating opens with mode 2 and joining with mode 1. An open mode of 0 marks the row that must
  // enumerate sessions instead.
  const Case cases[] = {
      {L::create_network_session, {name, 4}, true, 0x44, 4, name, 2, 0},
      {L::create_network_session, {name, 2}, false, 0x44, 2, name, 2, 0},
      {L::join_network_session, {instance}, true, 0, 0, 0, 1, 0xE0},
      {L::join_network_session, {0}, false, 0, 0, 0, 1, 0},
      {L::enum_network_sessions, {250, 0x401234, 0x99, 0x8}, true, 0, 0, 0, 0, 0},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(::testing::Message() << k.routine.address << " " << k.application);
    object().forget_calls();
    // Filled with 0xFF so that bytes left over from the case before can't satisfy the comparison.
    description.assign(80, 0xFF);
    put(t.c, L::network_guid_address, k.application ? application : 0);
    const u32 esp = t.c.esp;
    for (auto it = k.arguments.rbegin(); it != k.arguments.rend(); ++it) recomp::push32(t.c, *it);
    ASSERT_TRUE(t.run(k.routine.address));
    t.c.esp += 4 * static_cast<u32>(k.arguments.size());
    EXPECT_EQ(t.c.esp, esp);
    EXPECT_EQ(t.c.eax, 0x12u);
    ASSERT_EQ(object().calls().size(), 1u);
    const recomp::testing::ComCall& made = object().calls()[0];
    // Fields not set below must be zero. Single bytes are enough for size, flags and player limit
    // because these values stay under 256.
    std::vector<u8> expected(80, 0);
    expected[0] = 80;
    expected[4] = static_cast<u8>(k.flags);
    expected[40] = static_cast<u8>(k.max_players);
    // The name is a guest pointer stored low byte first: 0x00704200 gives 00 42 70 00 at offsets
    // 48 to 51.
    for (u32 i = 0; i < 4; ++i) expected[48 + i] = static_cast<u8>(k.name >> (8 * i));
    for (u32 i = 0; i < 16; ++i) {
      if (k.application) expected[24 + i] = static_cast<u8>(0xC0 + i);
      if (k.instance != 0) expected[8 + i] = static_cast<u8>(k.instance + i);
    }
    EXPECT_EQ(description, expected);
    if (k.open_mode != 0) {
      EXPECT_EQ(made.offset, network_object_method::open);
      EXPECT_EQ(made.argument(2), k.open_mode);
    } else {
      EXPECT_EQ(made.offset, network_object_method::enum_sessions);
      // Skips the object and the description pointer; the caller's four arguments must follow
      // unchanged.
      EXPECT_EQ(std::vector<u32>(made.arguments.begin() + 2, made.arguments.end()),
                (std::vector<u32>{250, 0x401234, 0x99, 0x8}));
    }
  }
}

TEST_F(SessionLayerTest, PlayerWrappersPassTheirArgumentsOn) {
  with_object();
  method_result = 0x34;
  constexpr u32 id = 0x00705000, name = 0x00705100;
  EXPECT_EQ(call(L::create_network_player, {id, name, 0x88, 0x00705200, 12}), 0x34u);
  ASSERT_EQ(object().calls().size(), 1u);
  const recomp::testing::ComCall& create = object().calls()[0];
  EXPECT_EQ(create.offset, network_object_method::create_player);
  EXPECT_EQ(create.argument(1), id);
  // Argument 2, the name record, is checked through its contents below. The closing 0 is added by
  // the wrapper and isn't among the caller's arguments.
  EXPECT_EQ(std::vector<u32>(create.arguments.begin() + 3, create.arguments.end()),
            (std::vector<u32>{0x88, 0x00705200, 12, 0}));
  // The name record: its size, no flags, the short name and no long name.
  EXPECT_EQ(dword_at(name_record, 0), 16u);
  EXPECT_EQ(dword_at(name_record, 4), 0u);
  EXPECT_EQ(dword_at(name_record, 8), name);
  EXPECT_EQ(dword_at(name_record, 12), 0u);

  object().forget_calls();
  EXPECT_EQ(call(L::destroy_network_player, {77}), 0x34u);
  EXPECT_EQ(call(L::enum_session_players, {0x00705300, 0x401000, 5, 3}), 0x34u);
  EXPECT_EQ(call(L::close_network_session), 0x34u);
  ASSERT_EQ(object().calls().size(), 3u);
  EXPECT_EQ(object().calls()[0].arguments, (std::vector<u32>{session_test_object, 77}));
  EXPECT_EQ(object().calls()[1].arguments, (std::vector<u32>{session_test_object, 0x00705300, 0x401000, 5, 3}));
  EXPECT_EQ(object().calls()[2].offset, network_object_method::close);

  // The release result is passed back as it is, and the global is cleared even though that result
  // isn't zero.
  release_result = 3;
  EXPECT_EQ(call(L::release_network_session), 3u);
  EXPECT_EQ(get(t.c, L::DirectPlayObject), 0u);
  EXPECT_TRUE(calls_to("global_unlock_and_free").empty());  // no block to free
}

}  // namespace
}  // namespace kolv::testing
