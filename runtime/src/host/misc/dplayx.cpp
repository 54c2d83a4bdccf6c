/*
 * Serves three ordinals: two answer with a failure code at once, and the third builds a guest COM
 * object whose methods are constant answers.
 */
#include "host/misc/dplayx.h"

#include "host/com/guest_com.h"
#include "cpu/name_table.h"

namespace recomp {
namespace {

constexpr u32 e_fail = 0x80004005u;
constexpr u32 dp_ok = 0;
constexpr u32 dperr_notlobbied = 0x8877042Eu;

constexpr u32 lobby_slot_count = 16;
// Each entry gives a byte offset into the vtable, an argument count that includes the object
// pointer, and a handler. Slots are 4 bytes wide, so 0x18 is slot 6 of the 16.
constexpr ComMethod lobby_methods[] = {
    {0x4, 1, constant_stub<1, 1>},                  // AddRef
    {0x8, 1, constant_stub<0, 1>},                  // Release
    {0x18, 5, constant_stub<dp_ok, 5>},             // EnumAddressTypes: nothing to enumerate
    {0x20, 4, constant_stub<dperr_notlobbied, 4>},  // GetConnectionSettings
};

// DirectPlayLobbyCreateA: a new lobby object (and vtable) at every call.
void create_lobby(CpuState& c) {
  const u32 object_pointer = stdcall_argument(c, 2);
  const u32 vtable = build_com_vtable(c, "IDirectPlayLobby", lobby_slot_count, lobby_methods);
  wr32(c, object_pointer, new_guest_com_object(c, vtable));
  finish_import(c, 5, dp_ok);
}

constexpr NameTableEntry table[] = {
    {"#1", constant_stub<e_fail, 3>},
    {"#2", constant_stub<e_fail, 2>},
    {"#4", create_lobby},
};
constexpr auto names = names_of(table);

}  // namespace

HostFunction match_dplayx_name(std::string_view name) { return find_named_handler(table, name); }
std::span<const std::string_view> dplayx_function_names() { return names; }

}  // namespace recomp
