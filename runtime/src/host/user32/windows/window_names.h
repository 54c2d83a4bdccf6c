// The user32 functions of the window, message-queue, menu, resource and
// accelerator handlers, by exact name.
#pragma once

#include <string_view>

#include "cpu/function_table.h"

namespace recomp {

// The handler of one of those functions, or nullptr.
recomp::HostFunction match_user32_window_name(std::string_view name);

}  // namespace recomp
