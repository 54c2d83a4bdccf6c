// The one SDL3 audio stream that all sound leaves through, declared from
// SDL3's documentation. Every function is looked up on SDL3's own library
// handle (`open_sdl3_library`), never in the process's global scope, where
// other libraries may have brought an older SDL.
#pragma once

#include <cstdint>
#include <optional>

#include "host/sdl/sdl3.h"

namespace recomp {

namespace sdl3 {

struct AudioStream;  // SDL_AudioStream, only ever passed by pointer

inline constexpr std::uint32_t init_audio = 0x00000010u;                   // SDL_INIT_AUDIO
inline constexpr std::uint32_t default_playback_device = 0xFFFFFFFFu;      // SDL_AUDIO_DEVICE_DEFAULT_PLAYBACK
inline constexpr int audio_f32le = 0x8120;                                 // SDL_AUDIO_F32LE

// SDL_AudioSpec: SDL_AudioFormat (an enumeration, int-sized), channels, frequency.
struct AudioSpec {
  int format;
  int channels;
  int freq;
};

// bool SDL_InitSubSystem(SDL_InitFlags flags)
using InitSubSystemFn = bool (*)(std::uint32_t flags);
// SDL_AudioStream* SDL_OpenAudioDeviceStream(SDL_AudioDeviceID, const SDL_AudioSpec*,
//                                            SDL_AudioStreamCallback, void* userdata)
using OpenAudioDeviceStreamFn = AudioStream* (*)(std::uint32_t device, const AudioSpec* spec, void* callback,
                                                 void* userdata);
// bool SDL_ResumeAudioStreamDevice(SDL_AudioStream*)
using ResumeAudioStreamDeviceFn = bool (*)(AudioStream* stream);
// bool SDL_PutAudioStreamData(SDL_AudioStream*, const void* buf, int len)
using PutAudioStreamDataFn = bool (*)(AudioStream* stream, const void* buf, int len);

}  // namespace sdl3

// An opened audio stream and the function that feeds it.
struct SdlAudioStream {
  sdl3::AudioStream* stream = nullptr;
  sdl3::PutAudioStreamDataFn put = nullptr;
};

// Starts SDL's audio and opens a stream of interleaved 32-bit float stereo
// frames at 44,100 a second on the default playback device, resumed. None
// when the audio can't start or no device opens; a library without one of
// the functions stops the game with "this SDL3 has no <name>".
std::optional<SdlAudioStream> open_sdl_audio_stream(Sdl3Library library);

}  // namespace recomp
