// The sound host as the message check and the automation script reach it.
//
// There is no sound host in this build yet, so every run behaves as one
// without an audio device: pushing audio does nothing, the sound peaks stay 0,
// and a recording can't be made.
#pragma once

#include <string>
#include <string_view>

#include "cpu/types.h"

namespace recomp {

struct CpuState;

// Where CD-audio music files lie and when each source applies.
struct AudioTrackSource {
  std::string_view path;  // relative to the game folder; its last component is the files' stem
  u32 guest_address;
  u32 guest_value;
};

// Mixes the sound channels, MIDI and CD-track output and pushes it into the
// host audio stream.
void pump_audio(CpuState& c);

// The highest levels of the sound effects and of the music since their last
// reset; the sound output raises them.
struct SoundPeaks {
  float sound = 0.0f;
  float music = 0.0f;
};

// Records the next `seconds` of sound output (44,100 frames a second) and
// writes them as a WAV file at `path`, replacing a recording under way.
void start_sound_recording(CpuState& c, const std::string& path, double seconds);

}  // namespace recomp
