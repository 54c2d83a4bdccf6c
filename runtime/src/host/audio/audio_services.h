// The sound host and the game pad as the message check reaches them once per
// check.
//
// There is no sound host in this build yet, so every run behaves as one
// without an audio device or a game pad: pushing audio and moving the pointer
// by the stick do nothing.
#pragma once

namespace recomp {

struct CpuState;

// Mixes the sound channels, MIDI and CD-track output and pushes it into the
// host audio stream.
void pump_audio(CpuState& c);

// Moves `pointer_x` and `pointer_y` by the game pad's stick, scaled by the
// time since the previous call.
void update_gamepad_pointer(CpuState& c);

}  // namespace recomp
