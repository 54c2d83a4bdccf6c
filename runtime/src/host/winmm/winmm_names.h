// The winmm name table: MIDI output and streams, and the multimedia timers.
#pragma once

#include <span>
#include <string_view>

#include "cpu/function_table.h"

namespace recomp {

// The handler of a winmm function, by its exact name, or nullptr.
HostFunction match_winmm_name(std::string_view name);

// Every name the table knows.
std::span<const std::string_view> winmm_function_names();

}  // namespace recomp
