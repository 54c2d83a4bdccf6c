// The sound host's functions of "audio.dll": the winmm mixer, which presents
// one device whose only control is the CD-audio music volume, and
// mciSendCommandA, which drives the CD-audio tracks.
#pragma once

#include <span>
#include <string_view>

#include "cpu/function_table.h"
#include "cpu/types.h"

namespace recomp {

struct CpuState;

// The handler of a mixer or MCI function, by its exact name, or nullptr.
HostFunction match_audio_mixer_name(std::string_view name);
// Every name the table knows, in its order.
std::span<const std::string_view> audio_mixer_function_names();

inline constexpr u32 mixer_handle = 0x4D58;
inline constexpr u32 mixer_line_cd = 0x10000;
inline constexpr u32 mixer_component_compact_disc = 0x1005;
inline constexpr u32 mixer_control_volume = 0x50030001;
inline constexpr u32 mixer_control_size = 148;
inline constexpr u32 mci_device_id = 1;

// The body shared by mixerSetControlDetails (`set`) and
// mixerGetControlDetailsA: 0, or 1025 for a control other than the volume.
u32 mixer_control_details(CpuState& c, u32 details, bool set);

}  // namespace recomp
