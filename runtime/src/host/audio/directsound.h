// DirectSound as the Windows release uses it: one IDirectSound object, a
// primary buffer and secondary buffers of 8- or 16-bit PCM. A buffer's
// samples live in guest memory where the game writes them through Lock; the
// host keeps one record per buffer object with its playing state, position
// and mixing parameters, and the mixer reads the samples at each pump. There
// is no hardware, no notification and no lost buffer: every method succeeds.
#pragma once

#include <map>
#include <span>
#include <string_view>
#include <vector>

#include "cpu/function_table.h"
#include "cpu/types.h"

namespace recomp {

struct CpuState;

struct SoundBufferState {
  double frequency = 0.0;  // source frames a second
  double volume = 0.0;     // hundredths of a decibel, as the game set it
  double pan = 0.0;        // hundredths of a decibel: below 0 softens the right, above the left
  double position = 0.0;   // play position in bytes, fraction kept
  u32 memory = 0;          // guest address of the samples; 0 for the primary buffer
  u32 length = 0;          // bytes
  u32 channels = 0;
  u32 bits = 0;
  u32 references = 0;
  bool playing = false;
  bool looping = false;
};

struct DirectSoundState {
  // Buffer object address -> its record.
  std::map<u32, SoundBufferState> sound_buffers;
  // Both built by the first DirectSoundCreate and shared by every object.
  u32 direct_sound_vtable = 0;
  u32 sound_buffer_vtable = 0;
};

// dsound.dll: exactly DirectSoundCreate, else nullptr.
HostFunction match_dsound_name(std::string_view name);

// The addresses of the buffer objects that play and have sample memory (so
// never the primary buffer), in address order.
std::vector<u32> collect_playing_buffers(const DirectSoundState& state);

// Adds one buffer's next `mix.size() / 2` frames to the interleaved stereo
// mix, moving its position (and, at the end of a buffer that doesn't loop,
// stopping it at position 0). Returns the largest raw left sample it read.
float mix_sound_buffer(CpuState& c, SoundBufferState& buffer, std::span<float> mix);

// Every playing buffer into the mix; the largest peak of them, 0 with none.
float mix_sound_buffers(CpuState& c, std::span<float> mix);

}  // namespace recomp
