// The user32 dialog functions by name.
#pragma once

#include <string_view>

#include "cpu/function_table.h"

namespace recomp {

// The handler of a user32 dialog function, by its exact name, or nullptr.
HostFunction match_user32_dialog_name(std::string_view name);

}  // namespace recomp
