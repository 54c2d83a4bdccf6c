// The user32 functions of the window, its message queue, timers, menus and
// accelerators, for the user32 name table.
#pragma once

#include <string_view>

#include "cpu/function_table.h"

namespace recomp {

// The handler of one of these functions by its exact name, or nullptr.
recomp::HostFunction match_user32_window_name(std::string_view name);

}  // namespace recomp
