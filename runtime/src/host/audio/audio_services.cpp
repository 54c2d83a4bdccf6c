/*
 * Stands in for sound output: pumping does nothing, and asking for a recording panics.
 */
#include "host/audio/audio_services.h"

#include "base/panic.h"

namespace recomp {

void pump_audio(CpuState&) {}

void start_sound_recording(CpuState&, const std::string&, double) {
  panic("the runtime can't record sound yet: it has no sound output");
}

}  // namespace recomp
