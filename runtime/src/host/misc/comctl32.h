// comctl32: the three functions the game calls; no image list exists behind
// the handles.
#pragma once

#include <span>
#include <string_view>

#include "cpu/function_table.h"

namespace recomp {

HostFunction match_comctl32_name(std::string_view name);
std::span<const std::string_view> comctl32_function_names();

}  // namespace recomp
