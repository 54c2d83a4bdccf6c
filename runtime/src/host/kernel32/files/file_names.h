// The kernel32 file functions as the kernel32 name table reaches them.
#pragma once

#include <string_view>

#include "cpu/function_table.h"

namespace recomp {

struct MachineState;

// The handler of a kernel32 file function (files on handles, searches,
// paths, folders, drives and file times), or nullptr.
HostFunction match_kernel32_file_name(std::string_view name);

// Hands everything the game wrote to its files to the operating system; the
// process's end calls it, since nothing is closed after that.
void flush_guest_files(MachineState& m);

}  // namespace recomp
