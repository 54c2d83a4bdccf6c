// The sound host's mixer and MCI functions of "audio.dll" (mixerOpen,
// mixerClose, mixerGetNumDevs, mixerGetLineInfoA, mixerGetLineControlsA,
// mixerGetControlDetailsA, mixerSetControlDetails, mciSendCommandA).
#pragma once

#include <string_view>

#include "cpu/function_table.h"

namespace recomp {

// The handler of a mixer or MCI function, by its exact name, or nullptr.
HostFunction match_audio_mixer_name(std::string_view name);

}  // namespace recomp
