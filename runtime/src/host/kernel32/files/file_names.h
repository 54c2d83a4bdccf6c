// How the rest of kernel32 reaches its file functions.
#pragma once

#include <string_view>

#include "cpu/function_table.h"

namespace recomp {

struct MachineState;

// The handler of a kernel32 file function by its exact name, or nullptr.
HostFunction match_kernel32_file_name(std::string_view name);

// Makes sure everything the game wrote to its files has reached the operating
// system; ExitProcess calls it before the process ends.
void flush_guest_files(MachineState& machine);

}  // namespace recomp
