/*
 * Looks names up in a fixed table in which only ImageList_Create has code of its own.
 */
#include "host/misc/comctl32.h"

#include "cpu/name_table.h"
#include "host/machine_state.h"

namespace recomp {
namespace {

// Takes a new handle from the kernel32 state at each call and leaves all five arguments unread.
void image_list_create(CpuState& c) { finish_import(c, 5, new_guest_handle(c.machine->kernel32)); }

constexpr NameTableEntry table[] = {
    {"#17", constant_stub<0, 0>},  // InitCommonControls
    {"ImageList_Create", image_list_create},
    {"ImageList_ReplaceIcon", constant_stub<0, 3>},
};
constexpr auto names = names_of(table);

}  // namespace

HostFunction match_comctl32_name(std::string_view name) { return find_named_handler(table, name); }
std::span<const std::string_view> comctl32_function_names() { return names; }

}  // namespace recomp
