// The kernel32 name table: an import's function name to its handler.
#pragma once

#include <span>
#include <string_view>

#include "cpu/function_table.h"

namespace recomp {

// The handler of a kernel32 function, by its exact name (case counts, no
// decoration, no ordinals), or nullptr.
HostFunction match_kernel32_name(std::string_view name);

// Every name the table knows, the file functions' among them (which give
// nullptr until their handlers exist).
std::span<const std::string_view> kernel32_function_names();

}  // namespace recomp
