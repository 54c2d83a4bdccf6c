// The user32 name table: an import's function name to its handler.
#pragma once

#include <span>
#include <string_view>

#include "cpu/function_table.h"

namespace recomp {

// The handler of a user32 function, by its exact name (case counts, no
// decoration), or nullptr.
HostFunction match_user32_name(std::string_view name);

// Every name the table knows.
std::span<const std::string_view> user32_function_names();

}  // namespace recomp
