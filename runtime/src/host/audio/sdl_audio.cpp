/*
 * Brings up SDL3's audio in the order it needs: subsystem, stream, then resume, because a stream
 * opened on a device this way starts paused.
 */
#include "host/audio/sdl_audio.h"

namespace recomp {

std::optional<SdlAudioStream> open_sdl_audio_stream(Sdl3Library library) {
  const auto init_sub_system = require_sdl3_function<sdl3::InitSubSystemFn>(library, "SDL_InitSubSystem");
  if (!init_sub_system(sdl3::init_audio)) return std::nullopt;
  const auto open_stream = require_sdl3_function<sdl3::OpenAudioDeviceStreamFn>(library, "SDL_OpenAudioDeviceStream");
  const sdl3::AudioSpec spec{sdl3::audio_f32le, 2, 44100};
  // With no callback given, sound reaches the stream only when the caller pushes it through the
  // returned put function.
  sdl3::AudioStream* stream = open_stream(sdl3::default_playback_device, &spec, nullptr, nullptr);
  if (stream == nullptr) return std::nullopt;
  const auto resume = require_sdl3_function<sdl3::ResumeAudioStreamDeviceFn>(library, "SDL_ResumeAudioStreamDevice");
  resume(stream);
  return SdlAudioStream{stream, require_sdl3_function<sdl3::PutAudioStreamDataFn>(library, "SDL_PutAudioStreamData")};
}

}  // namespace recomp
