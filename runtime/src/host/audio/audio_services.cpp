#include "host/audio/audio_services.h"

namespace recomp {

void pump_audio(CpuState&) {}

void update_gamepad_pointer(CpuState&) {}

}  // namespace recomp
