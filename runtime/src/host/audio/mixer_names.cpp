#include "host/audio/mixer_names.h"

namespace recomp {

// The mixer and the CD-audio tracks behind MCI come with the sound host.
HostFunction match_audio_mixer_name(std::string_view) { return nullptr; }

}  // namespace recomp
