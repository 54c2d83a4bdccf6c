// The game's layer over the network service. The providers are enumerated
// into a table of five records, each with the kind of address its provider
// takes (found through a lobby object that lives for the one enumeration);
// the network object of the chosen provider is the one interface pointer
// every wrapper works on, and each wrapper answers E_FAIL without calling
// anything when there is none.
#include "dialogs_win/session_layer.h"

namespace kolv {
namespace {

using L = Win;
using recomp::rd32;
using recomp::rd8;
using recomp::return_point;
using recomp::stack_argument;
using recomp::wr32;
using recomp::wr8;

// Sixteen bytes is the size of a GUID. Provider, application and session instance identifiers are
// all copied with this count.
constexpr u32 identifier_size = 16;

// There is no range check here, so callers test the index against service_provider_slots first.
// The records are packed: slot 1 starts 277 bytes into the table and slot 2 at 554, so fields are
// not aligned to words.
u32 provider_slot(u32 index) { return L::ServiceProviderTable + service_provider_record::size * index; }

void copy_bytes(CpuState& c, u32 to, u32 from, u32 count) {
  for (u32 i = 0; i < count; ++i) wr8(c, to + i, rd8(c, from + i));
}

// Compares the 16 bytes as four words and stops at the first difference.
bool same_identifier(CpuState& c, u32 a, u32 b) {
  for (u32 i = 0; i < identifier_size; i += 4)
    if (rd32(c, a + i) != rd32(c, b + i)) return false;
  return true;
}

// The body of the import thunks. It leaves the guest stack alone and makes no guest_return of its
// own, so the imported function finds the arguments just where the thunk's caller pushed them.
void jump_through_slot(CpuState& c, recomp::Routine self, recomp::Import import) {
  recomp::function_entry(c, self);
  recomp::call_guest_address(c, recomp::import_target(c, import));
}

// A session description on the guest stack: cleared, sized, with the game's
// application identifier when it has one. Its address is ESP.
u32 reserve_session_description(CpuState& c) {
  // Moves ESP down by 80 bytes, so the wrappers read their stack arguments before calling this and
  // pass the same 80 bytes to leave_with as locals when they return.
  c.esp -= network_session_description::size;
  const u32 description = c.esp;
  // Clears all twenty words, because stack memory holds old values and a wrapper sets only the
  // fields it needs. A join, for instance, leaves the flags and the player limit at zero.
  for (u32 i = 0; i < network_session_description::size; i += 4) wr32(c, description + i, 0);
  wr32(c, description + network_session_description::size_field, network_session_description::size);
  // The global holds the address of the identifier, not the identifier itself. Zero leaves the
  // application field cleared.
  const u32 application = get(c, L::network_guid_address);
  if (application != 0)
    copy_bytes(c, description + network_session_description::application, application, identifier_size);
  return description;
}

// The locals are given back first, so that ESP is where it was on entry when guest_return runs.
// `popped` is the size of the arguments the callee removes: 12 for a callback with three
// arguments, 20 for one with five, and 0 where the caller cleans up.
void leave_with(CpuState& c, u32 result, u32 locals = 0, u32 popped = 0) {
  c.esp += locals;
  c.eax = result;
  recomp::guest_return(c, popped);
}

}  // namespace

void direct_play_enumerate_thunk(CpuState& c) {
  jump_through_slot(c, L::direct_play_enumerate_thunk, L::import_DirectPlayEnumerateA);
}
void direct_play_lobby_create_thunk(CpuState& c) {
  jump_through_slot(c, L::direct_play_lobby_create_thunk, L::import_DirectPlayLobbyCreateA);
}
void direct_play_create_thunk(CpuState& c) {
  jump_through_slot(c, L::direct_play_create_thunk, L::import_DirectPlayCreate);
}

// Callback of the lobby's address type enumeration, run from inside the call made by
// enum_provider_address_types. Its second argument is the context given there, the slot number,
// which is how it finds the record to fill.
void on_address_type(CpuState& c) {
  recomp::function_entry(c, L::on_address_type);
  const u32 address_type = stack_argument(c, 1), index = stack_argument(c, 2);
  // Only the five slots of the table are written.
  if (index < service_provider_slots) {
    const u32 slot = provider_slot(index);
    // The fallback is written first and a match below replaces it. As the slot's type is zeroed
    // before the enumeration, 0 afterwards means no type was reported and 0x80 means one was
    // reported but not recognised.
    wr8(c, slot + service_provider_record::address_type, address_type_other);
    const std::pair<u32, u8> identifiers[] = {
        {L::address_type_identifier_2, 2}, {L::address_type_identifier_1, 1}, {L::address_type_identifier_3, 3}};
    for (const auto& [identifier, code] : identifiers) {
      if (!same_identifier(c, address_type, identifier)) continue;
      wr8(c, slot + service_provider_record::address_type, code);
      // Stores the address of the global copy, not its 16 bytes; the field is only the last four
      // bytes of the record (273 to 276). An unrecognised type leaves this field as it was.
      wr32(c, slot + service_provider_record::address_type_identifier, identifier);
    }
  }
  leave_with(c, 0, 0, 12);  // only the provider's first address type counts
}

// Asks the lobby for the address types of one stored provider. It sets no result of its own, and
// its caller reads none.
void enum_provider_address_types(CpuState& c) {
  constexpr recomp::Routine self = L::enum_provider_address_types;
  recomp::function_entry(c, self);
  const u32 index = stack_argument(c, 1);
  if (index >= service_provider_slots) return recomp::guest_return(c);
  const u32 slot = provider_slot(index);
  // Cleared before the lobby is asked, so that a slot without an answer, or a run without a lobby,
  // does not keep an earlier code.
  wr8(c, slot + service_provider_record::address_type, 0);
  const u32 lobby = get(c, L::DirectPlayLobby);
  // The provider's GUID is passed as an address inside its own record, and the slot number goes
  // along as the context that on_address_type gets back.
  if (lobby != 0)
    GUEST_COM_CALL(c, lobby, network_lobby_method::enum_address_types, return_point(self, 1),
                   L::on_address_type.address, slot + service_provider_record::guid, index, 0);
  recomp::guest_return(c);
}

// Fills the provider table through record_service_provider, then asks for the address types of the
// stored GUIDs. The two passes must keep this order, since the second reads the GUIDs written by
// the first. Returns 1 when the provider enumeration reported success.
void enum_service_providers(CpuState& c) {
  constexpr recomp::Routine self = L::enum_service_providers;
  recomp::function_entry(c, self);
  // These copies must exist before the address types are enumerated: on_address_type compares
  // against them and stores their addresses in the records.
  copy_bytes(c, L::address_type_identifier_2, L::address_type_source_2, identifier_size);
  copy_bytes(c, L::address_type_identifier_1, L::address_type_source_1, identifier_size);
  copy_bytes(c, L::address_type_identifier_3, L::address_type_source_3, identifier_size);
  GUEST_CALL_STDCALL(c, L::direct_play_lobby_create_thunk, return_point(self, 1), 0, L::DirectPlayLobby.address, 0,
                     0, 0);
  if (get(c, L::provider_enumeration_off) != 0) return leave_with(c, 0);
  GUEST_CALL_STDCALL(c, L::direct_play_enumerate_thunk, return_point(self, 2), L::record_service_provider.address, 0);
  // Kept now because the calls that follow overwrite EAX.
  const u32 result = c.eax;
  // Covers slots 0 to 3 and uses return points 3 to 6, one for each pass, which is why the release
  // below has number 7. Raising the slot count would make the numbers collide.
  for (u32 i = 0; i < service_provider_typed_slots; ++i)
    GUEST_CALL_CDECL(c, L::enum_provider_address_types, return_point(self, 3 + i), i);
  const u32 lobby = get(c, L::DirectPlayLobby);
  if (lobby != 0) {
    GUEST_COM_CALL(c, lobby, network_lobby_method::release, return_point(self, 7));
    // Cleared after the release so that the null tests on this pointer hold and the released
    // object is not called again.
    put(c, L::DirectPlayLobby, 0);
  }
  // Turns the service's convention round: its success code 0 becomes 1, and an error code becomes
  // 0.
  leave_with(c, result == 0 ? 1 : 0);
}

// Callback of the provider enumeration. It returns 1 to be called again and 0 to end the
// enumeration, and it removes its five arguments (20 bytes) itself.
void record_service_provider(CpuState& c) {
  recomp::function_entry(c, L::record_service_provider);
  const u32 guid = stack_argument(c, 1), name = stack_argument(c, 2);
  const u32 index = get(c, L::service_provider_count);
  // The table ends after its fifth slot; a provider without a name is not
  // stored and the enumeration goes on.
  if (index >= service_provider_slots) return leave_with(c, 0, 0, 20);
  if (name == 0) return leave_with(c, 1, 0, 20);
  const u32 slot = provider_slot(index);
  u32 n = 0;
  // Copies at most 255 characters, leaving room for the terminator. With a 300-character name the
  // loop ends at n = 255 and the zero goes to byte 255, the last one before the GUID at 256.
  for (; n + 1 < service_provider_record::name_size; ++n) {  // cut to the field
    const u8 ch = rd8(c, name + n);
    if (ch == 0) break;
    wr8(c, slot + service_provider_record::name + n, ch);
  }
  wr8(c, slot + service_provider_record::name + n, 0);
  copy_bytes(c, slot + service_provider_record::guid, guid, identifier_size);
  // Raised only after the record is complete. A skipped provider does not use up a slot.
  put(c, L::service_provider_count, index + 1);
  // Storing into slot 3 makes the count 4 and asks for more; storing into slot 4 makes it 5 and
  // ends the enumeration at once.
  leave_with(c, index + 1 != service_provider_slots ? 1 : 0, 0, 20);
}

// Creates the provider's object, asks it for the interface the wrappers use and keeps only that
// one in DirectPlayObject. Returns the service's own result, where 0 is success.
void create_direct_play(CpuState& c) {
  constexpr recomp::Routine self = L::create_direct_play;
  recomp::function_entry(c, self);
  const u32 guid = stack_argument(c, 1);
  // The old object goes first, as its pointer is about to be overwritten. The result is ignored:
  // having nothing to release is normal on the first call.
  GUEST_CALL(c, L::release_network_session, return_point(self, 1));
  // A zeroed word on the guest stack receives the new object's address. Each return below gives
  // these 4 bytes back.
  recomp::push32(c, 0);
  const u32 created = c.esp;
  GUEST_CALL_STDCALL(c, L::direct_play_create_thunk, return_point(self, 2), guid, created, 0);
  if (c.eax != 0) return leave_with(c, c.eax, 4);
  const u32 object = rd32(c, created);
  if (object == 0) return leave_with(c, 0, 4);
  GUEST_COM_CALL(c, object, network_object_method::query_interface, return_point(self, 3),
                 L::network_interface_identifier, L::DirectPlayObject.address);
  // Saved because the release overwrites EAX. The first interface is released whether or not the
  // query succeeded; after a success the queried interface holds its own reference and keeps the
  // object alive.
  const u32 result = c.eax;
  GUEST_COM_CALL(c, object, network_object_method::release, return_point(self, 4));
  leave_with(c, result, 4);
}

// Closes the session but keeps the object, so another session can be opened on it. The method's
// result stays in EAX and reaches the caller unchanged.
void close_network_session(CpuState& c) {
  constexpr recomp::Routine self = L::close_network_session;
  recomp::function_entry(c, self);
  const u32 object = get(c, L::DirectPlayObject);
  if (object == 0) return leave_with(c, network_no_object_result);
  GUEST_COM_CALL(c, object, network_object_method::close, return_point(self, 1));
  recomp::guest_return(c);
}

void create_network_player(CpuState& c) {
  constexpr recomp::Routine self = L::create_network_player;
  recomp::function_entry(c, self);
  const u32 id = stack_argument(c, 1), name = stack_argument(c, 2), event = stack_argument(c, 3),
            data = stack_argument(c, 4), size = stack_argument(c, 5);
  const u32 object = get(c, L::DirectPlayObject);
  if (object == 0) return leave_with(c, network_no_object_result);
  constexpr u32 name_record_size = 16;
  // The name record is built on the guest stack after the arguments have been read, as ESP moves
  // here. It holds the address of the name, not a copy of its text.
  c.esp -= name_record_size;
  const u32 record = c.esp;
  wr32(c, record, name_record_size);
  wr32(c, record + 4, 0);
  wr32(c, record + 8, name);  // the short name
  wr32(c, record + 12, 0);    // no long name
  GUEST_COM_CALL(c, object, network_object_method::create_player, return_point(self, 1), id, record, event, data,
                 size, 0);
  leave_with(c, c.eax, name_record_size);
}

// Opens a new session with the given name and player limit. Only the name's address goes into the
// description, so the text must stay readable during the call.
void create_network_session(CpuState& c) {
  constexpr recomp::Routine self = L::create_network_session;
  recomp::function_entry(c, self);
  const u32 name = stack_argument(c, 1), limit = stack_argument(c, 2);
  const u32 object = get(c, L::DirectPlayObject);
  if (object == 0) return leave_with(c, network_no_object_result);
  const u32 description = reserve_session_description(c);
  wr32(c, description + network_session_description::flags, network_session_create_flags);
  wr32(c, description + network_session_description::max_players, limit);
  wr32(c, description + network_session_description::session_name, name);
  GUEST_COM_CALL(c, object, network_object_method::open, return_point(self, 1), description, network_open_create);
  leave_with(c, c.eax, network_session_description::size);
}

void destroy_network_player(CpuState& c) {
  constexpr recomp::Routine self = L::destroy_network_player;
  recomp::function_entry(c, self);
  const u32 player = stack_argument(c, 1);
  const u32 object = get(c, L::DirectPlayObject);
  if (object == 0) return leave_with(c, network_no_object_result);
  GUEST_COM_CALL(c, object, network_object_method::destroy_player, return_point(self, 1), player);
  recomp::guest_return(c);
}

void enum_session_players(CpuState& c) {
  constexpr recomp::Routine self = L::enum_session_players;
  recomp::function_entry(c, self);
  const u32 instance = stack_argument(c, 1), callback = stack_argument(c, 2), context = stack_argument(c, 3),
            flags = stack_argument(c, 4);
  const u32 object = get(c, L::DirectPlayObject);
  if (object == 0) return leave_with(c, network_no_object_result);
  GUEST_COM_CALL(c, object, network_object_method::enum_players, return_point(self, 1), instance, callback, context,
                 flags);
  recomp::guest_return(c);
}

// The description carries just its size and the application identifier, which limits the search to
// this game's sessions when that identifier is set. session_search_thread calls this with time-out
// 0 and on_session_found as the callback.
void enum_network_sessions(CpuState& c) {
  constexpr recomp::Routine self = L::enum_network_sessions;
  recomp::function_entry(c, self);
  const u32 time_out = stack_argument(c, 1), callback = stack_argument(c, 2), context = stack_argument(c, 3),
            flags = stack_argument(c, 4);
  const u32 object = get(c, L::DirectPlayObject);
  if (object == 0) return leave_with(c, network_no_object_result);
  const u32 description = reserve_session_description(c);
  GUEST_COM_CALL(c, object, network_object_method::enum_sessions, return_point(self, 1), description, time_out,
                 callback, context, flags);
  leave_with(c, c.eax, network_session_description::size);
}

void join_network_session(CpuState& c) {
  constexpr recomp::Routine self = L::join_network_session;
  recomp::function_entry(c, self);
  const u32 instance = stack_argument(c, 1);
  const u32 object = get(c, L::DirectPlayObject);
  if (object == 0) return leave_with(c, network_no_object_result);
  const u32 description = reserve_session_description(c);
  // Join selects the session by its instance identifier, the one store_found_session keeps in its
  // table. A null address leaves the field zero.
  if (instance != 0) copy_bytes(c, description + network_session_description::instance, instance, identifier_size);
  GUEST_COM_CALL(c, object, network_object_method::open, return_point(self, 1), description, network_open_join);
  leave_with(c, c.eax, network_session_description::size);
}

// Frees the message memory block, releases the object and clears both globals. After a real
// release EAX holds whatever the release method returned, so it is not a success code.
void release_network_session(CpuState& c) {
  constexpr recomp::Routine self = L::release_network_session;
  recomp::function_entry(c, self);
  // Without an object the function stops here, and the memory block is left untouched too.
  if (get(c, L::DirectPlayObject) == 0) return leave_with(c, network_no_object_result);
  const u32 block = get(c, L::network_memory_block);
  if (block != 0) {
    GUEST_CALL_CDECL(c, L::global_unlock_and_free, return_point(self, 1), block);
    put(c, L::network_memory_block, 0);
  }
  GUEST_COM_CALL(c, get(c, L::DirectPlayObject), network_object_method::release, return_point(self, 2));
  // From here on the wrappers see no object and answer E_FAIL until create_direct_play stores a
  // new one.
  put(c, L::DirectPlayObject, 0);
  recomp::guest_return(c);
}

}  // namespace kolv
