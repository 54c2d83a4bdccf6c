// The gdi32 name table. The game draws through DirectDraw, so its drawing
// functions draw nothing: all but GetDeviceCaps are constant stubs.
#pragma once

#include <span>
#include <string_view>

#include "cpu/cpu_state.h"

namespace recomp {

// The handler of a gdi32 function, by its exact name, or nullptr.
HostFunction match_gdi32_name(std::string_view name);

// Every name the table knows.
std::span<const std::string_view> gdi32_function_names();

namespace gdi32 {

// 16 bits per pixel and one plane; every other capability reads 0.
void GetDeviceCaps(CpuState& c);

}  // namespace gdi32
}  // namespace recomp
