// Sound tests: the SDL3 stand-in's audio stream loaded into the test
// process, buffers of samples placed in guest memory, WAV files read back.
#pragma once

#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "guest_harness.h"
#include "host/audio/audio_output.h"
#include "host/audio/directsound.h"
#include "host/machine_state.h"

namespace recomp::testing {

// The stand-in library of tests/sdl_standin, loaded once per process; each
// use starts from a stream never opened.
struct StandinAudio {
  Sdl3Library library;
  void (*reset)(const char* fail) = nullptr;
  bool (*stream)(int* format, int* channels, int* freq, u32* device, bool* resumed) = nullptr;
  const unsigned char* (*pushed)(std::size_t* bytes, int* count) = nullptr;

  explicit StandinAudio(const char* fail = nullptr) {
    static void* handle = dlopen(KOLV_SDL3_STANDIN, RTLD_NOW);
    EXPECT_NE(handle, nullptr) << dlerror();
    library.handle = handle;
    reset = reinterpret_cast<decltype(reset)>(dlsym(handle, "standin_audio_reset"));
    stream = reinterpret_cast<decltype(stream)>(dlsym(handle, "standin_audio_stream"));
    pushed = reinterpret_cast<decltype(pushed)>(dlsym(handle, "standin_audio_pushed"));
    reset(fail);
  }
  ~StandinAudio() { reset(nullptr); }

  std::vector<float> pushed_samples(int* pushes = nullptr) const {
    std::size_t bytes = 0;
    int count = 0;
    const unsigned char* data = pushed(&bytes, &count);
    if (pushes) *pushes = count;
    std::vector<float> out(bytes / sizeof(float));
    if (bytes) std::memcpy(out.data(), data, out.size() * sizeof(float));
    return out;
  }
};

// A playing DirectSound buffer record over `samples` written at `memory`.
inline SoundBufferState& add_playing_buffer(GuestHarness& t, u32 object, u32 memory, const std::vector<u8>& samples,
                                            u32 channels, u32 bits, double frequency, bool looping = false) {
  for (std::size_t i = 0; i < samples.size(); ++i) wr8(t.c, memory + static_cast<u32>(i), samples[i]);
  SoundBufferState& b = t.machine.directsound.sound_buffers[object];
  b = {.frequency = frequency,
       .memory = memory,
       .length = static_cast<u32>(samples.size()),
       .channels = channels,
       .bits = bits,
       .references = 1,
       .playing = true,
       .looping = looping};
  return b;
}

// Little-endian 16-bit samples as bytes.
inline std::vector<u8> pcm16(const std::vector<i16>& samples) {
  std::vector<u8> out;
  for (const i16 s : samples) {
    out.push_back(static_cast<u8>(s));
    out.push_back(static_cast<u8>(static_cast<u16>(s) >> 8));
  }
  return out;
}

// The 16-bit samples of a WAV file written by the sound dump (after its
// 44-byte header).
inline std::vector<i16> wav_samples(const std::string& file) {
  std::vector<i16> out;
  for (std::size_t i = 44; i + 1 < file.size(); i += 2)
    out.push_back(static_cast<i16>(static_cast<u8>(file[i]) | static_cast<u8>(file[i + 1]) << 8));
  return out;
}

}  // namespace recomp::testing
