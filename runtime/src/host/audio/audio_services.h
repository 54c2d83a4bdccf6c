// The sound host as the message check, the device tick and the automation
// script reach it: `pump_audio` (host/audio/audio_output.h) at every point
// where the game hands control to the host, the peaks and the recording for
// the script.
#pragma once

#include <string>
#include <string_view>

#include "cpu/types.h"
#include "host/audio/audio_output.h"

namespace recomp {

struct CpuState;

// Where CD-audio music files lie and when each source applies.
struct AudioTrackSource {
  std::string_view path;  // relative to the game folder; its last component is the files' stem
  u32 guest_address;
  u32 guest_value;
};

// The highest levels of the sound effects (DirectSound buffers, Miles
// samples) and of the music (CD-audio track, MIDI stream, Miles sequences)
// since the automation script last read and reset them; each pump raises
// them.
struct SoundPeaks {
  float sound = 0.0f;
  float music = 0.0f;
};

// The automation script's name for `start_sound_dump`.
inline void start_sound_recording(CpuState& c, const std::string& path, double seconds) {
  start_sound_dump(c, path, seconds);
}

}  // namespace recomp
