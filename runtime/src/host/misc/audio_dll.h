// "audio.dll": the mixer and MCI functions of the sound host, then
// mciGetErrorStringA.
#pragma once

#include <span>
#include <string_view>

#include "cpu/function_table.h"

namespace recomp {

HostFunction match_audio_dll_name(std::string_view name);
// The names served here beside the sound host's mixer and MCI table.
std::span<const std::string_view> audio_dll_function_names();

}  // namespace recomp
