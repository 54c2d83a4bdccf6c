// DirectInput for the Windows release: DirectInputCreateA, and an
// IDirectInput with keyboard and mouse IDirectInputDevice objects whose reads
// answer from the shared key and button state and the guest pointer. A read
// also keeps the host side going when the game stops checking its messages.
#pragma once

#include <span>
#include <string_view>

#include "cpu/function_table.h"
#include "cpu/types.h"

namespace recomp {

struct CpuState;

inline constexpr u32 directinput_slots = 8;
inline constexpr u32 directinput_device_slots = 18;
inline constexpr u32 class_not_registered = 0x80040154u;

// The dinput.dll name table: DirectInputCreateA.
HostFunction match_dinput_name(std::string_view name);
std::span<const std::string_view> dinput_function_names();

}  // namespace recomp
