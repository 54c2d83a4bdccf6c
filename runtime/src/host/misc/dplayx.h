// dplayx: network play is not offered. The creation entries fail, and the
// lobby object reports that the game was not started from a lobby.
#pragma once

#include <span>
#include <string_view>

#include "cpu/function_table.h"

namespace recomp {

// By ordinal only: "#1", "#2", "#4".
HostFunction match_dplayx_name(std::string_view name);
std::span<const std::string_view> dplayx_function_names();

}  // namespace recomp
